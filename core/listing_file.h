#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/listing.h"

// A listing between visits: its display lines in a counted list file. Reading
// it back rebuilds each key and drops the entries whose time has passed.
namespace rolmena {

// Writes every display line in listing order. Throws FileError.
void SaveListing(const std::filesystem::path& file, const Listing& listing);

// Fills the empty listing with the lines of the file that are still to come,
// in key order, reading the clock's `now` once for the whole file. No file
// adds nothing. Gives true when the file read back cleanly: every line was a
// display line in the program's own layout, apart from lines that simply
// expired. Lines that are not display lines (too short to hold the columns,
// opening with no month abbreviation, or without two year digits) are passed
// over; a line whose programme field is wider or narrower than the layout is
// taken back in it. Throws FileError, leaving the listing unchanged.
[[nodiscard]] bool LoadListing(const std::filesystem::path& file, const DateTime& now,
                               Listing& listing);

// What LoadListing does with the lines it read: fills the empty listing with
// those still to come, in key order. Gives true when every line was a display
// line in the program's own layout (expired ones included).
[[nodiscard]] bool RestoreListing(std::vector<std::string> lines, const DateTime& now,
                                  Listing& listing);

// The pieces of the expiry test.
//
// Now as "MM DD   -  hh:mm", the minute rounded down to five, for comparing
// byte by byte with the same columns of a line.
std::string NowComparisonText(const DateTime& now);

// Which year a line's two year digits put it in. A line is only ever written
// for the year it was written in or the next one, so digits that are neither
// this year's nor next year's belong to a year that has passed. The digits
// wrap: in '99, "00" is next year.
enum class EntryYear {
    Current,
    Next,
    Past,
};

}  // namespace rolmena
