/*
 * Converts Windows-1252 text to and from UTF-8 and orders it in two levels. Bytes 0x80..0x9F map
 * through kHighControlRange, and every other byte is its own code point. Compare first weighs each
 * byte as its plain capital letter, and only on a tie does it weigh by kUpper. DecodeUtf8 is
 * shared by FromUtf8, which fails as a whole on any bad sequence or unmappable character, and by
 * CharacterCount, which skips bad bytes one at a time.
 */
#include "core/win1252.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace rolmena::win1252 {

namespace {

// Code points of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

using detail::ByteTable;
using detail::kUpper;

// First-level sort weight: the capital of the plain letter, so that accents
// only decide between texts that are otherwise equal.
constexpr ByteTable MakePlainLetterTable() {
    // Starts from kUpper, so every byte not set below keeps that weight.
    ByteTable table = kUpper;
    auto plain = [&table](int first, int last, char letter) {
        // Each byte of the range and the one 0x20 above it get the same letter: plain(0xD2, 0xD6,
        // 'O') sets 0xD2..0xD6 and 0xF2..0xF6.
        for (int byte = first; byte <= last; ++byte) {
            table[byte] = static_cast<unsigned char>(letter);
            if (byte + 0x20 <= 0xFE && byte + 0x20 != 0xF7) {
                table[byte + 0x20] = static_cast<unsigned char>(letter);
            }
        }
    };
    plain(0xC0, 0xC5, 'A');
    plain(0xC7, 0xC7, 'C');
    plain(0xC8, 0xCB, 'E');
    plain(0xCC, 0xCF, 'I');
    plain(0xD0, 0xD0, 'D');
    plain(0xD1, 0xD1, 'N');
    plain(0xD2, 0xD6, 'O');
    plain(0xD8, 0xD8, 'O');
    plain(0xD9, 0xDC, 'U');
    plain(0xDD, 0xDD, 'Y');
    // These bytes are outside the ranges handled by the lambda, so they are set one by one.
    table[0xFF] = 'Y';
    table[0x9F] = 'Y';  // Ÿ
    table[0x8A] = table[0x9A] = 'S';
    table[0x8E] = table[0x9E] = 'Z';
    table[0x8C] = table[0x9C] = 'O';
    return table;
}

constexpr ByteTable kPlainLetter = MakePlainLetterTable();

unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

int CompareBy(const ByteTable& weight, std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Weights are unsigned chars promoted to int, so the difference cannot overflow.
        const int difference = weight[Byte(a[i])] - weight[Byte(b[i])];
        if (difference != 0) {
            return difference < 0 ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    // On a tie over the common length the shorter text sorts first: "AB" before "ABC".
    return a.size() < b.size() ? -1 : 1;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        // Two bytes for code points below 0x800: 0xE9 becomes 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        // Every code point of the code page lies below U+10000.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Decodes one code point at `pos`, advancing it; nothing for malformed input
// (bad lead or continuation bytes, overlong forms, surrogates, beyond U+10FFFF).
std::optional<char32_t> DecodeUtf8(std::string_view utf8, std::size_t& pos) {
    // The caller must hold pos < utf8.size(). On failure pos is left where it was, and
    // CharacterCount relies on that.
    const unsigned char lead = Byte(utf8[pos]);
    int length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (pos + length > utf8.size()) {
        return std::nullopt;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = Byte(utf8[pos + i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // smallest rejects overlong forms (0xC0 0x80 decodes to 0, below 0x80). Lead bytes 0xF5..0xF7
    // decode above 0x10FFFF and are rejected here too.
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return std::nullopt;
    }
    pos += length;
    return codePoint;
}

}  // namespace

std::string ToUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        // Applies the single-character ToUpper to each byte, so the length never changes.
        c = ToUpper(c);
    }
    return upper;
}

int Compare(std::string_view a, std::string_view b) {
    const int plain = CompareBy(kPlainLetter, a, b);
    // The second pass decides only between texts whose plain-letter weights match at every byte
    // and whose lengths are equal.
    return plain != 0 ? plain : CompareBy(kUpper, a, b);
}

char32_t ToCodePoint(char c) {
    const unsigned char byte = Byte(c);
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHighControlRange[byte - 0x80];
    }
    return byte;
}

std::optional<char> FromCodePoint(char32_t codePoint) {
    // A code point above 0xFF, or in 0x80..0x9F, is found only if kHighControlRange lists it, and
    // it maps to 0x80 plus its index.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<char>(codePoint);
    }
    for (std::size_t i = 0; i < kHighControlRange.size(); ++i) {
        if (kHighControlRange[i] == codePoint) {
            return static_cast<char>(0x80 + i);
        }
    }
    return std::nullopt;
}

std::string ToUtf8(std::string_view text) {
    std::string utf8;
    // Each byte gives one to three UTF-8 bytes, so the input size is a lower bound.
    utf8.reserve(text.size());
    for (char c : text) {
        AppendUtf8(utf8, ToCodePoint(c));
    }
    return utf8;
}

std::optional<std::string> FromUtf8(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    std::size_t pos = 0;
    // All or nothing: one malformed sequence or character outside the code page gives no text.
    // Empty input gives an empty text.
    while (pos < utf8.size()) {
        const std::optional<char32_t> codePoint = DecodeUtf8(utf8, pos);
        if (!codePoint) {
            return std::nullopt;
        }
        const std::optional<char> byte = FromCodePoint(*codePoint);
        if (!byte) {
            return std::nullopt;
        }
        text += *byte;
    }
    return text;
}

std::string FromUtf8Literal(std::string_view utf8) {
    std::optional<std::string> text = FromUtf8(utf8);
    if (!text) {
        // For texts the program itself supplies, which must fit the code page, failure is a
        // programming error rather than bad input.
        throw std::logic_error("text does not fit Windows-1252: " + std::string(utf8));
    }
    return std::move(*text);
}

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // A malformed byte is stepped over alone and still counted, so the loop always advances.
        if (!DecodeUtf8(utf8, pos)) {
            ++pos;
        }
        ++count;
    }
    return count;
}

}  // namespace rolmena::win1252
