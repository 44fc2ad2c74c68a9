#include "core/counted_list_file.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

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

std::string SystemReason(std::string_view fallback) {
    if (errno != 0) {
        return std::error_code(errno, std::generic_category()).message();
    }
    return std::string(fallback);
}

// Moves `pos` past the next comma or line break, or to the end.
void SkipPastSeparator(std::string_view bytes, std::size_t& pos) {
    while (pos < bytes.size()) {
        const char c = bytes[pos++];
        if (c == ',' || IsLineBreak(c)) {
            return;
        }
    }
}

std::string ReadItem(std::string_view bytes, std::size_t& pos) {
    if (bytes[pos] == '"') {
        const std::size_t start = pos + 1;
        std::size_t close = bytes.find('"', start);
        if (close == std::string_view::npos) {
            close = bytes.size();  // an unclosed item runs to the end of the file
        }
        pos = close < bytes.size() ? close + 1 : close;
        SkipPastSeparator(bytes, pos);
        return std::string(bytes.substr(start, close - start));
    }
    // Hand-edited: no opening quote. The text runs to the next separator.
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

FileError::FileError(fs::path path, std::string reason)
    : std::runtime_error(path.string() + ": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string FormatCountedList(const std::vector<std::string>& items) {
    std::string bytes = std::to_string(items.size());
    bytes += kLineEnd;
    for (const std::string& item : items) {
        bytes += '"';
        bytes += item;
        bytes += "\",";
    }
    return bytes;
}

std::vector<std::string> ParseCountedList(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size() && IsBlank(bytes[pos])) {
        ++pos;
    }
    const std::size_t countStart = pos;
    while (pos < bytes.size() && bytes[pos] != ',' && bytes[pos] != ' ' &&
           !IsLineBreak(bytes[pos])) {
        ++pos;
    }
    // A sign or any other non-digit gives 0: no items.
    const int count = LenientNumber(bytes.substr(countStart, pos - countStart));
    if (pos < bytes.size() && bytes[pos] == ',') {
        ++pos;
    }

    // The count only bounds the loop; the items present decide the size.
    std::vector<std::string> items;
    for (int read = 0; read < count; ++read) {
        while (pos < bytes.size() && IsBlank(bytes[pos])) {
            ++pos;
        }
        if (pos >= bytes.size()) {
            break;
        }
        items.push_back(ReadItem(bytes, pos));
    }
    return items;
}

bool FileExists(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

void WriteCountedList(const fs::path& path, const std::vector<std::string>& items) {
    const std::string bytes = FormatCountedList(items);
    fs::path temporary = path;
    temporary += ".tmp";

    errno = 0;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw FileError(path, SystemReason("cannot create the file"));
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            const std::string reason = SystemReason("cannot write the file");
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw FileError(path, reason);
        }
    }

    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw FileError(path, error.message());
    }
}

std::vector<std::string> ReadCountedList(const fs::path& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw FileError(path, SystemReason("cannot open the file"));
    }
    // Read through the stream itself: streaming rdbuf() into another stream
    // would swallow a read error (a directory, a failing disk) and give an
    // empty or cut list, which the next save would then write over the file.
    std::string contents;
    std::array<char, 4096> buffer;
    do {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        contents.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    } while (in);
    if (in.bad()) {
        throw FileError(path, SystemReason("cannot read the file"));
    }
    return ParseCountedList(contents);
}

bool IsStorableCharacter(char32_t codePoint) {
    return codePoint != U'"' && win1252::FromCodePoint(codePoint).has_value();
}

bool IsStorableText(std::string_view utf8) {
    const std::optional<std::string> text = win1252::FromUtf8(utf8);
    return text && text->find('"') == std::string::npos;
}

}  // namespace rolmena
