#pragma once

#include <cstddef>
#include <optional>

#include "core/listing.h"

namespace rolmena::testing {

// Adds an entry as the agenda does for a user who answers Yes when asked
// whether a day already past is next year's. The row the entry took, or
// nothing when the engine refused it.
inline std::optional<std::size_t> AddAnsweringYes(Listing& listing, const EntryRequest& request,
                                                  const DateTime& now) {
    EntryVerdict verdict = Listing::Check(request, now);
    if (verdict.kind == EntryVerdict::Kind::NextYearToConfirm) {
        verdict = Listing::CheckAsNextYear(request, now);
    }
    if (!verdict.entry) {
        return std::nullopt;
    }
    return listing.Add(*verdict.entry);
}

}  // namespace rolmena::testing
