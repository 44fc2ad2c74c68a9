#pragma once

#include <cstddef>
#include <optional>

#include "core/listing.h"
#include "platform/dialogs.h"

namespace rolmena {

// The boxes of the agenda's add, with their exact texts.
Message NextYearQuestion();
Message ReviewDayAndMonthMessage();
Message PastTimeMessage();
Message NoSuchDateMessage();
Message TextCannotBeKeptMessage();

// Adds an entry by the agenda's rules, wherever it comes from: the engine
// checks it against the clock; a day before today is next year's only if the
// user says so, and each refusal is told in its box, in the agenda's order.
// Gives the row the entry took, or nothing when it was refused or the user
// said no; the listing is then unchanged.
std::optional<std::size_t> AddAsking(Listing& listing, const EntryRequest& request,
                                     const DateTime& now, Dialogs& dialogs);

}  // namespace rolmena
