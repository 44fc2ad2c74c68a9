#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/listing.h"
#include "platform/clock.h"

// A listing between visits: its display lines in a counted list file. Reading
// it back rebuilds each key and drops the entries whose time has passed.
namespace rolmena {

// Writes every display line in listing order. Throws FileError.
void SaveListing(const std::filesystem::path& file, const Listing& listing);

// Adds the lines of the file that are still to come, reading the clock's
// `now` once for the whole file. No file adds nothing. Lines that are not
// display lines (shorter than one, or opening with no month abbreviation) are
// passed over. Throws
// FileError, leaving the listing unchanged.
void LoadListing(const std::filesystem::path& file, const DateTime& now, Listing& listing);

// The pieces of the expiry test, each a text compared byte by byte.
//
// Now as "MM DD   -  hh:mm", the minute rounded down to five.
std::string NowComparisonText(const DateTime& now);

struct RestoredLine {
    std::string key;         // the entry's key (capitals from its sixth column for a special one)
    std::string comparison;  // month number, day, time...: lines up with NowComparisonText
};
// A line's month is 1..12 when its year digits are this year's (`yearDigits`),
// otherwise 13..24: any other year counts as the next one. Nothing for a line
// that is not a display line.
std::optional<RestoredLine> RestoreLine(std::string_view line, std::string_view yearDigits);

// Still to come: a later year in the key, or not before now's five-minute mark.
bool IsRetained(const RestoredLine& restored, std::string_view yearDigits,
                std::string_view nowComparison);

}  // namespace rolmena
