#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Windows-1252 text: the program keeps every name, channel and listing line as
// one byte per character, so a character position is a string index. The
// screens and the printer speak UTF-8; these helpers convert at that border.
namespace rolmena::win1252 {

namespace detail {

using ByteTable = std::array<unsigned char, 256>;

constexpr ByteTable MakeUpperTable() {
    ByteTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[byte] = static_cast<unsigned char>(byte);
    }
    for (int byte = 'a'; byte <= 'z'; ++byte) {
        table[byte] = static_cast<unsigned char>(byte - 0x20);
    }
    for (int byte = 0xE0; byte <= 0xFE; ++byte) {
        if (byte != 0xF7) {  // the division sign is no letter
            table[byte] = static_cast<unsigned char>(byte - 0x20);
        }
    }
    table[0x9A] = 0x8A;  // š
    table[0x9C] = 0x8C;  // œ
    table[0x9E] = 0x8E;  // ž
    table[0xFF] = 0x9F;  // ÿ
    return table;
}

// In the header, so that the loops that capitalise or compare a whole line
// look each character up in place.
inline constexpr ByteTable kUpper = MakeUpperTable();

}  // namespace detail

// The character as a capital: a-z, the accented letters (á→Á, ç→Ç, ã→Ã, ÿ→Ÿ)
// and š, œ, ž. Letters without a capital in the code page (ß, µ) stay.
inline char ToUpper(char c) {
    return static_cast<char>(detail::kUpper[static_cast<unsigned char>(c)]);
}
std::string ToUpper(std::string_view text);

// The ordering of every sorted list of the program: case-insensitive, with an
// accented letter beside its plain one (Álvaro after Alberto, before Bruno).
// Texts that differ only in letter case compare equal.
int Compare(std::string_view a, std::string_view b);
inline bool Less(std::string_view a, std::string_view b) {
    return Compare(a, b) < 0;
}

// The character's code point. Every byte has one: the five bytes the code page
// leaves undefined stand for the control characters of the same value.
char32_t ToCodePoint(char c);
// The byte that holds the code point, or nothing when the code page has none.
std::optional<char> FromCodePoint(char32_t codePoint);

std::string ToUtf8(std::string_view text);
// Nothing when the text is not valid UTF-8 or holds a character the code page
// cannot hold.
std::optional<std::string> FromUtf8(std::string_view utf8);
// For the program's own fixed texts, which are known to fit: throws
// std::logic_error otherwise.
std::string FromUtf8Literal(std::string_view utf8);

// Number of characters (code points) of a UTF-8 text; a malformed byte counts
// as one character.
std::size_t CharacterCount(std::string_view utf8);

}  // namespace rolmena::win1252
