#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_error.h"

// The one file format of every data file: a count line, then each item in
// double quotes followed by a comma, with no line break between or after them:
//
//   3 CR LF "A","B","C",
//
// Texts are Windows-1252 bytes and are written unchanged; an item cannot hold a
// double quote, which would end it when read back.
namespace rolmena {

// The bytes of a list. Throws std::invalid_argument when an item holds a double
// quote, which the format cannot keep: it would end the item when read back.
std::string FormatCountedList(const std::vector<std::string>& items);

struct CountedListContents {
    std::vector<std::string> items;
    // Read back exactly as the program writes: nothing had to be skipped, cut
    // short or guessed. A file that is not clean is copied aside before the
    // program first writes over it.
    bool clean = true;
};

// Reads whatever bytes it is given without failing. A leading UTF-8
// byte-order mark is passed over. A count larger than the items present gives
// the items present; with no readable count (a sign, other text, none at all)
// every item present is read. Items past the count are not read. An item
// without its opening quote is taken up to the next comma or line break,
// without the spaces that end it. Everything but the byte-order mark and the
// blanks around items makes the contents unclean.
CountedListContents ParseCountedListContents(std::string_view bytes);
std::vector<std::string> ParseCountedList(std::string_view bytes);

bool FileExists(const std::filesystem::path& path);

// Writes the whole list through a temporary file that replaces `path` only
// once it is on the disk (ReplaceFile), so a failure leaves the old file as it
// was. Throws FileError, also for an item that holds a double quote.
void WriteCountedList(const std::filesystem::path& path, const std::vector<std::string>& items);

// Throw FileError when the file exists but cannot be read.
CountedListContents ReadCountedListContents(const std::filesystem::path& path);
std::vector<std::string> ReadCountedList(const std::filesystem::path& path);

// Whether a character typed on a screen (a code point) can be kept in a data
// file: Windows-1252 must hold it and it must not be a double quote.
bool IsStorableCharacter(char32_t codePoint);
// The same test for a whole UTF-8 text; false for malformed UTF-8.
bool IsStorableText(std::string_view utf8);

}  // namespace rolmena
