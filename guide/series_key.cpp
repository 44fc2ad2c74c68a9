/*
 * Splits a programme's title into a series key and the season, episode and part numbers it
 * carries, and reads the same numbers from a guide's episode fields. The text is folded and cut
 * into word, bracket and separator tokens, whose words are views into the folded string. Three
 * passes then drop brackets holding only markers, separator-led tails holding only markers, and
 * markers standing anywhere; the words left, joined by spaces, form the key. Each Match function
 * tries one kind of marker at a word and returns how many words it takes, 0 for none, writing into
 * a Found whose first values win when merged.
 */
#include "guide/series_key.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "guide/text_fold.h"

namespace rolmena::guide {

namespace detail {

// Letters and digits.
const bool kAsciiWordByte[128] = {
    // clang-format off
    0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,
    0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0, 1,1,1,1,1,1,1,1, 1,1,0,0,0,0,0,0,
    0,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1, 1,1,1,0,0,0,0,0,
    0,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1, 1,1,1,0,0,0,0,0,
    // clang-format on
};

// Below 0x80 the table answers; above it, ICU's letter-or-digit test does, with nonspacing marks
// counted as word characters.
bool IsWordCodePoint(char32_t codePoint) {
    if (codePoint < 0x80) {
        return kAsciiWordByte[codePoint];
    }
    const auto point = static_cast<UChar32>(codePoint);
    // A combining mark belongs to the letter before it: "e" and U+0301 are
    // one word, as "é" is, so folding cannot join or split words.
    return u_isalnum(point) || u_charType(point) == U_NON_SPACING_MARK;
}

// Decodes one UTF-8 character from at most four bytes, never past `left`, and returns the bytes it
// took. A malformed or cut sequence yields code point 0 and one byte, so the scan moves past a bad
// byte instead of stalling.
std::size_t DecodeUtf8(const char* at, std::size_t left, char32_t& codePoint) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(at);
    const auto length = static_cast<int32_t>(std::min<std::size_t>(left, 4));
    int32_t offset = 0;
    UChar32 point = 0;
    U8_NEXT(bytes, offset, length, point);
    if (point < 0) {
        codePoint = 0;
        return 1;
    }
    codePoint = static_cast<char32_t>(point);
    return static_cast<std::size_t>(offset);
}

}  // namespace detail

namespace {

// Numbers in titles are small; anything longer is no episode.
constexpr std::size_t kLongestNumber = 5;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Accepts only up to five ASCII digits, so the value fits an int and from_chars, given nothing but
// digits, cannot fail. Leading zeros are fine ("05" gives 5), while "", "123456" or "5a" give
// nothing.
std::optional<int> Number(std::string_view text) {
    if (text.empty() || text.size() > kLongestNumber ||
        !std::all_of(text.begin(), text.end(), IsDigit)) {
        return std::nullopt;
    }
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The number after a prefix of letters: "ep4" → 4.
std::optional<int> AfterPrefix(std::string_view word, std::string_view prefix) {
    // The word must be longer than the prefix and the rest all digits: "ep" and "epis" give
    // nothing, which leaves the episode words to MatchEpisode's two-word form.
    if (word.size() <= prefix.size() || word.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    return Number(word.substr(prefix.size()));
}

// "2a", "2o", "2ª", "2º": an ordinal number.
std::optional<int> Ordinal(std::string_view word) {
    // The ending after the leading digits must be exactly one of the four, so "2" or "2ab" is no
    // ordinal.
    std::size_t digits = 0;
    while (digits < word.size() && IsDigit(word[digits])) {
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    const std::string_view ending = word.substr(digits);
    if (ending != "a" && ending != "o" && ending != "\u00aa" && ending != "\u00ba") {
        return std::nullopt;
    }
    return Number(word.substr(0, digits));
}

bool OneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

using Words = std::vector<std::string_view>;

// Numbers found so far, 0 meaning not found, and whether a note marked a rerun.
struct Found {
    EpisodeNumbers numbers;
    bool rerun = false;

    // What was found first stays.
    void Take(const Found& other) {
        if (numbers.season == 0) {
            numbers.season = other.numbers.season;
        }
        if (numbers.episode == 0) {
            numbers.episode = other.numbers.episode;
        }
        if (numbers.part == 0) {
            numbers.part = other.numbers.part;
        }
        rerun = rerun || other.rerun;
    }
};

// Matches only whole words; a word with a number joined to it is handled by the prefix forms
// instead.
bool IsEpisodeWord(std::string_view word) {
    return OneOf(word, {"ep", "epis", "episodio", "episode", "cap", "capitulo"});
}

// An episode at `at`: the words it takes, 0 when none. After a season, a
// bare "E" leads an episode too ("T2 E5").
std::size_t MatchEpisode(const Words& words, std::size_t at, bool afterSeason, Found& found) {
    // Tries, in order: one word with the number joined ("ep5", "cap12"); after a season, a joined
    // "e" ("e5"); an episode word and then a number ("episodio 5", or "e 5" after a season); an
    // ordinal and then an episode word ("5o episodio"). Without a season before it, a lone "e" is
    // no marker and stays in the title.
    if (at >= words.size()) {
        return 0;
    }
    const std::string_view word = words[at];
    for (const std::string_view prefix : {"ep", "cap"}) {
        if (const auto number = AfterPrefix(word, prefix)) {
            found.numbers.episode = *number;
            return 1;
        }
    }
    if (afterSeason) {
        if (const auto number = AfterPrefix(word, "e")) {
            found.numbers.episode = *number;
            return 1;
        }
    }
    if (at + 1 < words.size()) {
        const auto next = Number(words[at + 1]);
        if (next && (IsEpisodeWord(word) || (afterSeason && word == "e"))) {
            found.numbers.episode = *next;
            return 2;
        }
        const auto ordinal = Ordinal(word);
        if (ordinal && OneOf(words[at + 1], {"episodio", "capitulo"})) {
            found.numbers.episode = *ordinal;
            return 2;
        }
    }
    return 0;
}

// "s02e05", "t2e5", "t2ep5": a season and an episode in one word.
bool SeasonAndEpisode(std::string_view word, Found& found) {
    // Four characters is the shortest form, "s1e5". The season digits start at the second
    // character, and the rest is tried as "ep" before "e". For "s02e05", the season "02" gives 2
    // and the rest "e05" gives 5.
    if (word.size() < 4 || (word[0] != 's' && word[0] != 't')) {
        return false;
    }
    std::size_t at = 1;
    while (at < word.size() && IsDigit(word[at])) {
        ++at;
    }
    const auto season = Number(word.substr(1, at - 1));
    if (!season) {
        return false;
    }
    std::optional<int> episode = AfterPrefix(word.substr(at), "ep");
    if (!episode) {
        episode = AfterPrefix(word.substr(at), "e");
    }
    if (!episode) {
        return false;
    }
    found.numbers.season = *season;
    found.numbers.episode = *episode;
    return true;
}

// "2x05": a season, "x" and an episode of at least two digits, so that a
// score ("2x1") is no episode.
bool CrossNumbers(std::string_view word, Found& found) {
    // The x must stand after one or two digits and be followed by two or three characters. "2x05"
    // (x at 1, four long) gives season 2 and episode 5; "2x1" has only one character after the x
    // and is refused.
    const std::size_t cross = word.find('x');
    if (cross == std::string_view::npos || cross == 0 || cross > 2 || word.size() - cross < 3 ||
        word.size() - cross > 4) {
        return false;
    }
    const auto season = Number(word.substr(0, cross));
    const auto episode = Number(word.substr(cross + 1));
    if (!season || !episode) {
        return false;
    }
    found.numbers.season = *season;
    found.numbers.episode = *episode;
    return true;
}

// A season at `at`, with the episode right after it when there is one.
std::size_t MatchSeason(const Words& words, std::size_t at, Found& found) {
    // One-word forms come first. Then come a joined "t" number, a joined "s" number only when an
    // episode follows, and a season word or ordinal with its number. The check for "s" uses a
    // throwaway Found, so a refused "s2" writes nothing, and the last line matches the episode
    // again into `found`. For "t2 e5", "t2" takes 1 word and sets season 2; the episode match then
    // takes "e5", 2 words in all.
    if (at >= words.size()) {
        return 0;
    }
    const std::string_view word = words[at];
    if (SeasonAndEpisode(word, found) || CrossNumbers(word, found)) {
        return 1;
    }
    std::size_t taken = 0;
    if (const auto season = AfterPrefix(word, "t")) {
        found.numbers.season = *season;
        taken = 1;
    } else if (const auto season = AfterPrefix(word, "s")) {
        // "S02" alone could be anything; before an episode it is a season.
        Found episode;
        if (MatchEpisode(words, at + 1, true, episode) == 0) {
            return 0;
        }
        found.numbers.season = *season;
        taken = 1;
    } else if (at + 1 < words.size()) {
        const auto next = Number(words[at + 1]);
        const auto ordinal = Ordinal(word);
        if (next && OneOf(word, {"t", "temp", "temporada", "season"})) {
            found.numbers.season = *next;
            taken = 2;
        } else if (ordinal && OneOf(words[at + 1], {"temp", "temporada"})) {
            found.numbers.season = *ordinal;
            taken = 2;
        }
    }
    if (taken == 0) {
        return 0;
    }
    return taken + MatchEpisode(words, at + taken, true, found);
}

std::size_t MatchPart(const Words& words, std::size_t at, Found& found) {
    // Both forms take two words, "parte 2" or "2a parte", so a last word alone is never a part.
    if (at + 1 >= words.size()) {
        return 0;
    }
    const auto next = Number(words[at + 1]);
    if (next && OneOf(words[at], {"parte", "part", "pt"})) {
        found.numbers.part = *next;
        return 2;
    }
    const auto ordinal = Ordinal(words[at]);
    if (ordinal && words[at + 1] == "parte") {
        found.numbers.part = *ordinal;
        return 2;
    }
    return 0;
}

// Reruns and versions: what the broadcaster notes about a showing.
std::size_t MatchNote(const Words& words, std::size_t at, Found& found) {
    // Callers keep `at` inside `words`. Only the rerun words set anything; the live forms and the
    // other notes are taken so that a bracket or tail made of them can be dropped, and are
    // recorded nowhere.
    const std::string_view word = words[at];
    if (OneOf(word, {"rep", "r", "vt", "reprise", "reapresentacao", "repeticao", "replay"})) {
        found.rerun = true;
        return 1;
    }
    if (at + 1 < words.size() && ((word == "ao" && words[at + 1] == "vivo") ||
                                  (word == "em" && OneOf(words[at + 1], {"direto", "directo"})))) {
        return 2;
    }
    if (OneOf(word,
              {"vp",        "vd",       "vo",   "dub",    "dublado", "dublada", "leg", "legendado",
               "legendada", "estreia",  "hd",   "sd",     "fhd",     "uhd",     "4k",  "inedito",
               "inedita",   "ineditos", "vivo", "direto", "directo", "ad",      "cc",  "lgp"})) {
        return 1;
    }
    return 0;
}

std::size_t MatchMarker(const Words& words, std::size_t at, bool notes, Found& found) {
    // Season goes first so that an episode right after it is read with a bare "e" allowed. Notes
    // are tried only when asked, so a note word among the title's free words stays in the key.
    std::size_t taken = MatchSeason(words, at, found);
    if (taken == 0) {
        taken = MatchEpisode(words, at, false, found);
    }
    if (taken == 0) {
        taken = MatchPart(words, at, found);
    }
    if (taken == 0 && notes) {
        taken = MatchNote(words, at, found);
    }
    return taken;
}

// Whether every word is a marker; what they say goes into `found`.
bool AllMarkers(const Words& words, Found& found) {
    // An empty list is not a marker list, so empty brackets stay. Matches go into a scratch Found
    // that is merged only on success, so a bracket that fails halfway adds no numbers.
    if (words.empty()) {
        return false;
    }
    Found here;
    for (std::size_t at = 0; at < words.size();) {
        const std::size_t taken = MatchMarker(words, at, true, here);
        if (taken == 0) {
            return false;
        }
        at += taken;
    }
    found.Take(here);
    return true;
}

// `text` is set only for words, as a view into the string given to Tokens.
struct Token {
    enum class Kind { Word, Open, Close, Separator };
    Kind kind;
    std::string_view text;
};

// ASCII bytes are taken as they are and others are decoded. A word is a run of word characters; of
// the other characters, only brackets and the listed separators become tokens, and any other
// character just ends a word. The views point into `folded`, which must outlive the tokens.
std::vector<Token> Tokens(std::string_view folded) {
    std::vector<Token> tokens;
    const char* const begin = folded.data();
    std::size_t at = 0;
    std::size_t wordStart = 0;
    bool inWord = false;
    while (at < folded.size()) {
        char32_t codePoint = static_cast<unsigned char>(begin[at]);
        std::size_t length = 1;
        if (codePoint >= 0x80) {
            length = detail::DecodeUtf8(begin + at, folded.size() - at, codePoint);
        }
        const bool isWord = detail::IsWordCodePoint(codePoint);
        if (isWord && !inWord) {
            wordStart = at;
            inWord = true;
        } else if (!isWord && inWord) {
            tokens.push_back({Token::Kind::Word, folded.substr(wordStart, at - wordStart)});
            inWord = false;
        }
        if (!isWord) {
            switch (codePoint) {
                case '(':
                case '[':
                case '{':
                    tokens.push_back({Token::Kind::Open, {}});
                    break;
                case ')':
                case ']':
                case '}':
                    tokens.push_back({Token::Kind::Close, {}});
                    break;
                case '-':
                case ':':
                case ',':
                case ';':
                case '|':
                case '/':
                case 0x2013:  // en dash
                case 0x2014:  // em dash
                    tokens.push_back({Token::Kind::Separator, {}});
                    break;
                default:
                    break;
            }
        }
        at += length;
    }
    // A word running to the end has no following character to close it.
    if (inWord) {
        tokens.push_back({Token::Kind::Word, folded.substr(wordStart)});
    }
    return tokens;
}

// What a guide writes where it has no title.
bool NamesNothing(std::string_view key) {
    // The whole key must equal one of these; a title that merely contains them keeps its key.
    return OneOf(
        key, {"sem titulo", "sem informacao", "sem informacoes", "sem programacao", "sem descricao",
              "programacao a definir", "a definir", "a anunciar", "programa a definir"});
}

std::string Joined(const Words& words) {
    std::string joined;
    for (const std::string_view word : words) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += word;
    }
    return joined;
}

// Reads one xmltv_ns field, "n" or "n/total", with spaces trimmed and the number as written (the
// caller adds 1). A missing or empty number gives nothing. When asked, `total` gets the number
// after the slash, or nothing. For " 1 / 10 " it gives 1, with total 10.
std::optional<int> ZeroBased(std::string_view field, std::optional<int>* total = nullptr) {
    const std::size_t slash = field.find('/');
    auto trim = [](std::string_view text) {
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
        while (!text.empty() && text.back() == ' ') {
            text.remove_suffix(1);
        }
        return text;
    };
    if (total != nullptr) {
        *total =
            slash == std::string_view::npos ? std::nullopt : Number(trim(field.substr(slash + 1)));
    }
    return Number(trim(field.substr(0, slash)));
}

}  // namespace

// Writes the known numbers in the fixed order t, e, p and leaves out zeros: season 2, episode 5
// and no part give "t2e5".
std::string EpisodeNumbers::Text() const {
    std::string text;
    if (season > 0) {
        text += 't' + std::to_string(season);
    }
    if (episode > 0) {
        text += 'e' + std::to_string(episode);
    }
    if (part > 0) {
        text += 'p' + std::to_string(part);
    }
    return text;
}

// Reads Text's form back. Each letter is optional but must come in the order t, e, p, with a
// nonzero number of up to five digits, and nothing may follow. "e5t2" fails, because "t2" is left
// over; "t0" fails too.
std::optional<EpisodeNumbers> EpisodeNumbers::FromText(std::string_view text) {
    EpisodeNumbers numbers;
    std::size_t at = 0;
    for (const auto& [letter, field] :
         {std::pair{'t', &EpisodeNumbers::season}, std::pair{'e', &EpisodeNumbers::episode},
          std::pair{'p', &EpisodeNumbers::part}}) {
        if (at < text.size() && text[at] == letter) {
            std::size_t end = at + 1;
            while (end < text.size() && IsDigit(text[end])) {
                ++end;
            }
            const auto value = Number(text.substr(at + 1, end - at - 1));
            if (!value || *value == 0) {
                return std::nullopt;
            }
            numbers.*field = *value;
            at = end;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    return numbers;
}

// A missing part counts as part 1, so "e5" and "e5p1" match. A season matters only when both give
// one: "e5" matches "t3e5", but "t2e5" does not.
bool SameEpisode(const EpisodeNumbers& a, const EpisodeNumbers& b) {
    const auto part = [](const EpisodeNumbers& numbers) { return std::max(numbers.part, 1); };
    return a.Known() && b.Known() && a.episode == b.episode && part(a) == part(b) &&
           (a.season == 0 || b.season == 0 || a.season == b.season);
}

// The passes run in order and share `dropped`: separators inside dropped brackets start no tails,
// and dropped words are not read again. Since Take keeps first values, numbers from brackets win
// over those from tails, and those from tails win over free words. For a title folding to "novela
// (t2 e5) - reprise", the bracket goes with season 2 and episode 5, the tail goes as a rerun, and
// the key is "novela".
TitleParts SplitTitle(std::string_view utf8Title) {
    const std::string folded = FoldText(utf8Title);
    const std::vector<Token> tokens = Tokens(folded);
    Found found;
    std::vector<bool> dropped(tokens.size(), false);

    // Brackets holding nothing but markers go, brackets and all.
    for (std::size_t at = 0; at < tokens.size(); ++at) {
        if (tokens[at].kind != Token::Kind::Open) {
            continue;
        }
        std::size_t close = at + 1;
        Words inside;
        while (close < tokens.size() && tokens[close].kind != Token::Kind::Close) {
            if (tokens[close].kind == Token::Kind::Word) {
                inside.push_back(tokens[close].text);
            }
            ++close;
        }
        // An unclosed bracket runs to the end of the title, and the drop stops there.
        if (AllMarkers(inside, found)) {
            std::fill(dropped.begin() + std::ptrdiff_t(at),
                      dropped.begin() + std::ptrdiff_t(std::min(close + 1, tokens.size())), true);
        }
        // Brackets nested inside the one just read are passed over rather than read on their own.
        at = close;
    }

    // Then the parts after a separator, from the last one back, as long as
    // they hold nothing but markers.
    std::vector<std::size_t> separators;
    for (std::size_t at = 0; at < tokens.size(); ++at) {
        if (tokens[at].kind == Token::Kind::Separator && !dropped[at]) {
            separators.push_back(at);
        }
    }
    std::size_t tailEnd = tokens.size();
    for (auto separator = separators.rbegin(); separator != separators.rend(); ++separator) {
        Words words;
        for (std::size_t at = *separator + 1; at < tailEnd; ++at) {
            if (tokens[at].kind == Token::Kind::Word && !dropped[at]) {
                words.push_back(tokens[at].text);
            }
        }
        // A separator with no live words after it, as at the end of a title, is dropped too. The
        // first tail holding a non-marker word ends this pass.
        if (!words.empty() && !AllMarkers(words, found)) {
            break;
        }
        std::fill(dropped.begin() + std::ptrdiff_t(*separator),
                  dropped.begin() + std::ptrdiff_t(tailEnd), true);
        tailEnd = *separator;
    }

    // Episodes, seasons and parts go wherever they stand.
    Words words;
    for (std::size_t at = 0; at < tokens.size(); ++at) {
        if (tokens[at].kind == Token::Kind::Word && !dropped[at]) {
            words.push_back(tokens[at].text);
        }
    }
    Words kept;
    for (std::size_t at = 0; at < words.size();) {
        Found here;
        // Notes are off here, so a word like "hd" inside a title stays. Each match starts from a
        // fresh Found, so earlier finds keep their numbers.
        const std::size_t taken = MatchMarker(words, at, false, here);
        if (taken == 0) {
            kept.push_back(words[at]);
            ++at;
        } else {
            found.Take(here);
            at += taken;
        }
    }

    TitleParts parts;
    parts.seriesKey = Joined(kept);
    if (NamesNothing(parts.seriesKey)) {
        parts.seriesKey.clear();
    }
    parts.numbers = found.numbers;
    parts.rerun = found.rerun;
    return parts;
}

std::string SeriesKey(std::string_view utf8Title) {
    return SplitTitle(utf8Title).seriesKey;
}

// EpisodeOf keeps the subtitle in this form: the folded words joined by single spaces.
std::string FoldedWords(std::string_view utf8) {
    const std::string folded = FoldText(utf8);
    Words words;
    ForEachWord(folded, [&words](std::string_view word) { words.push_back(word); });
    return Joined(words);
}

// Reads "season.episode.part", each field zero-based and able to carry "/total". Without a dot,
// nothing is read; with one dot, the episode field runs to the end and the part is empty.
// "1.4.0/1" gives season 2 and episode 5, with no part.
std::optional<EpisodeNumbers> EpisodeFromXmltvNs(std::string_view text) {
    const std::size_t firstDot = text.find('.');
    if (firstDot == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t secondDot = text.find('.', firstDot + 1);
    const std::string_view seasonField = text.substr(0, firstDot);
    const std::string_view episodeField = text.substr(firstDot + 1, secondDot - firstDot - 1);
    const std::string_view partField =
        secondDot == std::string_view::npos ? std::string_view() : text.substr(secondDot + 1);
    EpisodeNumbers numbers;
    if (const auto season = ZeroBased(seasonField)) {
        numbers.season = *season + 1;
    }
    if (const auto episode = ZeroBased(episodeField)) {
        numbers.episode = *episode + 1;
    }
    std::optional<int> parts;
    // A part is kept when the total says there are several, or, with no total, when it is past the
    // first: "0/2" gives part 1, "0" gives none, and "2" gives part 3.
    if (const auto part = ZeroBased(partField, &parts); part && (parts ? *parts > 1 : *part > 0)) {
        numbers.part = *part + 1;
    }
    if (!numbers.Known()) {
        return std::nullopt;
    }
    return numbers;
}

// A lone positive number is taken as the episode. Otherwise markers are sought among the words,
// with non-markers skipped one at a time, notes off, and the first number of each kind winning. A
// text folding to "t2 e5" gives season 2 and episode 5.
std::optional<EpisodeNumbers> EpisodeFromOnScreen(std::string_view utf8Text) {
    const std::string folded = FoldText(utf8Text);
    Words words;
    ForEachWord(folded, [&words](std::string_view word) { words.push_back(word); });
    if (words.size() == 1) {
        if (const auto number = Number(words.front()); number && *number > 0) {
            EpisodeNumbers numbers;
            numbers.episode = *number;
            return numbers;
        }
    }
    Found found;
    for (std::size_t at = 0; at < words.size();) {
        Found here;
        const std::size_t taken = MatchMarker(words, at, false, here);
        found.Take(here);
        at += taken == 0 ? 1 : taken;
    }
    if (!found.numbers.Known()) {
        return std::nullopt;
    }
    return found.numbers;
}

// The episode fields come first, in the order xmltv_ns, on-screen, then episode, each tried only
// when the one before gave nothing. Then come the title's numbers. Failing those, a subtitle alone
// marks the episode as known by its subtitle, with no numbers.
Episode EpisodeOf(const Programme& programme) {
    Episode episode;
    episode.subTitle = FoldedWords(programme.subTitle);
    std::optional<EpisodeNumbers> numbers;
    if (!programme.episodeXmltvNs.empty()) {
        numbers = EpisodeFromXmltvNs(programme.episodeXmltvNs);
    }
    if (!numbers && !programme.episodeOnScreen.empty()) {
        numbers = EpisodeFromOnScreen(programme.episodeOnScreen);
    }
    if (!numbers && !programme.episode.empty()) {
        numbers = EpisodeFromOnScreen(programme.episode);
    }
    if (numbers) {
        episode.from = Episode::From::EpisodeNumbers;
        episode.numbers = *numbers;
        return episode;
    }
    const TitleParts title = SplitTitle(programme.title);
    if (title.numbers.Known()) {
        episode.from = Episode::From::Title;
        episode.numbers = title.numbers;
    } else if (!episode.subTitle.empty()) {
        episode.from = Episode::From::SubTitle;
    }
    return episode;
}

}  // namespace rolmena::guide
