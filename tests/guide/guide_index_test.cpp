/*
 * Checks GuideIndex, which orders a guide's programmes by start and gives each its local day in a
 * zone, and GuideSearch, which filters them by words, channels, day and whether they have ended.
 * Guides are built with Add and then settled before the index is updated, and several tests grow
 * guide and index in steps. Expected recomputes each search by brute force over every indexed
 * programme, and that result is compared with Find. The randomized tests run typed sequences
 * through one reused GuideSearch and require the same answers as fresh searches.
 */
#include "guide/guide_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <QList>
#include <QString>

#include "guide/listing_title.h"
#include "guide/text_fold.h"
#include "guide_files.h"

namespace rolmena::testing {
namespace {

using guide::Guide;
using guide::GuideIndex;
using guide::GuideQuery;
using guide::GuideSearch;
using guide::Instant;
using std::chrono::days;
using std::chrono::hours;
using std::chrono::local_days;
using std::chrono::seconds;

// A zone whose clocks change once, from `before` to `after`, at `change`.
class StepZone : public ZoneRules {
  public:
    // OffsetAt gives `before` for instants strictly earlier than `change` and `after` from then
    // on. The default change at the int64 maximum makes the offset fixed.
    StepZone(seconds before, seconds after = seconds{0},
             std::int64_t change = std::numeric_limits<std::int64_t>::max())
        : before_(before), after_(after), change_(change) {}
    seconds OffsetAt(std::chrono::sys_seconds instant) const override {
        return instant.time_since_epoch().count() < change_ ? before_ : after_;
    }

  private:
    seconds before_;
    seconds after_;
    // Compared with the instant's count of seconds since the epoch, so it is given in the same
    // unit as Utc's results.
    std::int64_t change_;
};

// Brazil's clocks, without summer time: UTC-3.
const StepZone kBrasilia{hours{-3}};

// Every Show time is seconds since the epoch, turned into an Instant here.
Instant At(std::int64_t seconds) {
    return Instant(std::chrono::seconds(seconds));
}

local_days Day(int year, unsigned month, unsigned day) {
    return local_days(std::chrono::year(year) / month / day);
}

// An empty stop lets the guide decide when the programme ends.
struct Show {
    std::string channel;
    std::int64_t start = 0;
    std::optional<std::int64_t> stop = {};
    std::string title = {};
    std::string subTitle = {};
    std::string description = {};
};

void Add(Guide& guide, const Show& show) {
    guide::NewProgramme programme;
    programme.channelId = show.channel;
    programme.start = At(show.start);
    if (show.stop) {
        programme.stop = At(*show.stop);
    }
    programme.title = show.title;
    programme.subTitle = show.subTitle;
    programme.description = show.description;
    guide.AddProgramme(programme);
}

// Settle is called once after all programmes are added, before anything indexes or reads the
// guide.
Guide GuideOf(const std::vector<Show>& shows) {
    Guide guide;
    for (const Show& show : shows) {
        Add(guide, show);
    }
    guide.Settle();
    return guide;
}

std::vector<std::string> TitlesOf(const Guide& guide, const std::vector<std::uint32_t>& found) {
    std::vector<std::string> titles;
    for (const std::uint32_t programme : found) {
        titles.emplace_back(guide.ProgrammeAt(programme).title);
    }
    return titles;
}

// The folded words of a text in another script, as the rows show them.
std::string LatinWords(std::string_view text) {
    // Splits on whitespace and passes each piece through LatinForm and then FoldText. Each
    // non-empty result is appended after a newline, so these words stay separate lines and never
    // run into the folded texts.
    std::string words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \t\n\r\f\v", at), text.size());
        const std::string latin = guide::LatinForm(text.substr(at, end - at));
        if (!latin.empty()) {
            words += "\n" + guide::FoldText(latin);
        }
        at = end + 1;
    }
    return words;
}

// Whether the texts hold `word` as a word of their own, punctuation aside.
bool HoldsWord(const std::string& texts, const std::string& word) {
    // Splits on spaces and newlines and trims leading and trailing ASCII punctuation from each
    // piece before comparing it whole. For example, "(e)" becomes "e" and matches the word e.
    std::size_t at = 0;
    while (at < texts.size()) {
        std::size_t end = std::min(texts.find_first_of(" \n", at), texts.size());
        std::size_t from = at;
        while (from < end && std::ispunct(static_cast<unsigned char>(texts[from]))) {
            ++from;
        }
        std::size_t to = end;
        while (to > from && std::ispunct(static_cast<unsigned char>(texts[to - 1]))) {
            --to;
        }
        if (texts.compare(from, to - from, word) == 0) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

// What a search should find, worked out the long way over every programme
// the index holds.
std::vector<std::uint32_t> Expected(const Guide& guide, std::size_t indexed, const ZoneRules& zone,
                                    const GuideQuery& query) {
    // A finished word of one letter is sought as a word; the others inside
    // words.
    std::vector<std::pair<std::string, bool>> words;
    const std::string folded = guide::FoldText(query.words);
    for (std::size_t at = 0; at < folded.size();) {
        const std::size_t end = std::min(folded.find(' ', at), folded.size());
        if (end > at) {
            const std::string word = folded.substr(at, end - at);
            // Letters are counted as UCS-4 code points, so a two-byte "ç" is one letter. Such a
            // word is sought as a whole word only if a space follows it: "e" at the end is sought
            // inside words, "e " as a word.
            const bool oneLetter = QString::fromStdString(word).toUcs4().size() == 1;
            words.emplace_back(word, oneLetter && end < folded.size());
        }
        at = end + 1;
    }
    std::vector<std::size_t> channels;
    // moreChannels only counts when channel is set. With no channel, every channel passes.
    if (query.channel) {
        channels.push_back(*query.channel);
        channels.insert(channels.end(), query.moreChannels.begin(), query.moreChannels.end());
    }
    std::vector<std::uint32_t> found;
    for (std::uint32_t number = 0; number < indexed; ++number) {
        const guide::Programme programme = guide.ProgrammeAt(number);
        // With a stop, a programme has ended from that stop on. Without one, it ends more than an
        // hour after its start: a start at 7200 is still on at 10800 and has ended at 10801.
        const bool ended =
            programme.stop ? query.now >= *programme.stop : query.now - programme.start > hours{1};
        const std::string texts =
            guide::FoldText(programme.title) + "\n" + guide::FoldText(programme.subTitle) + "\n" +
            guide::FoldText(programme.description) + LatinWords(programme.title) +
            LatinWords(programme.subTitle) + LatinWords(programme.description);
        // The day is the floor of the start in the zone's wall clock, so a programme belongs to
        // the local day it starts on, not the UTC one.
        if (ended ||
            (!channels.empty() &&
             std::find(channels.begin(), channels.end(), programme.channel) == channels.end()) ||
            (query.day &&
             std::chrono::floor<days>(ToWallClock(programme.start, zone)) != *query.day) ||
            !std::all_of(words.begin(), words.end(), [&texts](const auto& word) {
                return word.second ? HoldsWord(texts, word.first)
                                   : texts.find(word.first) != std::string::npos;
            })) {
            continue;
        }
        found.push_back(number);
    }
    // Same order as ByStart, start then channel then number, so the oracle can be compared element
    // by element with Find.
    std::sort(found.begin(), found.end(), [&guide](std::uint32_t a, std::uint32_t b) {
        const auto& recordA = guide.RecordAt(a);
        const auto& recordB = guide.RecordAt(b);
        return std::tie(recordA.start, recordA.channel, a) <
               std::tie(recordB.start, recordB.channel, b);
    });
    return found;
}

// Midnight UTC on 14 December 2026, which is still 21:00 on the 13th in Brasília.
const std::int64_t kMonday = Utc(2026, 12, 14, 0, 0);

TEST(GuideIndexTest, OrdersByStartThenChannelThenNumberWhateverOrderTheyCameIn) {
    // Read in three parts, each indexed as it comes: channels interleaved,
    // "b" going back in time, equal starts on one channel and across them.
    const std::vector<std::vector<Show>> parts = {
        {{"a", kMonday + 7200, kMonday + 9000, "A2"},
         {"b", kMonday + 3600, {}, "B1"},
         {"a", kMonday + 3600, {}, "A1"}},
        {{"c", kMonday + 3600, {}, "C1"},
         {"b", kMonday + 600, {}, "B0"},
         {"a", kMonday + 7200, {}, "A2 bis"}},
        {{"b", kMonday + 3600, {}, "B1 bis"}, {"c", kMonday, {}, "C0"}},
    };
    Guide guide;
    GuideIndex index(kBrasilia);
    for (const std::vector<Show>& part : parts) {
        for (const Show& show : part) {
            Add(guide, show);
        }
        guide.Settle();
        index.Update(guide);
        // After every update, all programmes settled so far are indexed.
        EXPECT_EQ(index.Indexed(), guide.ProgrammeCount());
    }
    // At +3600, A1, B1, B1 bis and C1 show that channel decides before number, and that B1
    // precedes B1 bis by programme number. The newest part reaches back before everything earlier.
    EXPECT_EQ(TitlesOf(guide, index.ByStart()),
              (std::vector<std::string>{"C0", "B0", "A1", "B1", "B1 bis", "C1", "A2", "A2 bis"}));
    // The same as one index of the whole guide.
    GuideIndex whole(kBrasilia);
    whole.Update(guide);
    // Indexing in parts has to end in the same order as indexing once.
    EXPECT_EQ(whole.ByStart(), index.ByStart());
}

TEST(GuideIndexTest, FindsEveryWordInAnyOrderIgnoringCaseAndAccents) {
    const Guide guide = GuideOf({
        {"a", kMonday, kMonday + 1800, "Telejornal", "Edição da Noite", "Notícias do dia."},
        {"a", kMonday + 1800, kMonday + 3600, "Novela", "", "Ação e CORAÇÃO; o fim."},
        {"b", kMonday, kMonday + 3600, "JORNAL DA TARDE", "", ""},
        {"b", kMonday + 3600, kMonday + 7200, "Futebol", "Final do campeonato", ""},
        {"c", kMonday, kMonday + 3600, "Παρουσιάστε (E)", "", "Ειδήσεις."},
    });
    GuideIndex index(kBrasilia);
    index.Update(guide);
    // Title, sub-title and description are folded and joined by newlines. The empty sub-title
    // leaves an empty line, and punctuation stays.
    EXPECT_EQ(GuideIndex::FoldedTexts(guide, 1), "novela\n\nacao e coracao; o fim.");

    // now is kMonday, so nothing has ended. The empty query lists all five by start then channel:
    // the three at kMonday on a, b, c, then Novela at +1800, then Futebol at +3600.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {"Telejornal", "JORNAL DA TARDE", "Παρουσιάστε (E)", "Novela", "Futebol"}},
        {"tele", {"Telejornal"}},
        {"  JORNAL  ", {"Telejornal", "JORNAL DA TARDE"}},
        {"noite edicao", {"Telejornal"}},  // the sub-title, accents typed or not
        {"EDIÇÃO jornal", {"Telejornal"}},
        {"ção", {"Telejornal", "Novela"}},  // inside words, in two fields
        {"noticias dia.", {"Telejornal"}},  // the description, its full stop
        {"coração fim", {"Novela"}},
        {"campeonato", {"Futebol"}},
        {"da", {"Telejornal", "JORNAL DA TARDE"}},
        {"jornal tele noite", {"Telejornal"}},
        {"tele tarde", {}},  // each word, not any
        {"telejornal edicao", {"Telejornal"}},
        {"jornaledicao", {}},  // not across the texts' words
        {"xyz", {}},
        // A title in another script, also as its row shows it.
        {"parousiaste", {"Παρουσιάστε (E)"}},
        {"ΠΑΡΟΥΣΙΆΣΤΕ", {"Παρουσιάστε (E)"}},
        {"eideseis", {"Παρουσιάστε (E)"}},  // "Ειδήσεις." as a row would show it
        // A finished word of one letter is a word, not a letter anywhere.
        {"e ", {"Παρουσιάστε (E)", "Novela"}},
        {"o fim", {"Novela"}},
        {"e", {"Telejornal", "JORNAL DA TARDE", "Παρουσιάστε (E)", "Novela", "Futebol"}},
        {"d ", {}},
    };
    GuideSearch search;
    for (const auto& [words, titles] : cases) {
        // The fields are, in order: words, channel, day, now, and more channels.
        const GuideQuery query{words, {}, {}, At(kMonday)};
        EXPECT_EQ(TitlesOf(guide, search.Find(guide, index, query)), titles) << words;
        EXPECT_EQ(search.Find(guide, index, query),
                  Expected(guide, index.Indexed(), kBrasilia, query))
            << words;
    }
}

TEST(GuideIndexTest, FiltersByChannelAndByLocalDay) {
    // 22:00 and 23:30 in Brasília are already the next day in UTC.
    const std::int64_t sunday = Utc(2026, 12, 13, 0, 0);
    const Guide guide = GuideOf({
        {"a", sunday + 22 * 3600 + 3 * 3600, {}, "A late"},
        {"b", sunday + 23 * 3600 + 1800 + 3 * 3600, {}, "B late"},
        {"a", kMonday + 3 * 3600, {}, "A midnight"},
        {"b", kMonday + 12 * 3600, {}, "B noon"},
        {"a", kMonday + 27 * 3600 + 3 * 3600, kMonday + 29 * 3600 + 3 * 3600, "A tuesday"},
    });
    GuideIndex index(kBrasilia);
    index.Update(guide);
    const Instant now = At(sunday + 12 * 3600);
    // Programme 0 starts at 01:00 UTC on the 14th, which is 22:00 on the 13th in Brasília. "A
    // tuesday" starts at 06:00 UTC on the 15th, which is 03:00 local.
    EXPECT_EQ(index.DayOf(0), Day(2026, 12, 13));
    // The days run from now's local day through the last programme's, one per day with programmes.
    EXPECT_EQ(index.Days(now),
              (std::vector<local_days>{Day(2026, 12, 13), Day(2026, 12, 14), Day(2026, 12, 15)}));
    // A guide that ends before today has no days to offer.
    EXPECT_TRUE(index.Days(At(kMonday + 4 * 86400)).empty());

    const std::size_t a = *guide.FindChannel("a");
    const std::size_t b = *guide.FindChannel("b");
    const std::vector<std::pair<GuideQuery, std::vector<std::string>>> cases = {
        {{"", {}, Day(2026, 12, 13), now}, {"A late", "B late"}},
        {{"", {}, Day(2026, 12, 14), now}, {"A midnight", "B noon"}},
        {{"", {}, Day(2026, 12, 15), now}, {"A tuesday"}},
        {{"", {}, Day(2026, 12, 16), now}, {}},
        {{"", a, {}, now}, {"A late", "A midnight", "A tuesday"}},
        {{"", a, Day(2026, 12, 14), now}, {"A midnight"}},
        {{"late", b, Day(2026, 12, 13), now}, {"B late"}},
        {{"late", b, Day(2026, 12, 14), now}, {}},
        {{"", 7, {}, now}, {}},  // no such channel
        // Two channels as one, as ByStart orders them.
        {{"", a, {}, now, {b}}, {"A late", "B late", "A midnight", "B noon", "A tuesday"}},
        {{"", b, Day(2026, 12, 14), now, {a, 7}}, {"A midnight", "B noon"}},
    };
    GuideSearch search;
    for (const auto& [query, titles] : cases) {
        EXPECT_EQ(TitlesOf(guide, search.Find(guide, index, query)), titles)
            << query.words << " " << query.channel.value_or(99);
    }
}

TEST(GuideIndexTest, TellsTheLocalDayAcrossAChangeOfTheClocks) {
    // Brazil's summer time ended at midnight on 17 February 2019: the clocks
    // went from 00:00 (UTC-2) back to 23:00 (UTC-3) of the 16th.
    const std::int64_t change = Utc(2019, 2, 17, 2, 0);
    // change-1800 is 01:30 UTC at UTC-2, i.e. 23:30 on the 16th. change+1800 is 02:30 UTC at
    // UTC-3, also 23:30 on the 16th. change+5400 gives 00:30 on the 17th, and change+86400 gives
    // 23:00 on the 17th. Each start takes the offset that holds at that instant.
    const StepZone zone(hours{-2}, hours{-3}, change);
    const Guide guide = GuideOf({
        {"a", change - 5400, {}, "22:30 summer time"},
        {"a", change - 1800, {}, "23:30 summer time"},
        {"a", change + 1800, {}, "23:30 again"},
        {"a", change + 5400, {}, "00:30"},
        {"a", change + 86400, {}, "the next day"},
    });
    GuideIndex index(zone);
    index.Update(guide);
    const std::vector<local_days> expected = {Day(2019, 2, 16), Day(2019, 2, 16), Day(2019, 2, 16),
                                              Day(2019, 2, 17), Day(2019, 2, 17)};
    for (std::uint32_t programme = 0; programme < expected.size(); ++programme) {
        EXPECT_EQ(index.DayOf(programme), expected[programme]) << programme;
    }
    // change-7200 is 00:00 UTC, which is 22:00 on the 16th local, so the days begin on the 16th.
    EXPECT_EQ(index.Days(At(change - 7200)),
              (std::vector<local_days>{Day(2019, 2, 16), Day(2019, 2, 17)}));
}

TEST(GuideIndexTest, LeavesOutWhatHasEnded) {
    const Guide guide = GuideOf({
        {"a", kMonday, kMonday + 1800, "given"},  // a stop given
        {"a", kMonday + 3600, {}, "implied"},     // ends when the next one begins
        {"a", kMonday + 7200, {}, "unknown"},     // the last: an hour after it began
    });
    GuideIndex index(kBrasilia);
    index.Update(guide);
    // "implied" ends when "unknown" starts at 7200. "unknown" is last, so it is shown until
    // exactly one hour after its start and gone one second later.
    const std::vector<std::pair<std::int64_t, std::vector<std::string>>> cases = {
        {kMonday, {"given", "implied", "unknown"}},
        {kMonday + 1799, {"given", "implied", "unknown"}},
        {kMonday + 1800, {"implied", "unknown"}},
        {kMonday + 7199, {"implied", "unknown"}},
        {kMonday + 7200, {"unknown"}},
        {kMonday + 7200 + 3600, {"unknown"}},
        {kMonday + 7200 + 3601, {}},
    };
    for (const auto& [now, titles] : cases) {
        // A fresh search for each now, so no earlier answer is narrowed.
        GuideSearch search;
        EXPECT_EQ(TitlesOf(guide, search.Find(guide, index, {"", {}, {}, At(now)})), titles)
            << now - kMonday;
        EXPECT_EQ(index.HasEnded(0, At(now)), now >= kMonday + 1800);
    }
}

TEST(GuideIndexTest, TakesInTheStopsTheGuideLearnsLater) {
    Guide guide = GuideOf({{"a", kMonday, {}, "first"}, {"a", kMonday + 7200, {}, "second"}});
    GuideIndex index(kBrasilia);
    index.Update(guide);
    const Instant late = At(kMonday + 3 * 3600 + 1);
    // "second" is last, so it ends one hour after its 7200 start, at three hours.
    EXPECT_FALSE(index.HasEnded(1, At(kMonday + 3 * 3600)));
    EXPECT_TRUE(index.HasEnded(1, late));

    // The next programme gives "second" its stop; then one that comes out of
    // order gives "first" an earlier one.
    Add(guide, {"a", kMonday + 4 * 3600, {}, "third"});
    guide.Settle();
    // The update must take in stops changed on already indexed programmes. "third" moves the end
    // of "second" to four hours, and "between", added out of order, moves the end of "first" to
    // 1800.
    index.Update(guide);
    EXPECT_FALSE(index.HasEnded(1, late));
    EXPECT_TRUE(index.HasEnded(1, At(kMonday + 4 * 3600)));
    EXPECT_FALSE(index.HasEnded(0, At(kMonday + 1800)));
    Add(guide, {"a", kMonday + 1800, {}, "between"});
    guide.Settle();
    index.Update(guide);
    EXPECT_TRUE(index.HasEnded(0, At(kMonday + 1800)));
    // The out-of-order programme takes its place by start, not at the end.
    EXPECT_EQ(TitlesOf(guide, index.ByStart()),
              (std::vector<std::string>{"first", "between", "second", "third"}));
}

TEST(GuideIndexTest, FindsAWordInTensOfThousandsOfProgrammes) {
    // Long lists of programmes per word, as a large guide has.
    Guide guide;
    // One programme per minute over seven channels, each lasting an hour, so none has ended at
    // kMonday and start order equals number order.
    for (int at = 0; at < 30000; ++at) {
        Add(guide, {"canal" + std::to_string(at % 7), kMonday + at * 60, kMonday + at * 60 + 3600,
                    "Jornal " + std::to_string(at)});
    }
    guide.Settle();
    GuideIndex index(kBrasilia);
    index.Update(guide);
    GuideSearch search;
    const std::vector<std::uint32_t>& all =
        search.Find(guide, index, {"jornal", {}, {}, At(kMonday)});
    ASSERT_EQ(all.size(), 30000u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // "2999" is sought inside words. It matches 2999, 12999 and 22999, plus 29990 to 29999, in
    // start order.
    EXPECT_EQ(TitlesOf(guide, search.Find(guide, index, {"jornal 2999", {}, {}, At(kMonday)})),
              (std::vector<std::string>{
                  "Jornal 2999", "Jornal 12999", "Jornal 22999", "Jornal 29990", "Jornal 29991",
                  "Jornal 29992", "Jornal 29993", "Jornal 29994", "Jornal 29995", "Jornal 29996",
                  "Jornal 29997", "Jornal 29998", "Jornal 29999"}));
}

// A guide of many programmes over a few channels and days, their texts drawn
// from words that hold one another, in and out of order.
Guide RandomGuide(unsigned seed, std::size_t programmes, std::size_t firstChannel = 0) {
    // The words contain one another (tele and Telejornal, cam and caminho, ab and abc), and
    // include one-letter words, punctuation, and Greek and Cyrillic text.
    static const std::vector<std::string> kWords = {
        "Telejornal", "tele", "JORNAL", "notícias", "NOTICIAS", "ação",   "acao",  "Cão",
        "caminho",    "cam",  "ab",     "abc",      "cd",       "cde",    "Ábaco", "dia.",
        "Dia,",       "c",    "ç",      "x",        "(c)",      "Ελλάδα", "Кино"};
    std::mt19937 random(seed);
    const auto pick = [&](int most) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, most)(random);
        for (int at = 0; at < count; ++at) {
            text += (at ? " " : "") + kWords[random() % kWords.size()];
        }
        return text;
    };
    Guide guide;
    for (std::size_t at = 0; at < programmes; ++at) {
        // Four channels from firstChannel, starts on half hours over three days (144 slots), and a
        // stop for about a third of programmes. That stop is 0 to 3 half hours after the start, so
        // it may equal the start.
        Show show{"canal" + std::to_string(firstChannel + random() % 4),
                  kMonday + static_cast<std::int64_t>(random() % (3 * 48)) * 1800,
                  {},
                  pick(3),
                  pick(2),
                  pick(6)};
        if (show.title.empty()) {
            show.title = "T";
        }
        if (random() % 3 == 0) {
            show.stop = show.start + static_cast<std::int64_t>(random() % 4) * 1800;
        }
        Add(guide, show);
    }
    guide.Settle();
    return guide;
}

TEST(GuideIndexTest, NarrowingFindsWhatAFreshSearchFinds) {
    const Guide guide = RandomGuide(7, 600);
    GuideIndex index(kBrasilia);
    index.Update(guide);
    // Letters typed one by one, rubbed out, words swapped and added, the
    // clock moving on, and the filters changed.
    const std::vector<std::string> typed = {
        "",
        "c",
        "ca",
        "cam",
        "cami",
        "cam",
        "ca",
        "ca ",
        "ca a",
        "ca ab",
        "ca abc",
        "ca ab",
        "ab ca",
        "ab cd",
        "ab cde",
        "ab c",
        "ç",
        "ça",
        "çã",
        "ção",
        "cao n",
        "cao not",
        "cao noticias",
        "tele",
        "telej",
        "telejo",
        "tele jornal",
        "tele jornal dia",
        "tele jornal dia,",
        "x",
        "xx",
        "x",
        "x ",
        "x c",
        "c ",
        "c c",
        "c ca",
        "c dia",
        "ç ",
        "ell",
        "ella",
        "ελλ",
        "kin",
        "кино ",
        "",
    };
    // One search is reused across all filter combinations. It has to notice changes of channel,
    // day and clock, not only words that grow.
    GuideSearch narrowing;
    for (const auto& [channel, more] :
         {std::pair<std::optional<std::size_t>, std::vector<std::size_t>>{},
          std::pair<std::optional<std::size_t>, std::vector<std::size_t>>{2, {}},
          std::pair<std::optional<std::size_t>, std::vector<std::size_t>>{2, {0, 3}}}) {
        for (const std::optional<local_days> day :
             {std::optional<local_days>{}, std::optional<local_days>{Day(2026, 12, 14)}}) {
            // The clock is reset for each combination, so between combinations it moves backwards
            // as well.
            std::int64_t now = kMonday + 3600;
            for (const std::string& words : typed) {
                now += 600;
                const GuideQuery query{words, channel, day, At(now), more};
                GuideSearch fresh;
                const std::vector<std::uint32_t> expected =
                    Expected(guide, index.Indexed(), kBrasilia, query);
                EXPECT_EQ(fresh.Find(guide, index, query), expected) << words;
                EXPECT_EQ(narrowing.Find(guide, index, query), expected) << words;
            }
        }
    }
}

TEST(GuideIndexTest, SearchesAfreshWhenTheIndexGrows) {
    Guide guide;
    GuideIndex index(kBrasilia);
    GuideSearch search;
    const std::vector<std::string> typed = {"ca", "cam", "cami", "caminho"};
    for (unsigned part = 0; part < 4; ++part) {
        Guide more = RandomGuide(part + 1, 150, part);
        for (std::uint32_t at = 0; at < more.ProgrammeCount(); ++at) {
            const guide::Programme programme = more.ProgrammeAt(at);
            // Only stops the guide was given are copied. Implied ones are worked out again by the
            // merged guide.
            const bool given = programme.stopKind == guide::StopKind::Given;
            Add(guide,
                {more.Channels()[programme.channel].id, programme.start.time_since_epoch().count(),
                 given ? std::optional(programme.stop->time_since_epoch().count()) : std::nullopt,
                 std::string(programme.title), std::string(programme.subTitle),
                 std::string(programme.description)});
        }
        guide.Settle();
        index.Update(guide);
        // Each letter narrows the last answer, found before the index grew.
        const GuideQuery query{typed[part], {}, {}, At(kMonday)};
        const std::vector<std::uint32_t>& found = search.Find(guide, index, query);
        EXPECT_EQ(found, Expected(guide, index.Indexed(), kBrasilia, query)) << part;
        // An empty answer would pass the comparison trivially, so the random guide is required to
        // hold matches.
        EXPECT_FALSE(found.empty());
    }
}

}  // namespace
}  // namespace rolmena::testing
