#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rolmena::testing {

// Reads printed PDF files back with the poppler tools, as a person would read
// the paper: by its text lines and its pages.

// The text lines of pages first..last (all pages when 0), each with its runs
// of spaces made one and its ends trimmed; blank lines are left out.
std::vector<std::string> PdfTextLines(const std::filesystem::path& pdf, int firstPage = 0,
                                      int lastPage = 0);

// The number of pages; 0 when the file is not a readable PDF.
int PdfPageCount(const std::filesystem::path& pdf);

// The longest horizontal run of dark pixels on a page drawn at 72 dots per
// inch, in points: the longest rule drawn across it.
int LongestDarkRunInPoints(const std::filesystem::path& pdf, int page);

// A display line of the listing (Windows-1252) from its 32 leading columns, the
// programme and the six closing characters (year digits, weekday, kind), the
// programme padded to column 80 as the listing does.
std::string ListingLine(std::string_view opening, std::string_view programme,
                        std::string_view closing);

}  // namespace rolmena::testing
