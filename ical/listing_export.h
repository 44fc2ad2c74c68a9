#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/date_time.h"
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
    std::string message;  // what went wrong, UTF-8; empty when written
};
ExportOutcome ExportSavedListing(const std::filesystem::path& dataDirectory,
                                 std::string_view ownerUtf8, const std::filesystem::path& file,
                                 const DateTime& now, const std::string& timeZone);

}  // namespace rolmena
