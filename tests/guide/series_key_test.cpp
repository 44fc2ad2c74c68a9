/*
 * Checks how titles and episode fields are reduced to a series key and to episode numbers that can
 * be compared. SplitTitle takes marker words, episode numbers and rerun tags off a title and folds
 * what remains. The numbers it finds, like those read from xmltv_ns and on-screen episode fields,
 * print through EpisodeNumbers::Text in a compact form such as "t2e5", which FromText reads back.
 * SameEpisode compares numbers written in any of these ways, and EpisodeOf picks which of a
 * programme's sources names its episode. The last test holds that splitting words and folding text
 * give the same result in either order.
 */
#include "guide/series_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guide/text_fold.h"

namespace rolmena::testing {
namespace {

using guide::EpisodeNumbers;

// One expected split. numbers is the Text() form, empty when the title names no episode, and rerun
// says whether the title marks a repeat.
struct TitleCase {
    const char* title;
    const char* seriesKey;
    const char* numbers;  // EpisodeNumbers::Text()
    bool rerun = false;
};

// Titles as the guides of Brazilian and Portuguese operators write them. The
// first six are copied from the operators' own guide pages (MEO's and NOS's
// for RTP 1, RTP Madeira's, Claro's); the others are written in the forms
// that Globo, SBT, Record, Band, GNT, Multishow, SporTV, Telecine, RTP, SIC,
// TVI and CMTV use in their listings.
const TitleCase kTitles[] = {
    {"Barman - Ep. 4", "barman", "e4"},
    {"Barman - Ep. 5", "barman", "e5"},
    {"Anatomia de Grey T.17 Ep.3", "anatomia de grey", "t17e3"},
    {"MasterChef Portugal T.1 Ep.10", "masterchef portugal", "t1e10"},
    {"Nem Mais Nem Menos 2022", "nem mais nem menos 2022", ""},
    {"Peppa Pig", "peppa pig", ""},
    {"Casados à Primeira Vista T9 - Ep. 24", "casados a primeira vista", "t9e24"},
    {"Festa é Festa T3 - Ep. 112", "festa e festa", "t3e112"},
    {"Terra Brava - Ep. 205 (Rep.)", "terra brava", "e205", true},
    {"Grey's Anatomy (T3)", "grey s anatomy", "t3"},
    {"Anatomia de Grey (T17, Ep. 3)", "anatomia de grey", "t17e3"},
    {"Jornal da Noite (Rep.)", "jornal da noite", "", true},
    {"Vale a Pena Ver de Novo: Mulheres Apaixonadas (R)",
     "vale a pena ver de novo mulheres apaixonadas", "", true},
    {"Domingão com Huck - Reprise", "domingao com huck", "", true},
    {"Flamengo 2x1 Vasco (VT)", "flamengo 2x1 vasco", "", true},
    {"Telejornal (Repetição)", "telejornal", "", true},
    {"Sem título", "", ""},
    {"SEM INFORMAÇÃO", "", ""},
    {"Os Simpsons (VP)", "os simpsons", ""},
    {"Friends (VD)", "friends", ""},
    {"A Casa do Dragão (Legendado)", "a casa do dragao", ""},
    {"Velozes e Furiosos 7 (Dublado)", "velozes e furiosos 7", ""},
    {"Corrida Maluca (Estreia)", "corrida maluca", ""},
    {"Globo Repórter (HD)", "globo reporter", ""},
    {"O Senhor dos Anéis: As Duas Torres - Parte 2", "o senhor dos aneis as duas torres", "p2"},
    {"Mania de Você - Cap. 112", "mania de voce", "e112"},
    {"Mania de Você - Capítulo 112", "mania de voce", "e112"},
    {"Chaves - Episódio 12", "chaves", "e12"},
    {"A Fazenda 16 - 3º Episódio", "a fazenda 16", "e3"},
    {"The Walking Dead T2 E5", "the walking dead", "t2e5"},
    {"Supernatural S02E05", "supernatural", "t2e5"},
    {"Friends 2x05", "friends", "t2e5"},
    {"Sob Pressão - 2ª Temporada", "sob pressao", "t2"},
    {"Segunda Chamada: Temporada 2, Episódio 5", "segunda chamada", "t2e5"},
    {"Malhação: Sonhos - Ep. 3 (Rep.)", "malhacao sonhos", "e3", true},
    {"Futebol: Benfica x Porto (Direto)", "futebol benfica x porto", ""},
    {"Jornal Hoje - Ao Vivo", "jornal hoje", ""},
    // Marker words inside a name stay in it.
    {"Rock in Rio Ao Vivo", "rock in rio ao vivo", ""},
    {"Estreia Mundial", "estreia mundial", ""},
    {"O Bem-Amado", "o bem amado", ""},
    {"24 Horas", "24 horas", ""},
    {"Manhã CM", "manha cm", ""},
};

// Each title must give the same key through SplitTitle and SeriesKey. Keys are lower-case, without
// accents, with punctuation turned into single spaces: "Grey's Anatomy (T3)" gives "grey s
// anatomy". Placeholder titles such as "Sem título" give an empty key.
TEST(SeriesKeyTest, TakesTheMarkersOffRealTitles) {
    for (const TitleCase& test : kTitles) {
        SCOPED_TRACE(test.title);
        const guide::TitleParts parts = guide::SplitTitle(test.title);
        EXPECT_EQ(parts.seriesKey, test.seriesKey);
        EXPECT_EQ(parts.numbers.Text(), test.numbers);
        EXPECT_EQ(parts.rerun, test.rerun);
        EXPECT_EQ(guide::SeriesKey(test.title), test.seriesKey);
    }
}

TEST(SeriesKeyTest, AShowingAndItsRerunShareTheirSeriesAndEpisode) {
    const guide::TitleParts first = guide::SplitTitle("Barman - Ep. 4");
    // Upper case, an en dash, "EP" without its dot and "(REP.)" in capitals still give the same
    // key and episode as the plain form.
    const guide::TitleParts rerun = guide::SplitTitle("BARMAN – EP 4 (REP.)");
    EXPECT_EQ(first.seriesKey, rerun.seriesKey);
    EXPECT_TRUE(guide::SameEpisode(first.numbers, rerun.numbers));
    EXPECT_FALSE(guide::SameEpisode(first.numbers, guide::SplitTitle("Barman - Ep. 5").numbers));
}

// A missing numbers value means the text must not parse at all.
struct NumbersCase {
    const char* text;
    std::optional<const char*> numbers;  // Text(), or nothing
};

// xmltv_ns fields count from zero, so "1.4." is season 2, episode 5. Totals after a slash are
// dropped ("1/3.4/12." is still t2e5) and spaces around fields are allowed. A part index of 1
// prints as p2, while "2.9.0/1" shows no part. A season alone ("1..") yields nothing.
TEST(SeriesKeyTest, ReadsXmltvNsEpisodeNumbers) {
    const NumbersCase cases[] = {
        {"1.4.", "t2e5"},      {"2.9.0/1", "t3e10"},  {".4.", "e5"},
        {"1.4.1/2", "t2e5p2"}, {"1/3.4/12.", "t2e5"}, {" 0 . 11 . ", "t1e12"},
        {"1..", std::nullopt}, {"", std::nullopt},    {"abc", std::nullopt},
    };
    for (const NumbersCase& test : cases) {
        SCOPED_TRACE(test.text);
        const auto numbers = guide::EpisodeFromXmltvNs(test.text);
        ASSERT_EQ(numbers.has_value(), test.numbers.has_value());
        if (numbers) {
            EXPECT_EQ(numbers->Text(), *test.numbers);
        }
    }
}

// On-screen forms are read as written, counting from one: "S02E05", "T2 E5" and "2x05" all give
// t2e5, a bare "12" is episode 12, and a word with no number yields nothing.
TEST(SeriesKeyTest, ReadsOnScreenEpisodeNumbers) {
    const NumbersCase cases[] = {
        {"S02E05", "t2e5"},       {"T2 E5", "t2e5"},        {"T2 - Ep. 5", "t2e5"},
        {"2x05", "t2e5"},         {"Ep. 5", "e5"},          {"12", "e12"},
        {"Capítulo 112", "e112"}, {"Piloto", std::nullopt}, {"", std::nullopt},
    };
    for (const NumbersCase& test : cases) {
        SCOPED_TRACE(test.text);
        const auto numbers = guide::EpisodeFromOnScreen(test.text);
        ASSERT_EQ(numbers.has_value(), test.numbers.has_value());
        if (numbers) {
            EXPECT_EQ(numbers->Text(), *test.numbers);
        }
    }
}

TEST(SeriesKeyTest, TheSameEpisodeWrittenThreeWaysComparesEqual) {
    const EpisodeNumbers onScreen = *guide::EpisodeFromOnScreen("S2E5");
    const EpisodeNumbers portuguese = *guide::EpisodeFromOnScreen("T2 E5");
    const EpisodeNumbers xmltvNs = *guide::EpisodeFromXmltvNs("1.4.");
    EXPECT_TRUE(guide::SameEpisode(onScreen, portuguese));
    EXPECT_TRUE(guide::SameEpisode(onScreen, xmltvNs));
    // A season that one side leaves out does not tell them apart; one that
    // both give does, and so does a second part.
    EXPECT_TRUE(guide::SameEpisode(xmltvNs, *guide::EpisodeFromOnScreen("Ep. 5")));
    EXPECT_FALSE(guide::SameEpisode(xmltvNs, *guide::EpisodeFromOnScreen("T3 E5")));
    // In xmltv_ns "0/2" is the first part, which compares equal to no part at all; "1/2" is the
    // second part and does not.
    EXPECT_TRUE(guide::SameEpisode(xmltvNs, *guide::EpisodeFromXmltvNs("1.4.0/2")));
    EXPECT_FALSE(guide::SameEpisode(xmltvNs, *guide::EpisodeFromXmltvNs("1.4.1/2")));
    // A season alone names no episode, not even its own.
    const EpisodeNumbers season = guide::SplitTitle("Grey's Anatomy (T3)").numbers;
    EXPECT_FALSE(guide::SameEpisode(season, season));
}

// The accepted text is t, then e, then p, each followed by a number and in that order, with any of
// them left out. A bare letter, "e0", an unknown letter, e before t and a trailing space are all
// refused. The empty text equals a default-constructed EpisodeNumbers.
TEST(SeriesKeyTest, EpisodeNumbersTextReadsBack) {
    for (const char* text : {"t2e5", "e112", "e4p2", "p2", "t3"}) {
        SCOPED_TRACE(text);
        const auto numbers = EpisodeNumbers::FromText(text);
        ASSERT_TRUE(numbers);
        EXPECT_EQ(numbers->Text(), text);
    }
    for (const char* text : {"x", "e", "e0", "t2x5", "e5t2", "e5 "}) {
        EXPECT_FALSE(EpisodeNumbers::FromText(text)) << text;
    }
    EXPECT_EQ(EpisodeNumbers::FromText(""), EpisodeNumbers{});
}

TEST(SeriesKeyTest, TheEpisodeComesFromTheNumbersThenTheTitleThenTheSubTitle) {
    guide::Programme programme;
    programme.title = "Barman - Ep. 4";
    programme.subTitle = "O Primeiro Turno";
    programme.episodeXmltvNs = "0.6.";
    programme.episodeOnScreen = "T1 E8";

    // The xmltv_ns field wins: "0.6." counts from zero and gives t1e7, even though the on-screen
    // field says T1 E8 and the title says Ep. 4. The folded sub-title comes back with the result.
    guide::Episode episode = guide::EpisodeOf(programme);
    EXPECT_EQ(episode.from, guide::Episode::From::EpisodeNumbers);
    EXPECT_EQ(episode.numbers.Text(), "t1e7");
    EXPECT_EQ(episode.subTitle, "o primeiro turno");

    programme.episodeXmltvNs = {};
    // Without xmltv_ns numbers, the on-screen field is next and gives t1e8.
    EXPECT_EQ(guide::EpisodeOf(programme).numbers.Text(), "t1e8");

    programme.episodeOnScreen = {};
    episode = guide::EpisodeOf(programme);
    // With neither field set, the title's "Ep. 4" is used.
    EXPECT_EQ(episode.from, guide::Episode::From::Title);
    EXPECT_EQ(episode.numbers.Text(), "e4");

    programme.title = "Barman";
    episode = guide::EpisodeOf(programme);
    // A title without numbers leaves only the sub-title, so from is SubTitle and the numbers stay
    // unknown.
    EXPECT_EQ(episode.from, guide::Episode::From::SubTitle);
    EXPECT_FALSE(episode.numbers.Known());

    programme.subTitle = {};
    // With no sub-title either, nothing names the episode.
    EXPECT_EQ(guide::EpisodeOf(programme).from, guide::Episode::From::None);
}

TEST(SeriesKeyTest, WordsAreTheSameBeforeAndAfterFolding) {
    // "Êxito" written with a combining accent, punctuation glued
    // to words, and a letter of another script.
    const std::string text = "E\u0302xito: fim-de-semana, \"Ελλάδα\"!";
    // Folding and then splitting must give the same words as splitting and then folding, so words
    // match whichever order a caller uses. The combining circumflex stays with its letter, while
    // the colon, comma, hyphen, quotes and "!" all separate words.
    std::vector<std::string> foldedWords;
    guide::ForEachWord(guide::FoldText(text),
                       [&](std::string_view word) { foldedWords.emplace_back(word); });
    std::vector<std::string> wordsFolded;
    guide::ForEachWord(
        text, [&](std::string_view word) { wordsFolded.push_back(guide::FoldText(word)); });
    EXPECT_EQ(foldedWords, wordsFolded);
    EXPECT_EQ(foldedWords, (std::vector<std::string>{"exito", "fim", "de", "semana", "ελλαδα"}));
}

}  // namespace
}  // namespace rolmena::testing
