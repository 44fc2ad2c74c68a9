#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace rolmena {

// Prints the listing as one A4 document: a heading with the owner's name and
// the date of printing, an underlined column heading, then one line per entry
// in "Courier New" 10, special entries in bold. Consecutive entries of one
// month form a group whose first line alone shows the month. The last ten
// characters of a line (padding, year, weekday, kind) are never printed.
// `owner` and `lines` are Windows-1252; `dateText` is UTF-8.
void PrintListing(Printer& printer, std::string_view owner, const std::vector<std::string>& lines,
                  std::string_view dateText);

// The date as "dd/mm/yyyy", for a system that has no short date form of its own.
std::string ShortDateText(std::chrono::year_month_day date);

}  // namespace rolmena
