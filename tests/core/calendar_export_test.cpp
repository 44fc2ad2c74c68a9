/*
 * Tests how listing entries become calendar events. They read an entry's moment and channel back
 * from its key, name its channel from the catalogue, and check that the uids from CalendarEvents
 * stay the same from one export to the next and differ across duplicates and people. Key and
 * Minute build the inputs and expected values, and the fixture adds entries at 21:00 answering yes
 * when a date falls in the next year.
 */
#include "core/calendar_export.h"

#include <gtest/gtest.h>

#include <set>

#include "core/channels.h"
#include "core/listed_entry.h"
#include "core/listing_file.h"
#include "core/win1252.h"
#include "platform/testing/fixed_clock.h"
#include "support/adding_entries.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// A key as the listing builds it, from its columns.
std::string Key(int keyMonth, int day, int hour, int minute, int channel,
                std::string_view programme, std::chrono::year_month_day date,
                EntryKind kind = EntryKind::Normal) {
    // The date supplies the year; keyMonth is passed through unchanged, and the "next year" case
    // below writes February of the next year as 14.
    return MakeEntryKey({.keyMonth = keyMonth,
                         .day = day,
                         .hour = hour,
                         .minute = minute,
                         .channel = channel,
                         .programme = programme,
                         .date = date,
                         .kind = kind});
}

// Turns a DateTime into the LocalMinute type of ListedEntry::start, so the expected and read
// starts compare directly.
LocalMinute Minute(std::chrono::year_month_day date, int hour, int minute) {
    return ToLocalMinute(At(date, hour, minute));
}

TEST(ListedEntryTest, AKeyGivesItsMomentChannelAndProgramme) {
    const DateTime now = At(2026y / 12 / 13, 14, 7);
    // A null start means ReadListedEntry must reject the key; the channel is then not checked.
    const struct {
        const char* what;
        std::string key;
        DateTime now;
        std::optional<LocalMinute> start;
        int channel;
    } cases[] = {
        {"this year", Key(12, 20, 18, 15, 32, "Jornal", 2026y / 12 / 20), now,
         Minute(2026y / 12 / 20, 18, 15), 32},
        {"next year", Key(14, 14, 9, 0, 0, "Consulta", 2027y / 2 / 14), now,
         Minute(2027y / 2 / 14, 9, 0), 0},
        {"hour 24 is the next day's midnight", Key(12, 31, 24, 5, 123, "Fogos", 2026y / 12 / 31),
         now, Minute(2027y / 1 / 1, 0, 5), 123},
        // The listing stayed open across New Year: the key's year digits,
        // not its month, say which year.
        {"last year's entry read on New Year's day", Key(12, 31, 23, 0, 3, "Ano", 2026y / 12 / 31),
         At(2027y / 1 / 1, 0, 30), Minute(2026y / 12 / 31, 23, 0), 3},
        {"a day the month does not have", Key(2, 30, 10, 0, 3, "Nada", 2027y / 2 / 28), now,
         std::nullopt, 0},
    };
    // Each key is read together with the display line derived from it, at that case's own now.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ListedEntry> entry =
            ReadListedEntry(c.key, DisplayLineFromKey(c.key), c.now);
        // Presence must match before the fields are compared, so a wrongly read entry fails here
        // and not on a dereference.
        ASSERT_EQ(entry.has_value(), c.start.has_value());
        if (entry) {
            EXPECT_EQ(entry->start, *c.start);
            EXPECT_EQ(entry->channel, c.channel);
        }
    }
}

// Channel 0 is named "Compromissos", and a number missing from the catalogue falls back to the
// bare "Canal N".
TEST(ListedEntryTest, TheChannelIsNamedFromTheCatalogue) {
    const SortedTextList channels(DefaultChannelList());
    EXPECT_EQ(ChannelCaption(0, channels), "Compromissos");
    EXPECT_EQ(ChannelCaption(32, channels), "Canal 32 - DCY - Discovery");
    EXPECT_EQ(ChannelCaption(39, channels), "Canal 39 - Câmara dos Deputados");
    EXPECT_EQ(ChannelCaption(4, channels), "Canal 4");
}

class CalendarEventsTest : public ::testing::Test {
  protected:
    // Every entry is at 21:00; AddAnsweringYes accepts the question asked when a date before now
    // is placed in the next year.
    void Add(Listing& listing, const DateTime& now, int month, int day, int channel,
             const char* programme, EntryKind kind = EntryKind::Normal) {
        ASSERT_TRUE(testing::AddAnsweringYes(listing,
                                             {.month = month,
                                              .day = day,
                                              .hour = 21,
                                              .minute = 0,
                                              .channel = channel,
                                              .programme = win1252::FromUtf8Literal(programme),
                                              .kind = kind},
                                             now));
    }
    // Keeps the uids in event order, so whole exports can be compared with one equality.
    static std::vector<std::string> Uids(const std::vector<CalendarEvent>& events) {
        std::vector<std::string> uids;
        for (const CalendarEvent& event : events) {
            uids.push_back(event.uid);
        }
        return uids;
    }

    // The default catalogue, shared by every test of the fixture.
    SortedTextList channels_{DefaultChannelList()};
};

// Exported in December, with a special entry for January of the next year,
// then exported again in January from the listing file as it was saved: the
// same entries get the same identifiers, so a calendar updates them.
TEST_F(CalendarEventsTest, AnEntryKeepsItsIdentifierFromOneExportToTheNext) {
    const DateTime december = At(2026y / 12 / 20, 10, 0);
    Listing listing;
    // 24 December is still ahead on the 20th, so it stays in 2026, while 5 January is before now
    // and goes to 2027 as a special entry.
    Add(listing, december, 12, 24, 13, "Missa do Galo");
    Add(listing, december, 1, 5, 32, "Documentário", EntryKind::Special);
    const std::vector<CalendarEvent> before = CalendarEvents("Ana", listing, channels_, december);
    ASSERT_EQ(before.size(), 2u);

    const TempDir temp;
    SaveListing(temp.Path() / "Ana.pgl", listing);
    // Reloaded on 2 January 2027, Christmas has passed and only the January entry remains as an
    // event.
    const DateTime january = At(2027y / 1 / 2, 9, 0);
    Listing reopened;
    ASSERT_TRUE(LoadListing(temp.Path() / "Ana.pgl", january, reopened));
    const std::vector<CalendarEvent> after = CalendarEvents("Ana", reopened, channels_, january);

    // Christmas has gone by; the January entry is the same event.
    ASSERT_EQ(after.size(), 1u);
    // The uid matches the second event of the December export, which is the January entry.
    EXPECT_EQ(after[0].uid, before[1].uid);
    EXPECT_EQ(after[0].start, before[1].start);
    // A special entry's summary is in capitals.
    EXPECT_EQ(after[0].summary, "DOCUMENTÁRIO");
    EXPECT_EQ(after[0].summary, before[1].summary);
    EXPECT_TRUE(after[0].special);
}

// Two identical entries are two events; the same entry of another person is
// another event.
TEST_F(CalendarEventsTest, IdentifiersAreUniqueWithinAndAcrossPeople) {
    const DateTime now = At(2026y / 12 / 13, 10, 0);
    Listing listing;
    // Two identical entries, a special one with the same text in capitals and one on channel 32
    // must still give four different uids.
    Add(listing, now, 12, 20, 13, "Novela");
    Add(listing, now, 12, 20, 13, "Novela");
    Add(listing, now, 12, 20, 13, "NOVELA", EntryKind::Special);
    Add(listing, now, 12, 20, 32, "Novela");
    const std::vector<std::string> ana = Uids(CalendarEvents("Ana", listing, channels_, now));
    const std::vector<std::string> bia = Uids(CalendarEvents("Bia", listing, channels_, now));

    ASSERT_EQ(ana.size(), 4u);
    EXPECT_EQ(std::set<std::string>(ana.begin(), ana.end()).size(), 4u);
    for (const std::string& uid : ana) {
        // Each uid starts with the start as 20261220T2100 and a hyphen and ends with @rolmena.
        EXPECT_TRUE(uid.starts_with("20261220T2100-")) << uid;
        EXPECT_TRUE(uid.ends_with("@rolmena")) << uid;
        // No uid is shared with the same listing exported for another person.
        EXPECT_EQ(std::find(bia.begin(), bia.end(), uid), bia.end()) << uid;
    }
    // Exported again, nothing changes.
    EXPECT_EQ(Uids(CalendarEvents("Ana", listing, channels_, now)), ana);
}

}  // namespace
}  // namespace rolmena
