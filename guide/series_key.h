#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "guide/guide.h"

// What identifies a series and an episode when the guide does not say it.
// The guides of Brazil and Portugal write the episode into the title ("Barman
// - Ep. 4", "Anatomia de Grey T.17 Ep.3", "Dona de Mim - Cap. 112 (Rep.)")
// and seldom give an episode number, a sub-title or a "new" mark; so a
// showing's series is its title with those markers taken off, and its episode
// is what the guide's episode numbers say, else what the markers said, else
// the sub-title.
namespace rolmena::guide {

// An episode's numbers, each counted from 1; 0 where nothing gives it.
struct EpisodeNumbers {
    int season = 0;
    int episode = 0;
    int part = 0;

    // Whether they name an episode: a season alone does not.
    bool Known() const { return episode > 0 || part > 0; }
    // The numbers as a short text, "t2e5", "e112", "e4p2", "p2", which
    // FromText reads back; empty when nothing is known.
    std::string Text() const;
    static std::optional<EpisodeNumbers> FromText(std::string_view text);

    bool operator==(const EpisodeNumbers&) const = default;
};

// Whether two showings' numbers name the same episode: both known, the same
// episode and part (no part is the first part), and the same season where
// both give one ("Ep. 5" is "T2 E5").
bool SameEpisode(const EpisodeNumbers& a, const EpisodeNumbers& b);

// A title taken apart.
struct TitleParts {
    // The title with case and accents folded (FoldText), the episode,
    // season, part, rerun and version markers taken off, and its words (see
    // ForEachWord) joined by single spaces: "Barman - Ep. 4 (Rep.)" →
    // "barman". Empty for a title that names nothing ("Sem título", "Sem
    // informação") or holds nothing but markers.
    std::string seriesKey;
    // What the markers said of the episode.
    EpisodeNumbers numbers;
    // A marker said the showing is a rerun: "(Rep.)", "(R)", "- Reprise",
    // "(VT)". Only a hint: a showing's newness is never judged on it.
    bool rerun = false;
};

// The markers are recognised as whole words, in any letter case, with or
// without accents and dots:
//   episodes   "Ep. 4", "Ep.3", "Ep4", "Episódio 12", "Cap. 112", "Capítulo
//              112", "3º Episódio", "E5" after a season;
//   seasons    "T9", "T.17", "(T3)", "Temporada 2", "Temp. 2", "2ª Temporada",
//              "S02" before an episode; together "S02E05", "T2E5", "2x05";
//   parts      "Parte 2", "2ª Parte";
//   reruns     "(Rep.)", "(R)", "(VT)", "(Reprise)", "- Reprise",
//              "(Reapresentação)", "(Repetição)";
//   versions   "(VP)", "(VD)", "(VO)", "(Dublado)", "(Legendado)", "(Leg.)",
//              "(Estreia)", "(HD)", "(4K)", "(Ao Vivo)", "(Direto)", "(AD)";
// a word of the last two kinds counts only inside brackets or after a dash,
// colon or comma that only markers follow ("Jornal da Globo - Reprise"), so
// that "Ao Vivo" or "Estreia" inside a name stays in it.
TitleParts SplitTitle(std::string_view utf8Title);
std::string SeriesKey(std::string_view utf8Title);

// A programme's episode, and where it was found.
struct Episode {
    enum class From {
        None,
        EpisodeNumbers,  // the guide's episode-num (xmltv_ns, else onscreen)
        Title,           // the markers taken off the title
        SubTitle,        // the sub-title stands for the episode
    };
    From from = From::None;
    EpisodeNumbers numbers;  // known when from is EpisodeNumbers or Title
    // The sub-title, folded as a series key is, whenever the programme has
    // one, whatever decided the episode.
    std::string subTitle;
};
Episode EpisodeOf(const Programme& programme);

// The numbers of an xmltv_ns episode-num, "season.episode.part" counted from
// 0, each maybe "n/total": "1.4." is the second season's fifth episode. A
// part counts only when there are more than one ("0/2"); nothing when no
// episode or part is given.
std::optional<EpisodeNumbers> EpisodeFromXmltvNs(std::string_view text);
// The numbers of an onscreen episode-num, as people write them ("S02E05",
// "T2 E5", "Ep. 5", "2x05", or a number alone); nothing when none.
std::optional<EpisodeNumbers> EpisodeFromOnScreen(std::string_view utf8Text);

namespace detail {
bool IsWordCodePoint(char32_t codePoint);
// The code point at the start of a non-ASCII sequence and its length in
// bytes; a malformed byte is one byte long and no word character.
std::size_t DecodeUtf8(const char* at, std::size_t left, char32_t& codePoint);
extern const bool kAsciiWordByte[128];
}  // namespace detail

// The words of a UTF-8 text: the longest runs of letters, digits and
// combining marks, anything else between them (spaces, punctuation,
// symbols) setting them apart. Folding a text and then taking its words gives
// the words that taking its words and folding each one gives, which lets an
// index fold each distinct word once.
template <typename Each>
void ForEachWord(std::string_view utf8, Each&& each) {
    const char* const begin = utf8.data();
    const std::size_t size = utf8.size();
    std::size_t at = 0;
    std::size_t wordStart = 0;
    bool inWord = false;
    while (at < size) {
        const auto byte = static_cast<unsigned char>(begin[at]);
        bool isWord;
        std::size_t length = 1;
        if (byte < 0x80) {
            isWord = detail::kAsciiWordByte[byte];
        } else {
            char32_t codePoint = 0;
            length = detail::DecodeUtf8(begin + at, size - at, codePoint);
            isWord = detail::IsWordCodePoint(codePoint);
        }
        if (isWord && !inWord) {
            wordStart = at;
            inWord = true;
        } else if (!isWord && inWord) {
            each(std::string_view(begin + wordStart, at - wordStart));
            inWord = false;
        }
        at += length;
    }
    if (inWord) {
        each(std::string_view(begin + wordStart, size - wordStart));
    }
}

// The text folded (FoldText) and its words joined by single spaces: how
// series keys and sub-titles are compared.
std::string FoldedWords(std::string_view utf8);

}  // namespace rolmena::guide
