#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/file_error.h"
#include "core/listing.h"
#include "core/sorted_text_list.h"

// A person's listing written out as a calendar file.
namespace rolmena {

// Writes the listing as an iCalendar file in the zone `timeZone` (see
// CalendarFileOptions) to `file` as WriteOutputFile does: a regular file is
// replaced whole or not at all. `owner` is Windows-1252. Throws FileError.
void ExportListing(const std::filesystem::path& file, std::string_view owner,
                   const Listing& listing, const SortedTextList& channels, const DateTime& now,
                   const std::string& timeZone);

// The command line's export: the listing file of `ownerUtf8` in the data
// directory, less what has expired by `now`, with the channel catalogue's
// names, written to `file` ("-" for standard output). Touches no data file,
// and writes nothing into the data directory.
struct ExportOutcome {
    int exitCode = 0;     // 0 when written
    std::string message;  // no listing of that name, UTF-8; empty otherwise
    // The listing could not be read, or the calendar file written; the
    // command line says why in its own words.
    std::optional<FileError> failure = std::nullopt;
};
ExportOutcome ExportSavedListing(const std::filesystem::path& dataDirectory,
                                 std::string_view ownerUtf8, const std::filesystem::path& file,
                                 const DateTime& now, const std::string& timeZone);

}  // namespace rolmena
