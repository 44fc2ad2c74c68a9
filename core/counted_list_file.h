#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The one file format of every data file: a count line, then each item in
// double quotes followed by a comma, with no line break between or after them:
//
//   3 CR LF "A","B","C",
//
// Texts are Windows-1252 bytes and are written unchanged; an item cannot hold a
// double quote, which would end it when read back.
namespace rolmena {

// A data file could not be read or written. The path and the system's reason
// are kept apart so that a screen can word its own message around them.
class FileError : public std::runtime_error {
  public:
    FileError(std::filesystem::path path, std::string reason);

    const std::filesystem::path& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }

  private:
    std::filesystem::path path_;
    std::string reason_;
};

std::string FormatCountedList(const std::vector<std::string>& items);

// Reads whatever bytes it is given without failing: a count larger than the
// items present gives the items present, a count of 0 or less (or no count)
// gives none, and an item without its opening quote is taken up to the next
// comma or line break, without the spaces that end it.
std::vector<std::string> ParseCountedList(std::string_view bytes);

bool FileExists(const std::filesystem::path& path);

// Writes the whole list to a temporary file beside `path` and renames it over
// `path`, so a failure leaves the old file as it was. Throws FileError.
void WriteCountedList(const std::filesystem::path& path, const std::vector<std::string>& items);

// Throws FileError when the file exists but cannot be read.
std::vector<std::string> ReadCountedList(const std::filesystem::path& path);

// Whether a character typed on a screen (a code point) can be kept in a data
// file: Windows-1252 must hold it and it must not be a double quote.
bool IsStorableCharacter(char32_t codePoint);
// The same test for a whole UTF-8 text; false for malformed UTF-8.
bool IsStorableText(std::string_view utf8);

}  // namespace rolmena
