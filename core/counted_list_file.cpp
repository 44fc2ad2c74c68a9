#include "core/counted_list_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/durable_file.h"
#include "core/lenient_number.h"
#include "core/win1252.h"

namespace rolmena {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || IsLineBreak(c);
}

// Moves `pos` past the next comma or line break, or to the end; true when
// only spaces and tabs stood before it.
bool SkipPastSeparator(std::string_view bytes, std::size_t& pos) {
    bool onlyBlanks = true;
    while (pos < bytes.size()) {
        const char c = bytes[pos++];
        if (c == ',' || IsLineBreak(c)) {
            return onlyBlanks;
        }
        onlyBlanks = onlyBlanks && (c == ' ' || c == '\t');
    }
    return onlyBlanks;
}

void SkipBlanks(std::string_view bytes, std::size_t& pos) {
    while (pos < bytes.size() && IsBlank(bytes[pos])) {
        ++pos;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the item at `pos`, which is not the end; clears `clean` when the item
// is not the quoted text followed by its comma that the program writes.
std::string ReadItem(std::string_view bytes, std::size_t& pos, bool& clean) {
    if (bytes[pos] == '"') {
        const std::size_t start = pos + 1;
        std::size_t close = bytes.find('"', start);
        if (close == std::string_view::npos) {
            clean = false;         // cut short: no closing quote
            close = bytes.size();  // an unclosed item runs to the end of the file
        }
        pos = close < bytes.size() ? close + 1 : close;
        if (!SkipPastSeparator(bytes, pos)) {
            clean = false;  // text between the closing quote and the comma
        }
        return std::string(bytes.substr(start, close - start));
    }
    // Hand-edited: no opening quote. The text runs to the next separator.
    clean = false;
    const std::size_t start = pos;
    while (pos < bytes.size() && bytes[pos] != ',' && !IsLineBreak(bytes[pos])) {
        ++pos;
    }
    std::string_view text = bytes.substr(start, pos - start);
    const std::size_t last = text.find_last_not_of(" \t");
    text = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
    if (pos < bytes.size()) {
        ++pos;
    }
    return std::string(text);
}

}  // namespace

std::string FormatCountedList(const std::vector<std::string>& items) {
    std::string bytes = std::to_string(items.size());
    bytes += kLineEnd;
    for (const std::string& item : items) {
        if (item.find('"') != std::string::npos) {
            throw std::invalid_argument("a double quote cannot be kept in a data file");
        }
        bytes += '"';
        bytes += item;
        bytes += "\",";
    }
    return bytes;
}

CountedListContents ParseCountedListContents(std::string_view bytes) {
    CountedListContents contents;
    bool& clean = contents.clean;
    std::size_t pos = 0;
    // Some editors open a file they save as UTF-8 with a byte-order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        pos = kByteOrderMark.size();
    }

    // The count: decimal digits, then the line break. Without them the count
    // is unknown, and every item present is read.
    SkipBlanks(bytes, pos);
    std::optional<int> count;
    if (pos < bytes.size() && IsDigit(bytes[pos])) {
        const std::size_t countStart = pos;
        while (pos < bytes.size() && IsDigit(bytes[pos])) {
            ++pos;
        }
        count = LenientNumber(bytes.substr(countStart, pos - countStart));
        while (pos < bytes.size() && (bytes[pos] == ' ' || bytes[pos] == '\t')) {
            ++pos;
        }
        if (pos < bytes.size() && !IsLineBreak(bytes[pos])) {
            clean = false;  // the line break after the count is missing
            if (bytes[pos] == ',') {
                ++pos;
            }
        }
    } else {
        clean = false;
        // A sign or other text in the count's place is passed over; an item
        // in its place is the first item.
        if (pos < bytes.size() && bytes[pos] != '"') {
            while (pos < bytes.size() && bytes[pos] != ',' && bytes[pos] != ' ' &&
                   !IsLineBreak(bytes[pos])) {
                ++pos;
            }
            if (pos < bytes.size() && bytes[pos] == ',') {
                ++pos;
            }
        }
    }

    // Room for the counted items at once; a count larger than the file
    // could hold reserves no more than its size allows.
    if (count) {
        contents.items.reserve(std::min<std::size_t>(std::size_t(*count), bytes.size() / 2));
    }
    for (int read = 0; !count || read < *count; ++read) {
        SkipBlanks(bytes, pos);
        if (pos >= bytes.size()) {
            if (count) {
                clean = false;  // fewer items than counted
            }
            break;
        }
        contents.items.push_back(ReadItem(bytes, pos, clean));
    }
    // Anything after the counted items is not read.
    SkipBlanks(bytes, pos);
    if (pos < bytes.size()) {
        clean = false;
    }
    return contents;
}

std::vector<std::string> ParseCountedList(std::string_view bytes) {
    return ParseCountedListContents(bytes).items;
}

bool FileExists(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

void WriteCountedList(const fs::path& path, const std::vector<std::string>& items) {
    std::string bytes;
    try {
        bytes = FormatCountedList(items);
    } catch (const std::invalid_argument&) {
        throw FileError(path, FileAccess::Write, FileProblem::TextWithQuote);
    }
    ReplaceFile(path, bytes);
}

CountedListContents ReadCountedListContents(const fs::path& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw FileError::FromSystem(path, FileAccess::Read, errno);
    }
    // Read through the stream itself: streaming rdbuf() into another stream
    // would swallow a read error (a directory, a failing disk) and give an
    // empty or cut list, which the next save would then write over the file.
    std::string contents;
    // Room for the whole file at once, so that a long listing is not copied
    // again and again as it grows; the loop still reads to the real end.
    std::error_code sizeUnknown;
    const std::uintmax_t size = fs::file_size(path, sizeUnknown);
    if (!sizeUnknown && size < std::uintmax_t(1) << 31) {
        contents.reserve(static_cast<std::size_t>(size));
    }
    std::array<char, 4096> buffer;
    do {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        contents.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    } while (in);
    if (in.bad()) {
        throw FileError::FromSystem(path, FileAccess::Read, errno);
    }
    return ParseCountedListContents(contents);
}

std::vector<std::string> ReadCountedList(const fs::path& path) {
    return ReadCountedListContents(path).items;
}

bool IsStorableCharacter(char32_t codePoint) {
    return codePoint != U'"' && win1252::FromCodePoint(codePoint).has_value();
}

bool IsStorableText(std::string_view utf8) {
    const std::optional<std::string> text = win1252::FromUtf8(utf8);
    return text && text->find('"') == std::string::npos;
}

}  // namespace rolmena
