#include "guide/listing_title.h"

#include <gtest/gtest.h>

#include "core/win1252.h"
#include "guide/text_fold.h"

namespace rolmena::testing {
namespace {

TEST(ListingTitleTest, GivesTheTextAListingEntryCanKeep) {
    const struct {
        const char* title;
        const char* kept;  // UTF-8 here; the function gives Windows-1252
    } cases[] = {
        {"Jornal Nacional", "Jornal Nacional"},
        // What the code page holds stays: accents, €, curly quotes, dashes.
        {"Ação e Reação – “Especial” €", "Ação e Reação – “Especial” €"},
        {"O \"Clone\"", "O 'Clone'"},
        // Composed the way the code page has it.
        {"Ac\u0327a\u0303o", "Ação"},
        // The nearest Latin form of what it lacks.
        {"Łódź Ωmega", "Lódz Omega"},
        {"Ελλάδα", "Ellada"},
        {"Москва", "Moskva"},
        {"Şeytan", "Seytan"},
        {"Die Brücke ő", "Die Brücke o"},
        // What has no Latin form goes, and so do controls and extra spaces.
        {"Futebol ⚽ ao vivo", "Futebol ao vivo"},
        {"  Linha\tum\nlinha\x01 dois  ", "Linha um linha dois"},
        {"", ""},
        // Cut after the last whole word within 40 characters.
        {"1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890"},
        {"Uma aventura muito comprida de um programa qualquer",
         "Uma aventura muito comprida de um"},
        {"Uma aventura muito comprida de umas ideias", "Uma aventura muito comprida de umas"},
        {"1234567890123456789012345678901234567890 fim",
         "1234567890123456789012345678901234567890"},
        {"Série: A longa história de uma família - Parte 2",
         "Série: A longa história de uma família"},
        {"Campeonato Brasileiro: Flamengo x Palmeiras ao vivo",
         "Campeonato Brasileiro: Flamengo x"},
        {"Supercalifragilisticexpialidocious-e-mais-um-pouco",
         "Supercalifragilisticexpialidocious-e-mai"},
        // The 40 count is of characters after transliteration.
        {"Москва Москва Москва Москва Москва Москва", "Moskva Moskva Moskva Moskva Moskva"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string kept = guide::ListingTitle(c.title);
        EXPECT_LE(kept.size(), guide::kListingTitleLength);
        EXPECT_EQ(kept.find('"'), std::string::npos);
        EXPECT_EQ(win1252::ToUtf8(kept), c.kept);
    }
}

TEST(ListingTitleTest, TheLatinFormOfATextInAnotherScriptIsWholeAndOnlyForSuchTexts) {
    const struct {
        const char* text;
        const char* latin;
    } cases[] = {
        {"Παρουσιάστε (E)", "Parousiaste (E)"},
        {"Москва Москва Москва Москва Москва Москва Москва",
         "Moskva Moskva Moskva Moskva Moskva Moskva Moskva"},
        // The listing keeps these as they are: no other form.
        {"Ação e Reação – “Especial” €", ""},
        {"Jornal", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(guide::LatinForm(c.text), c.latin);
    }
}

TEST(ListingTitleTest, FoldingIgnoresCaseAndAccents) {
    EXPECT_EQ(guide::FoldText("NOTÍCIAS Ação"), "noticias acao");
    EXPECT_EQ(guide::FoldText("Ελλάδα"), "ελλαδα");
    EXPECT_EQ(guide::FoldText("Bad\xff byte"), "bad byte");
}

}  // namespace
}  // namespace rolmena::testing
