/*
 * Tests for the listing engine: turning entry fields into fixed-width keys and display lines,
 * checking requests against a fixed time, adding entries after the next-year confirmation,
 * restoring from stored keys and lines, telling observers about changes, and deleting entries. The
 * keys are strings whose columns sort in date and time order, then by channel and programme. Each
 * display line is built only from its key, so the tests read a programme back from either string
 * at the same offset. The Listing keeps its keys, lines and read times side by side, and most
 * tests check that they stay in step after each change.
 */
#include "core/listing.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/sorted_text_list.h"
#include "core/win1252.h"
#include "platform/testing/fixed_clock.h"
#include "support/adding_entries.h"

namespace rolmena {

namespace {

namespace chr = std::chrono;
using namespace std::chrono_literals;
using win1252::FromUtf8Literal;

using Verdict = EntryVerdict::Kind;

// The programme columns 28..75 of a key (33..80 of a display line): the text,
// then spaces.
std::string Field(std::string_view programme) {
    // Pads with spaces up to 48 but never cuts, so callers pass texts of at most 48 characters.
    // For example, "Jornal" (6 characters) becomes those 6 followed by 42 spaces.
    std::string field(programme);
    field.resize(48, ' ');
    return field;
}

// The programme text of a key or a display line, without its trailing spaces.
std::string ProgrammeOfKey(std::string_view key) {
    // Key columns 28..75, counted from one, are offsets 27..74. An all-space field makes
    // find_last_not_of return npos, and npos + 1 wraps to 0, so an empty programme comes back as
    // "".
    const std::string_view field = key.substr(27, 48);
    return std::string(field.substr(0, field.find_last_not_of(' ') + 1));
}
std::string ProgrammeOfLine(std::string_view line) {
    // A line begins "Fev 16 Sex" (10 characters) where its key begins "02 16" (5 characters).
    // Dropping the first 5 characters lines its columns up with the key's.
    return ProgrammeOfKey(line.substr(5));
}

// Month 14 stands for next year's February, and a Special entry puts its whole line in capitals,
// including the month, weekday and tail. A Normal entry's line keeps the key's case.
TEST(ListingEntryText, KeyAndDisplayLineKeepTheirColumns) {
    const std::string forty = "Quarenta caracteres de programa, 1234567";
    ASSERT_EQ(forty.size(), 40u);
    struct Case {
        const char* label;
        int keyMonth;
        int day;
        int hour;
        int minute;
        int channel;
        std::string programme;
        chr::year_month_day date;
        EntryKind kind;
        std::string key;
        std::string line;
    };
    // A key: month, day, time, the channel right-aligned in columns 20..22, the
    // programme in 28..75, year, weekday, kind. A line: month name, day,
    // weekday, then the key from its sixth column on.
    const Case cases[] = {
        {"channel of two digits", 2, 16, 20, 30, 32, "Jornal", 2024y / 2 / 16, EntryKind::Normal,
         "02 16  -  20:30  -  32  -  " + Field("Jornal") + "24SexN",
         "Fev 16 Sex  -  20:30  -  32  -  " + Field("Jornal") + "24SexN"},
        {"channel 0, empty programme, midnight", 3, 5, 0, 0, 0, "", 2024y / 3 / 5,
         EntryKind::Normal, "03 05  -  00:00  -   0  -  " + std::string(48, ' ') + "24TerN",
         "Mar 05 Ter  -  00:00  -   0  -  " + std::string(48, ' ') + "24TerN"},
        {"channel of three digits, 40 characters, hour 24", 12, 31, 24, 55, 123, forty,
         2024y / 12 / 31, EntryKind::Normal,
         "12 31  -  24:55  - 123  -  " + forty + "        " + "24TerN",
         "Dez 31 Ter  -  24:55  - 123  -  " + forty + "        " + "24TerN"},
        {"41 characters are cut to 40", 4, 1, 9, 5, 7, forty + "X", 2024y / 4 / 1,
         EntryKind::Normal, "04 01  -  09:05  -   7  -  " + forty + "        " + "24SegN",
         "Abr 01 Seg  -  09:05  -   7  -  " + forty + "        " + "24SegN"},
        {"far longer text is cut to 40", 4, 1, 9, 5, 7, forty + forty, 2024y / 4 / 1,
         EntryKind::Normal, "04 01  -  09:05  -   7  -  " + forty + "        " + "24SegN",
         "Abr 01 Seg  -  09:05  -   7  -  " + forty + "        " + "24SegN"},
        {"next year's month", 14, 14, 20, 0, 5, "Filme", 2025y / 2 / 14, EntryKind::Normal,
         "14 14  -  20:00  -   5  -  " + Field("Filme") + "25SexN",
         "Fev 14 Sex  -  20:00  -   5  -  " + Field("Filme") + "25SexN"},
        {"special entry: the line in capitals", 2, 17, 21, 15, 32, FromUtf8Literal("ação"),
         2024y / 2 / 17, EntryKind::Special,
         "02 17  -  21:15  -  32  -  " + Field(FromUtf8Literal("ação")) + "24" +
             FromUtf8Literal("Sáb") + "E",
         "FEV 17 " + FromUtf8Literal("SÁB") + "  -  21:15  -  32  -  " +
             Field(FromUtf8Literal("AÇÃO")) + "24" + FromUtf8Literal("SÁB") + "E"},
        {"normal entry: the line keeps the case", 2, 17, 21, 15, 32, FromUtf8Literal("ação"),
         2024y / 2 / 17, EntryKind::Normal,
         "02 17  -  21:15  -  32  -  " + Field(FromUtf8Literal("ação")) + "24" +
             FromUtf8Literal("Sáb") + "N",
         "Fev 17 " + FromUtf8Literal("Sáb") + "  -  21:15  -  32  -  " +
             Field(FromUtf8Literal("ação")) + "24" + FromUtf8Literal("Sáb") + "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Checks that the expected strings have the layout's lengths, so a mistyped expectation
        // fails here and not as a confusing mismatch below.
        ASSERT_EQ(c.key.size(), kEntryKeyLength);
        ASSERT_EQ(c.line.size(), kDisplayLineLength);
        const std::string key = MakeEntryKey({.keyMonth = c.keyMonth,
                                              .day = c.day,
                                              .hour = c.hour,
                                              .minute = c.minute,
                                              .channel = c.channel,
                                              .programme = c.programme,
                                              .date = c.date,
                                              .kind = c.kind});
        EXPECT_EQ(key, c.key);
        // The line is derived from the key alone; no other field of the case is passed in.
        EXPECT_EQ(DisplayLineFromKey(key), c.line);
    }
}

TEST(ListingEntryText, AKeyShorterThanTheLayoutGivesTheColumnsItHas) {
    // Not a key the program makes; the line is built without reading past it.
    EXPECT_EQ(DisplayLineFromKey("14 16  -  08:00"), "Fev 16   -  08:00");
    // "03" holds only the month, so the line is the month name and its separator. No day or time
    // columns are invented.
    EXPECT_EQ(DisplayLineFromKey("03"), "Mar ");
    // No month, or a month field that names none: three spaces in its place.
    EXPECT_EQ(DisplayLineFromKey(""), "    ");
    // Months 00 and 25 fall outside the accepted range, while 14 (next year's February) still gets
    // a name. An unknown month keeps the width of a name, so the later columns stay where they
    // are.
    EXPECT_EQ(DisplayLineFromKey("00 01"), "    01 ");
    EXPECT_EQ(DisplayLineFromKey("25 01  -  08:00"), "    01   -  08:00");
}

// Every test here runs against a fixed "now" of Thursday 15 February 2024 at 18:17. A test changes
// now_ only when a case needs another time.
class ListingAdd : public ::testing::Test {
  protected:
    // The agenda's request for an entry, with a channel and programme that
    // the test does not care about.
    static EntryRequest Request(int month, int day, int hour, int minute, int channel = 32,
                                std::string programme = "Jornal",
                                EntryKind kind = EntryKind::Normal) {
        // Fields left unset in the request are those given by the defaults of Request's
        // parameters.
        return EntryRequest{.month = month,
                            .day = day,
                            .hour = hour,
                            .minute = minute,
                            .channel = channel,
                            .programme = std::move(programme),
                            .kind = kind};
    }

    // What the engine decides about the request now.
    Verdict Check(const EntryRequest& request) const { return Listing::Check(request, now_).kind; }
    // Checks the request, confirms a day before today as next year's, as a
    // user answering Yes does, and adds what was accepted.
    std::optional<std::size_t> Add(const EntryRequest& request) {
        // Returns the row the entry landed in, or nullopt when the engine refused it.
        return testing::AddAnsweringYes(listing_, request, now_);
    }

    // Reads the programmes in key order, trailing spaces removed.
    std::vector<std::string> KeyProgrammes() const {
        std::vector<std::string> programmes;
        for (const std::string& key : listing_.Keys().Items()) {
            programmes.push_back(ProgrammeOfKey(key));
        }
        return programmes;
    }
    // Reads the same programmes from the display lines, to compare against KeyProgrammes.
    std::vector<std::string> LineProgrammes() const {
        std::vector<std::string> programmes;
        for (const std::string& line : listing_.Lines()) {
            programmes.push_back(ProgrammeOfLine(line));
        }
        return programmes;
    }

    // At 18:17 the last five-minute mark, 18:15, has already gone.
    DateTime now_ = At(2024y / 2 / 15, 18, 17);
    Listing listing_;
};

TEST_F(ListingAdd, RefusesATimeThatHasPassedToday) {
    struct Case {
        const char* label;
        DateTime now;
        int month;
        int day;
        int hour;
        int minute;
        bool added;
    };
    const DateTime at1817 = At(2024y / 2 / 15, 18, 17);
    // A time equal to the current minute counts as passed: at 18:15 a request for 18:15 is
    // refused, yet at 18:14 it is accepted. Hour 24 at 23:59 is still ahead. Any later day, or the
    // same day of a later month, is accepted whatever its time.
    const Case cases[] = {
        {"the five-minute mark just passed", at1817, 2, 15, 18, 15, false},
        {"the next mark", at1817, 2, 15, 18, 20, true},
        {"earlier in the hour", at1817, 2, 15, 18, 10, false},
        {"an earlier hour, later minute", at1817, 2, 15, 17, 55, false},
        {"midnight today", at1817, 2, 15, 0, 0, false},
        {"a later hour, earlier minute", at1817, 2, 15, 19, 0, true},
        {"the current minute itself", At(2024y / 2 / 15, 18, 15), 2, 15, 18, 15, false},
        {"the mark after the current minute", At(2024y / 2 / 15, 18, 15), 2, 15, 18, 20, true},
        {"a minute before the mark", At(2024y / 2 / 15, 18, 14), 2, 15, 18, 15, true},
        {"hour 24 late at night", At(2024y / 2 / 15, 23, 59), 2, 15, 24, 0, true},
        {"tomorrow at an earlier hour", at1817, 2, 16, 8, 0, true},
        {"the same day of next month", at1817, 3, 15, 8, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an empty listing, so an accepted entry must land in row 0.
        now_ = c.now;
        listing_.Clear();
        const EntryRequest request = Request(c.month, c.day, c.hour, c.minute);
        if (c.added) {
            EXPECT_EQ(Check(request), Verdict::Accepted);
            EXPECT_EQ(Add(request), 0u);
            EXPECT_EQ(listing_.Size(), 1u);
        } else {
            // A refused request leaves nothing behind in the lines or the keys.
            EXPECT_EQ(Check(request), Verdict::PastTime);
            EXPECT_EQ(Add(request), std::nullopt);
            EXPECT_TRUE(listing_.Empty());
            EXPECT_TRUE(listing_.Keys().Empty());
        }
    }
}

TEST_F(ListingAdd, DayBeforeTodayIsNextYearsOnceTheUserConfirmsIt) {
    // 31 December is still ahead this year, so it goes straight in at row 0.
    ASSERT_EQ(Add(Request(12, 31, 23, 55, 1, "Fim do ano")), 0u);
    // 16 February sorts before 31 December, so it also takes row 0 and pushes the other down.
    ASSERT_EQ(Add(Request(2, 16, 8, 0, 1, "Amanha")), 0u);

    // Checking alone changes nothing, whatever it decides.
    const EntryRequest filme = Request(2, 14, 20, 0, 5, "Filme");
    // The 14th is before today, the 15th, so the engine asks before treating the request as next
    // year's.
    EXPECT_EQ(Check(filme), Verdict::NextYearToConfirm);
    EXPECT_EQ(listing_.Size(), 2u);

    // Confirming moves the month past December: February becomes 12 + 2 = 14, with the date in
    // 2025.
    const EntryVerdict confirmed = Listing::CheckAsNextYear(filme, now_);
    ASSERT_EQ(confirmed.kind, Verdict::Accepted);
    ASSERT_TRUE(confirmed.entry);
    EXPECT_EQ(confirmed.entry->KeyMonth(), 14);
    EXPECT_EQ(confirmed.entry->Date(), 2025y / 2 / 14);
    // 14 February 2025 is a Friday (this year's was a Wednesday); it comes
    // after 31 December.
    EXPECT_EQ(listing_.Add(*confirmed.entry), 2u);
    // Key month 14 sorts after 02 and 12, so next year's entry comes third. The year and weekday
    // columns change to "25Sex".
    EXPECT_EQ(listing_.Keys()[2], "14 14  -  20:00  -   5  -  " + Field("Filme") + "25SexN");
    EXPECT_EQ(listing_.Lines()[2], "Fev 14 Sex  -  20:00  -   5  -  " + Field("Filme") + "25SexN");
    EXPECT_EQ(ProgrammeOfLine(listing_.Lines()[1]), "Fim do ano");
}

TEST_F(ListingAdd, TwentyNinthOfFebruaryIsRefusedInAYearWithoutIt) {
    struct Case {
        const char* label;
        DateTime now;
        Verdict first;                  // what Check decides
        std::optional<Verdict> second;  // and CheckAsNextYear, once confirmed
        std::string key;                // empty when refused
    };
    // In 2100 the 29th is still ahead in January, so the engine asks nothing and refuses at once,
    // because 2100 is not a leap year. From 10 March, the 29th of this year has passed, so the
    // engine asks first and refuses only once next year is checked. In 2023, the confirmed year is
    // 2024, which gives key month 14 and a Thursday.
    const Case cases[] = {
        {"next year is 2026", At(2025y / 3 / 10, 9, 0), Verdict::NextYearToConfirm,
         Verdict::NoSuchDate, ""},
        {"next year is 2025", At(2024y / 3 / 10, 9, 0), Verdict::NextYearToConfirm,
         Verdict::NoSuchDate, ""},
        {"2100 is divisible by 4 but has no 29 February", At(2100y / 1 / 10, 9, 0),
         Verdict::NoSuchDate, std::nullopt, ""},
        {"this year has it", At(2024y / 1 / 10, 9, 0), Verdict::Accepted, std::nullopt,
         "02 29  -  20:00  -  32  -  " + Field("Jornal") + "24QuiN"},
        {"next year has it", At(2023y / 3 / 10, 9, 0), Verdict::NextYearToConfirm,
         Verdict::Accepted, "14 29  -  20:00  -  32  -  " + Field("Jornal") + "24QuiN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        now_ = c.now;
        listing_.Clear();
        const EntryRequest request = Request(2, 29, 20, 0);
        EXPECT_EQ(Check(request), c.first);
        if (c.second) {
            // Only cases that ask for confirmation go on to the next-year check.
            EXPECT_EQ(Listing::CheckAsNextYear(request, now_).kind, *c.second);
        }
        // Add answers Yes, so a refusal here means the date itself is impossible, not that a
        // question went unanswered.
        const std::optional<std::size_t> row = Add(request);
        if (c.key.empty()) {
            EXPECT_EQ(row, std::nullopt);
            EXPECT_TRUE(listing_.Empty());
            EXPECT_TRUE(listing_.Keys().Empty());
        } else {
            EXPECT_EQ(row, 0u);
            ASSERT_EQ(listing_.Size(), 1u);
            EXPECT_EQ(listing_.Keys()[0], c.key);
        }
    }
}

TEST_F(ListingAdd, ListsEntriesChronologicallyThenByChannelThenByProgramme) {
    // Added out of order; next year's entries are confirmed.
    const EntryRequest requests[] = {
        Request(2, 16, 8, 0, 32, "beta"),
        Request(2, 14, 10, 0, 32, "Daqui a um ano"),  // next year
        Request(2, 16, 8, 0, 32, "Alfa"),
        Request(2, 16, 8, 5, 1, "Depois"),
        Request(2, 16, 8, 0, 123, "Canal cento"),
        Request(12, 31, 23, 55, 0, "Fim do ano"),
        Request(2, 16, 24, 0, 0, "Meia-noite"),
        Request(1, 1, 0, 0, 0, "Ano novo"),  // next year
        Request(2, 16, 8, 0, 5, "Canal cinco"),
        Request(2, 17, 0, 0, 0, "Depois da meia-noite"),
        Request(2, 16, 8, 0, 32, "Cinema", EntryKind::Special),
        Request(2, 15, 20, 0, 32, "Hoje"),
    };
    for (const EntryRequest& request : requests) {
        // Each request is accepted, and those before today are confirmed as next year's.
        ASSERT_TRUE(Add(request)) << request.programme;
        // Every add rewrites the display lines in the order of the keys.
        ASSERT_EQ(LineProgrammes().size(), KeyProgrammes().size());
        for (std::size_t i = 0; i < listing_.Size(); ++i) {
            // The Special entry's line is in capitals while its key is not, so the comparison uses
            // win1252::Compare, which must find the two equal.
            ASSERT_EQ(win1252::Compare(LineProgrammes()[i], KeyProgrammes()[i]), 0)
                << "after adding " << request.programme << ", entry " << i;
        }
    }
    // Within the same minute, channel decides before programme, and channel 5 sorts before 32 and
    // 32 before 123. A Special entry sorts by its text like any other.
    const std::vector<std::string> expected = {
        "Hoje",         // 15 February 20:00
        "Canal cinco",  // 16 February 08:00: channel 5,
        "Alfa",         // then channel 32, the programme ignoring case,
        "beta",
        "Cinema",
        "Canal cento",           // then channel 123
        "Depois",                // 08:05
        "Meia-noite",            // 24:00
        "Depois da meia-noite",  // 17 February 00:00
        "Fim do ano",            // 31 December
        "Ano novo",              // next year's 1 January
        "Daqui a um ano",        // next year's 14 February
    };
    EXPECT_EQ(KeyProgrammes(), expected);
    std::vector<std::string> expectedLines = expected;
    // Only the Special entry, "Cinema", is written in capitals in its line.
    expectedLines[4] = "CINEMA";
    EXPECT_EQ(LineProgrammes(), expectedLines);
    EXPECT_EQ(listing_.Lines()[4].substr(0, 10), "FEV 16 SEX");
    // Next year's 1 January takes key month 12 + 1 = 13, so it sorts after every date this year.
    EXPECT_EQ(listing_.Keys()[10].substr(0, 5), "13 01");
}

// The listing file cannot keep a double quote: the entry would come back cut
// at the next opening. The engine refuses it before any question is asked.
TEST_F(ListingAdd, AProgrammeWithADoubleQuoteIsRefused) {
    // The listing holds one entry before the refused requests, so the checks below can show it was
    // left untouched.
    ASSERT_EQ(Add(Request(2, 16, 8, 0)), 0u);
    for (const EntryRequest& request :
         {Request(2, 16, 9, 0, 32, "O \"Jornal\""), Request(2, 14, 9, 0, 32, "\"")}) {
        // The second request falls before today and would otherwise ask for confirmation. The text
        // is refused first, under both checks.
        EXPECT_EQ(Check(request), Verdict::TextCannotBeKept);
        EXPECT_EQ(Listing::CheckAsNextYear(request, now_).kind, Verdict::TextCannotBeKept);
    }
    EXPECT_EQ(KeyProgrammes(), std::vector<std::string>{"Jornal"});
    EXPECT_EQ(LineProgrammes(), std::vector<std::string>{"Jornal"});
}

// Duplicates are kept, not merged.
TEST_F(ListingAdd, KeepsTwoIdenticalEntries) {
    ASSERT_EQ(Add(Request(2, 16, 8, 0)), 0u);
    // Equal to the first, the second goes after it.
    ASSERT_EQ(Add(Request(2, 16, 8, 0)), 1u);

    const std::string key = "02 16  -  08:00  -  32  -  " + Field("Jornal") + "24SexN";
    const std::string line = "Fev 16 Sex  -  08:00  -  32  -  " + Field("Jornal") + "24SexN";
    EXPECT_EQ(listing_.Keys().Items(), (std::vector<std::string>{key, key}));
    EXPECT_EQ(listing_.Lines(), (std::vector<std::string>{line, line}));
}

TEST(ListingRestore, PutsEachLineWithItsKeyInKeyOrder) {
    // The late entry is Special, so its line is in capitals. twinKey differs from earlyKey only in
    // the case of its programme.
    const std::string earlyKey = "02 16  -  08:00  -  32  -  " + Field("Cedo") + "24SexN";
    const std::string earlyLine = "Fev 16 Sex  -  08:00  -  32  -  " + Field("Cedo") + "24SexN";
    const std::string lateKey = "02 16  -  22:00  -  32  -  " + Field("Tarde") + "24SexE";
    const std::string lateLine = "FEV 16 SEX  -  22:00  -  32  -  " + Field("TARDE") + "24SEXE";
    const std::string twinKey = "02 16  -  08:00  -  32  -  " + Field("CEDO") + "24SexN";
    const std::string twinLine = "Fev 16 Sex  -  08:00  -  32  -  " + Field("CEDO") + "24SexN";

    // Restored in an order that is not the keys' own; keys equal but for
    // their letter case keep the order they came in.
    Listing listing;
    // The lines are given in the same order as their keys. Restore must move each line together
    // with its key.
    listing.Restore(
        {.keys = {lateKey, twinKey, earlyKey}, .lines = {lateLine, twinLine, earlyLine}});
    // The twin came before the early key in the input, and equal-but-for-case keys keep their
    // input order, so the twin is first.
    EXPECT_EQ(listing.Lines(), (std::vector<std::string>{twinLine, earlyLine, lateLine}));
    EXPECT_EQ(listing.Keys().Items(), (std::vector<std::string>{twinKey, earlyKey, lateKey}));

    // Rewriting every line from its key changes nothing.
    listing.RebuildDisplay();
    EXPECT_EQ(listing.Lines(), (std::vector<std::string>{twinLine, earlyLine, lateLine}));

    // Restoring again replaces what was there.
    listing.Restore({.keys = {earlyKey}, .lines = {earlyLine}});
    EXPECT_EQ(listing.Lines(), std::vector<std::string>{earlyLine});
    EXPECT_EQ(listing.Keys().Items(), std::vector<std::string>{earlyKey});
}

// Restoring many keys in any order gives the order of inserting them one by
// one: by date and time, then by text (accents and letter case deciding only
// between otherwise equal texts), equal texts in the order they came, each
// line with its key. Many keys share their minute, the times reach every
// column of "MMDDhhmm", and some keys hold no date that can be read as digits.
TEST(ListingRestore, AnyOrderGivesTheOrderOfInsertingOneByOne) {
    // These names differ only in case or accents, or are very short or empty. That way many keys
    // are equal up to the programme, and the tie-breaking gets exercised.
    const std::vector<std::string> programmes = {
        "Jornal", "JORNAL", "jornal", FromUtf8Literal("Notícias"), FromUtf8Literal("NOTICIAS"),
        "A",      ""};
    // A fixed seed makes every run build the same keys.
    std::mt19937 random(7);
    // Returns a value from 0 to below - 1.
    const auto pick = [&random](int below) { return int(random() % unsigned(below)); };
    // Each field takes only its extreme values: months 1..24, days 1, 15 or 29, hours 0 or 24, and
    // minutes 0 or 55. These reach every digit column of "MMDDhhmm" and make many keys share a
    // minute. The date is fixed, so the year and weekday tail carry no order.
    const auto keysOf = [&](bool unreadable) {
        std::vector<std::string> keys;
        for (int i = 0; i < 2000; ++i) {
            std::string key =
                MakeEntryKey({.keyMonth = 1 + pick(24),
                              .day = 1 + pick(3) * 14,
                              .hour = pick(2) * 24,
                              .minute = pick(2) * 55,
                              .channel = pick(3),
                              .programme = programmes[std::size_t(pick(7))],
                              .date = 2024y / 2 / 16,
                              .kind = pick(2) ? EntryKind::Special : EntryKind::Normal});
            // About one key in ten gets one of its first 16 characters overwritten with a letter,
            // dash, space or colon. Its date or time can then no longer be read as digits.
            if (unreadable && pick(10) == 0) {
                key[std::size_t(pick(16))] = "x- :"[pick(4)];
            }
            keys.push_back(std::move(key));
        }
        return keys;
    };
    struct Case {
        const char* name;
        bool unreadable;
        bool sorted;
    };
    for (const Case& order : {Case{"shuffled", false, false}, Case{"some unreadable", true, false},
                              Case{"already sorted", true, true}}) {
        SCOPED_TRACE(order.name);
        std::vector<std::string> keys = keysOf(order.unreadable);
        SortedTextList oneByOne;
        std::vector<std::string> expectedLines;
        // The expected order comes from inserting each key into a SortedTextList in input order.
        // Insert returns the row it chose, and the matching line goes into that row.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::size_t row = oneByOne.Insert(keys[i]);
            expectedLines.insert(expectedLines.begin() + std::ptrdiff_t(row),
                                 DisplayLineFromKey(keys[i]) + std::to_string(i));
        }
        std::vector<std::string> lines;
        if (order.sorted) {
            // This case hands Restore keys and lines that are already in their final order.
            keys = oneByOne.Items();
            lines = expectedLines;
        } else {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                lines.push_back(DisplayLineFromKey(keys[i]) + std::to_string(i));
            }
        }

        Listing listing;
        listing.Restore({.keys = keys, .lines = lines});
        EXPECT_EQ(listing.Keys().Items(), oneByOne.Items());
        EXPECT_EQ(listing.Lines(), expectedLines);
        // The numbers read from each key stay beside it.
        ASSERT_EQ(listing.Times().size(), listing.Keys().Size());
        for (std::size_t i = 0; i < listing.Times().size(); ++i) {
            ASSERT_TRUE(listing.Times()[i] == ReadKeyTime(listing.Keys()[i])) << "row " << i;
        }
    }
}

TEST(ListingRestore, KeysWithoutTheirLinesAreRefusedAndChangeNothing) {
    const std::string key = "02 16  -  08:00  -  32  -  " + Field("Cedo") + "24SexN";
    const std::string line = "Fev 16 Sex  -  08:00  -  32  -  " + Field("Cedo") + "24SexN";
    Listing listing;
    listing.Restore({.keys = {key}, .lines = {line}});
    // Restore refuses two keys with one line and keeps the listing it had.
    EXPECT_THROW(listing.Restore({.keys = {key, key}, .lines = {line}}), std::invalid_argument);
    // RestoreLines likewise refuses two lines with one key month.
    EXPECT_THROW(listing.RestoreLines({.lines = {line, line}, .keyMonths = {2}}),
                 std::invalid_argument);
    // Key months outside 1..24 are refused, as is a negative one.
    for (const std::int8_t keyMonth : {0, 25, -1}) {
        EXPECT_THROW(listing.RestoreLines({.lines = {line}, .keyMonths = {keyMonth}}),
                     std::invalid_argument);
    }
    // After every refusal, the one entry restored first is still in place.
    EXPECT_EQ(listing.Lines(), std::vector<std::string>{line});
    EXPECT_EQ(listing.Keys().Items(), std::vector<std::string>{key});
}

// What a view is told: one row for each add or delete, a reset for a restore,
// and every line only when the first add after a restore finds lines that a
// hand edit left in another form.
TEST(ListingObserver, HearsOneRowPerChange) {
    // Records each callback as a token: "+" for insert, "-" for remove, and a trailing "." for the
    // call that comes after the change.
    struct Recorder : ListingObserver {
        std::vector<std::string> heard;
        void BeforeInsert(std::size_t row) override { heard.push_back("+" + std::to_string(row)); }
        void AfterInsert(std::size_t row) override {
            heard.push_back("+" + std::to_string(row) + ".");
        }
        void BeforeRemove(std::size_t row) override { heard.push_back("-" + std::to_string(row)); }
        void AfterRemove(std::size_t row) override {
            heard.push_back("-" + std::to_string(row) + ".");
        }
        void LinesRewritten() override { heard.push_back("lines"); }
        void BeforeReset() override { heard.push_back("reset"); }
        void AfterReset() override { heard.push_back("reset."); }
    };
    const std::string key = "02 16  -  08:00  -  32  -  " + Field("Cedo") + "24SexN";
    const std::string line = "Fev 16 Sex  -  08:00  -  32  -  " + Field("Cedo") + "24SexN";
    // Differs from the generated line only in "fev", lowercase, as a hand edit could leave it.
    const std::string handEdited = "fev 16 Sex  -  08:00  -  32  -  " + Field("Cedo") + "24SexN";
    const DateTime now = At(2024y / 2 / 15, 18, 17);

    for (const std::string& restored : {line, handEdited}) {
        SCOPED_TRACE(restored);
        Listing listing;
        Recorder recorder;
        listing.AddObserver(&recorder);
        listing.Restore({.keys = {key}, .lines = {restored}});
        // 17 February sorts after the restored 16 February entry, so it lands at row 1.
        ASSERT_EQ(
            testing::AddAnsweringYes(listing, {.month = 2, .day = 17, .programme = "Um"}, now), 1u);
        // This entry sorts before the restored one, so it lands at row 0. After it, the rows are
        // Dois, Cedo, Um, and Delete(1) below removes Cedo.
        ASSERT_EQ(
            testing::AddAnsweringYes(listing, {.month = 2, .day = 16, .programme = "Dois"}, now),
            0u);
        ASSERT_TRUE(listing.Delete(1));
        listing.Clear();

        // Restore and Clear are each heard as a reset pair, not as rows.
        std::vector<std::string> expected = {"reset", "reset."};
        if (restored == handEdited) {
            // Lines are rewritten only when the first add after a restore finds a line in another
            // form. That is heard before that add's own insert.
            expected.push_back("lines");  // "fev" becomes "Fev"
        }
        for (const char* change : {"+1", "+1.", "+0", "+0.", "-1", "-1.", "reset", "reset."}) {
            expected.push_back(change);
        }
        EXPECT_EQ(recorder.heard, expected);
    }
}

TEST(ListingDelete, RemovesTheEntryFromBothListsOnlyWhenTheIndexNamesOne) {
    struct Case {
        std::size_t index;
        bool deleted;
        std::vector<std::string> remaining;
    };
    // Index 3 equals the number of entries, so it is the first one out of range. The largest
    // size_t value must not wrap around to a valid row.
    const Case cases[] = {
        {0, true, {"Dois", "Tres"}},
        {1, true, {"Um", "Tres"}},
        {2, true, {"Um", "Dois"}},
        {3, false, {"Um", "Dois", "Tres"}},  // the number of entries
        {4, false, {"Um", "Dois", "Tres"}},
        {std::numeric_limits<std::size_t>::max(), false, {"Um", "Dois", "Tres"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "index " << c.index);
        Listing listing;
        const DateTime now = At(2024y / 2 / 15, 18, 17);
        // Added out of order; the days 1, 2 and 3 put them in the rows Um, Dois, Tres.
        testing::AddAnsweringYes(listing, {.month = 3, .day = 3, .programme = "Tres"}, now);
        testing::AddAnsweringYes(listing, {.month = 3, .day = 1, .programme = "Um"}, now);
        testing::AddAnsweringYes(listing, {.month = 3, .day = 2, .programme = "Dois"}, now);
        ASSERT_EQ(listing.Size(), 3u);

        // A refused delete must leave both the keys and the lines as they were.
        EXPECT_EQ(listing.Delete(c.index), c.deleted);

        std::vector<std::string> keyProgrammes;
        for (const std::string& key : listing.Keys().Items()) {
            keyProgrammes.push_back(ProgrammeOfKey(key));
        }
        std::vector<std::string> lineProgrammes;
        for (const std::string& line : listing.Lines()) {
            lineProgrammes.push_back(ProgrammeOfLine(line));
        }
        EXPECT_EQ(keyProgrammes, c.remaining);
        EXPECT_EQ(lineProgrammes, c.remaining);
    }

    Listing empty;
    // Deleting from an empty listing is refused, and the listing stays empty.
    EXPECT_FALSE(empty.Delete(0));
    EXPECT_TRUE(empty.Empty());
}

}  // namespace
}  // namespace rolmena
