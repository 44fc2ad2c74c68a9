/*
 * Checks the win1252 helpers: upper-casing, ordering, and conversion between code-page bytes and
 * UTF-8. The test literals are written in UTF-8 and turned into code-page bytes with
 * FromUtf8Literal before each call, so every assertion compares code-page strings. FromUtf8Literal
 * throws std::logic_error on text the code page cannot hold, while FromUtf8 returns an empty
 * optional for the same text. Compare is checked both as a three-way result and through Less, used
 * as a std::sort predicate.
 */
#include "core/win1252.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rolmena {
namespace {

using win1252::FromUtf8Literal;

TEST(Win1252Upper, CapitalisesEveryLetterOfTheCodePage) {
    struct Case {
        const char* lower;
        const char* upper;
    };
    // Each row is converted and then upper-cased. The last row holds letters with no capital in
    // the code page, and non-letters, which must come back unchanged.
    const Case cases[] = {
        {"abcxyz", "ABCXYZ"},
        {"áàâãäå", "ÁÀÂÃÄÅ"},
        {"çéêíóôõúü", "ÇÉÊÍÓÔÕÚÜ"},
        {"ñæøþð", "ÑÆØÞÐ"},
        {"šžœÿ", "ŠŽŒŸ"},
        // No capital in the code page, or no letter at all.
        {"ßµ÷ 09-:", "ßµ÷ 09-:"},
    };
    for (const Case& c : cases) {
        // On failure the UTF-8 source text is printed, so the failing row can be read.
        EXPECT_EQ(win1252::ToUpper(FromUtf8Literal(c.lower)), FromUtf8Literal(c.upper)) << c.lower;
    }
}

// Exactly the small letters change, each into a capital that stays as it is;
// every other byte is left alone.
TEST(Win1252Upper, CapitalsAndNonLettersAreLeftAlone) {
    // The small letters by byte value are ASCII a–z, the run 0xE0–0xFF without 0xF7, and three
    // single bytes below 0xA0. The loop expects exactly these bytes to change.
    const auto isSmallLetter = [](int byte) {
        return (byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFF && byte != 0xF7) ||
               byte == 0x9A || byte == 0x9C || byte == 0x9E;
    };
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const char upper = win1252::ToUpper(c);
        // Each small letter must become a different byte that is not itself small and that ToUpper
        // leaves as it is. Upper-casing twice therefore gives the same result as once.
        if (isSmallLetter(byte)) {
            EXPECT_NE(upper, c) << "byte " << byte;
            // The cast keeps bytes above 0x7F at 128–255, so they fall into the predicate's
            // ranges. Through a signed char they would go negative and miss them.
            EXPECT_FALSE(isSmallLetter(static_cast<unsigned char>(upper))) << "byte " << byte;
            EXPECT_EQ(win1252::ToUpper(upper), upper) << "byte " << byte;
        } else {
            EXPECT_EQ(upper, c) << "byte " << byte;
        }
    }
}

// Byte order would put the accented capitals after z. The expected list instead places Álvaro
// right after alberto and Ána right after Ana.
TEST(Win1252Compare, IgnoresCaseAndPlacesAccentedLettersBesideTheirPlainOnes) {
    EXPECT_EQ(win1252::Compare("Ana", "ana"), 0);
    EXPECT_EQ(win1252::Compare(FromUtf8Literal("JOSÉ"), FromUtf8Literal("josé")), 0);

    std::vector<std::string> names = {"Bruno", FromUtf8Literal("Álvaro"), "alberto",
                                      "Zeca",  FromUtf8Literal("Çarla"),  "Carlos",
                                      "Ana",   FromUtf8Literal("Ána")};
    std::sort(names.begin(), names.end(), win1252::Less);
    const std::vector<std::string> expected = {
        "alberto", FromUtf8Literal("Álvaro"), "Ana",    FromUtf8Literal("Ána"),
        "Bruno",   FromUtf8Literal("Çarla"),  "Carlos", "Zeca"};
    EXPECT_EQ(names, expected);
}

// Letters decide first, each accented one counting as its plain letter;
// accents decide only between texts that are otherwise equal.
TEST(Win1252Compare, AccentsDecideOnlyBetweenOtherwiseEqualTexts) {
    struct Case {
        const char* lower;  // UTF-8
        const char* higher;
    };
    // Letters decide first. For Ána / Anb, the accent on Á is set aside and a < b decides. Çarla /
    // Carlos is compared as Carla / Carlos and decided at a < o. Jose / José differ only by the
    // accent, so the accented one comes second.
    const Case cases[] = {
        {"Ana", "Ána"},     {"ana", "ÁNA"},     {"Jose", "José"},    {"Joao", "João"},
        {"Ána", "Anb"},     {"Ánb", "Anc"},     {"Çarla", "Carlos"}, {"José", "Josef"},
        {"Élcio", "Elena"}, {"Otávio", "Ôtto"},
    };
    for (const Case& c : cases) {
        const std::string lower = FromUtf8Literal(c.lower);
        const std::string higher = FromUtf8Literal(c.higher);
        // Both directions are checked, so Compare must give opposite signs for each pair, not just
        // a negative result one way.
        EXPECT_LT(win1252::Compare(lower, higher), 0) << c.lower << " / " << c.higher;
        EXPECT_GT(win1252::Compare(higher, lower), 0) << c.higher << " / " << c.lower;
    }
}

// Non-letters compare by byte code. A space (0x20) is below every digit, so "  0" sorts before "
// 32". A proper prefix sorts first, and "b" beats "abcd" at the first byte whatever the lengths.
TEST(Win1252Compare, OrdersDigitsSpacesAndPrefixesByCharacterCode) {
    EXPECT_LT(win1252::Compare("02 15  -  18:15", "02 15  -  18:20"), 0);
    EXPECT_LT(win1252::Compare("12 31", "13 01"), 0);
    EXPECT_LT(win1252::Compare("  0", " 32"), 0);
    EXPECT_LT(win1252::Compare("abc", "abcd"), 0);
    EXPECT_GT(win1252::Compare("b", "abcd"), 0);
}

// All 256 bytes, NUL and control bytes included, go out to UTF-8 and back. This requires ToUtf8 to
// give each byte a distinct character that FromUtf8 accepts again.
TEST(Win1252Utf8, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::optional<std::string> back = win1252::FromUtf8(win1252::ToUtf8(all));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Win1252Utf8, ConvertsTheCharactersOfBothRanges) {
    // The first line uses bytes of 0xE0 and up, the second bytes in 0x80–0x9F. These are the two
    // ranges the test name refers to.
    EXPECT_EQ(win1252::ToUtf8("\xE7\xE3o"), "ção");
    EXPECT_EQ(win1252::ToUtf8("\x80\x96\x93\x9F"), "€–“Ÿ");
    EXPECT_EQ(win1252::FromUtf8("Sábado €"), std::optional<std::string>("S\xE1"
                                                                        "bado \x80"));
}

TEST(Win1252Utf8, RefusesWhatTheCodePageCannotHoldAndMalformedText) {
    // Each entry is either well-formed UTF-8 for a character the code page lacks, or malformed
    // UTF-8. In both cases FromUtf8 must return no value rather than substitute a byte.
    const char* const refused[] = {
        "日本",          // outside the code page
        "😀",             // beyond the basic plane
        "Ω",             // Greek
        "\xC3",          // cut short
        "\xC0\xAF",      // overlong slash
        "\xED\xA0\x80",  // a surrogate
        "\xFF",          // no UTF-8 lead byte
        "ok\x80",        // a lone continuation byte
    };
    for (const char* text : refused) {
        EXPECT_FALSE(win1252::FromUtf8(text).has_value()) << text;
    }
    // The literal helper reports the same refusal by throwing, so a bad test literal fails loudly
    // instead of becoming an empty string.
    EXPECT_THROW(FromUtf8Literal("日本"), std::logic_error);
}

TEST(Win1252Utf8, CountsCharactersNotBytes) {
    EXPECT_EQ(win1252::CharacterCount(""), 0u);
    EXPECT_EQ(win1252::CharacterCount("José"), 4u);
    EXPECT_EQ(win1252::CharacterCount("日本"), 2u);
    // "a" followed by a lone lead byte counts as 2: the truncated sequence still counts as one
    // character and is neither dropped nor an error.
    EXPECT_EQ(win1252::CharacterCount("a\xC3"), 2u);
}

}  // namespace
}  // namespace rolmena
