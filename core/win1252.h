#pragma once

#include <optional>
#include <string>
#include <string_view>

// Windows-1252 text: the program keeps every name, channel and listing line as
// one byte per character, so a character position is a string index. The
// screens and the printer speak UTF-8; these helpers convert at that border.
namespace rolmena::win1252 {

// The character as a capital: a-z, the accented letters (á→Á, ç→Ç, ã→Ã, ÿ→Ÿ)
// and š, œ, ž. Letters without a capital in the code page (ß, µ) stay.
char ToUpper(char c);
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
