// The listing as an iCalendar file, read back by libical as a calendar
// program would import it.

#include <gtest/gtest.h>

#include "calendar/ical_reading.h"
#include "core/calendar_export.h"
#include "core/channels.h"
#include "core/file_error.h"
#include "core/listing.h"
#include "core/reminder_schedule.h"
#include "core/win1252.h"
#include "ical/ics_writer.h"
#include "ical/listing_export.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace rolmena::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kZone = "Europe/Lisbon";

// Saturday 20 March 2027, a week before Lisbon moves its clocks an hour on
// (28 March, 01:00 UTC) and seven months before it moves them back (31
// October, 01:00 UTC).
const DateTime kNow = At(2027y / 3 / 20, 10, 7);

SortedTextList DefaultChannels() {
    return SortedTextList(DefaultChannelList());
}

struct Expected {
    int month, day, hour, minute, channel;
    const char* programme;  // UTF-8
    bool special;
    bool nextYear;
    const char* summary;
    const char* description;
    int utcYear;
    unsigned utcMonth, utcDay;
    int utcHour, utcMinute;
};

// One entry of each kind, in the order the listing keeps them.
const Expected kEntries[] = {
    // Before the change: Lisbon is on UTC.
    {3, 27, 20, 0, 32, "Jornal", false, false, "Jornal", "Canal 32 - DCY - Discovery", 2027, 3, 27,
     20, 0},
    // The night of the change, before it and after it.
    {3, 28, 0, 30, 13, "Madrugada", false, false, "Madrugada", "Canal 13 - Rede Globo", 2027, 3, 28,
     0, 30},
    {3, 28, 20, 0, 0, "Consulta médica", true, false, "CONSULTA MÉDICA", "Compromissos", 2027, 3,
     28, 19, 0},
    // Commas, semicolons and a backslash, escaped in the file and read back
    // as typed; a channel the catalogue does not have.
    {4, 2, 9, 15, 4, "Filmes, séries; e mais\\", false, false, "Filmes, séries; e mais\\",
     "Canal 4", 2027, 4, 2, 8, 15},
    // Forty accented letters, eighty bytes in UTF-8: the line is folded
    // without cutting a character in two.
    {5, 1, 18, 0, 39, "ÀÁÂÃÇÉÊÍÓÔÕÚàáâãçéêíóôõúÀÁÂÃÇÉÊÍÓÔÕÚàáâã", false, false,
     "ÀÁÂÃÇÉÊÍÓÔÕÚàáâãçéêíóôõúÀÁÂÃÇÉÊÍÓÔÕÚàáâã", "Canal 39 - Câmara dos Deputados", 2027, 5, 1, 17,
     0},
    // Hour 24 is the next day's midnight, still in summer time.
    {10, 30, 24, 30, 52, "Fim de noite", false, false, "Fim de noite",
     "Canal 52 - TLN - Telenotícias", 2027, 10, 30, 23, 30},
    // After the change back.
    {10, 31, 12, 0, 23, "", false, false, "Canal 23 - ESPN -  Internacional",
     "Canal 23 - ESPN -  Internacional", 2027, 10, 31, 12, 0},
    // A day before today is next year's: 14 February 2028.
    {2, 14, 21, 0, 49, "Namorados", true, true, "NAMORADOS", "Canal 49 - HBO", 2028, 2, 14, 21, 0},
};

class IcsExportTest : public ::testing::Test {
  protected:
    void AddEntries() {
        for (const Expected& entry : kEntries) {
            if (entry.nextYear) {
                dialogs_.QueueAnswer(Answer::Yes);
            }
            ASSERT_EQ(listing_.Add({.month = entry.month,
                                    .day = entry.day,
                                    .hour = entry.hour,
                                    .minute = entry.minute,
                                    .channel = entry.channel,
                                    .programme = win1252::FromUtf8Literal(entry.programme),
                                    .kind = entry.special ? EntryKind::Special : EntryKind::Normal},
                                   kNow, dialogs_),
                      AddResult::Added)
                << entry.programme;
        }
    }

    std::string Export(const std::string& zone = kZone) {
        return WriteICalendar(CalendarEvents("Z\xE9", listing_, channels_, kNow),
                              {.timeZone = zone, .stamp = kNow, .name = CalendarName("Z\xE9")});
    }

    ScriptedDialogs dialogs_;
    Listing listing_;
    SortedTextList channels_ = DefaultChannels();
};

TEST_F(IcsExportTest, EveryEntryComesBackAsItsEvent) {
    AddEntries();
    const ReadCalendar calendar = ReadICalendar(Export());

    EXPECT_TRUE(calendar.problems.empty()) << ::testing::PrintToString(calendar.problems);
    EXPECT_EQ(calendar.zoneIds, std::vector<std::string>{kZone});
    EXPECT_EQ(calendar.name, "Rolmena - Zé");
    // Events come in the listing's order, which is the table's.
    ASSERT_EQ(calendar.events.size(), std::size(kEntries));
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        const Expected& expected = kEntries[i];
        const ReadEvent& event = calendar.events[i];
        SCOPED_TRACE(expected.programme);
        EXPECT_EQ(event.summary, expected.summary);
        EXPECT_EQ(event.description, expected.description);
        EXPECT_EQ(event.tzid, kZone);
        EXPECT_EQ(event.utcSeconds, UtcSeconds(expected.utcYear, expected.utcMonth, expected.utcDay,
                                               expected.utcHour, expected.utcMinute));
        EXPECT_FALSE(event.hasEnd);
        EXPECT_TRUE(event.hasStamp);
        ASSERT_EQ(event.alarms.size(), 1u);
        EXPECT_EQ(event.alarms[0].action, "DISPLAY");
        EXPECT_EQ(event.alarms[0].triggerSeconds, -600);
        EXPECT_TRUE(event.alarms[0].fromStart);
        EXPECT_EQ(event.alarms[0].description, expected.summary);
        if (expected.special) {
            EXPECT_EQ(event.priority, 1);
            EXPECT_EQ(event.categories, std::vector<std::string>{"Especial"});
        } else {
            EXPECT_EQ(event.priority, 0);
            EXPECT_TRUE(event.categories.empty());
        }
        EXPECT_FALSE(event.uid.empty());
    }
    // Hour 24 is written as the next day's 00:30.
    const auto midnight =
        std::find_if(calendar.events.begin(), calendar.events.end(),
                     [](const ReadEvent& e) { return e.summary == "Fim de noite"; });
    ASSERT_NE(midnight, calendar.events.end());
    EXPECT_EQ(midnight->wallClock, At(2027y / 10 / 31, 0, 30));
}

TEST_F(IcsExportTest, TheTextsAreEscapedAsTheFormatRequires) {
    AddEntries();
    const std::string file = Export();
    EXPECT_NE(file.find("SUMMARY:Filmes\\, séries\\; e mais\\\\\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("Filmes, "), std::string::npos);
    // A folded line goes on after CR LF and a space.
    EXPECT_NE(file.find("\r\n "), std::string::npos) << file;
}

// A zone that has no summer time needs no definition of its own when it is
// UTC; a zone the system does not know gives times that every calendar shows
// at the same wall-clock time.
TEST_F(IcsExportTest, UtcAndUnknownZones) {
    AddEntries();
    const ReadCalendar utc = ReadICalendar(Export("UTC"));
    EXPECT_TRUE(utc.problems.empty()) << ::testing::PrintToString(utc.problems);
    EXPECT_TRUE(utc.zoneIds.empty());
    ASSERT_EQ(utc.events.size(), std::size(kEntries));
    EXPECT_TRUE(utc.events[2].utc);
    EXPECT_EQ(utc.events[2].utcSeconds, UtcSeconds(2027, 3, 28, 20, 0));

    const ReadCalendar floating = ReadICalendar(Export("Nowhere/Atlantis"));
    EXPECT_TRUE(floating.problems.empty()) << ::testing::PrintToString(floating.problems);
    EXPECT_TRUE(floating.zoneIds.empty());
    ASSERT_EQ(floating.events.size(), std::size(kEntries));
    EXPECT_FALSE(floating.events[2].utc);
    EXPECT_TRUE(floating.events[2].tzid.empty());
    EXPECT_EQ(floating.events[2].wallClock, At(2027y / 3 / 28, 20, 0));
}

// 01:30 does not exist on Lisbon's spring night and comes twice on its autumn
// night; calendars read such times differently (libical: 00:30 UTC and the
// second 01:30). The file holds the moments the desktop reminds of: 02:30
// summer time, and the first 01:30, in UTC. The listing keeps what was typed.
TEST_F(IcsExportTest, TimesTheClocksSkipOrRepeatAreTheMomentsTheRemindersKeep) {
    for (const int month : {3, 10}) {
        ASSERT_EQ(listing_.Add({.month = month,
                                .day = month == 3 ? 28 : 31,
                                .hour = 1,
                                .minute = 30,
                                .channel = 0,
                                .programme = month == 3 ? "Salto" : "Repetida"},
                               kNow, dialogs_),
                  AddResult::Added);
    }
    ASSERT_NE(listing_.Lines()[0].find("01:30"), std::string::npos);
    ASSERT_NE(listing_.Lines()[1].find("01:30"), std::string::npos);

    const ReadCalendar calendar = ReadICalendar(Export());
    EXPECT_TRUE(calendar.problems.empty()) << ::testing::PrintToString(calendar.problems);
    ASSERT_EQ(calendar.events.size(), 2u);
    const ReadEvent& skipped = calendar.events[0];
    EXPECT_EQ(skipped.tzid, kZone);
    EXPECT_EQ(skipped.wallClock, At(2027y / 3 / 28, 2, 30));
    EXPECT_EQ(skipped.utcSeconds, UtcSeconds(2027, 3, 28, 1, 30));
    const ReadEvent& repeated = calendar.events[1];
    EXPECT_TRUE(repeated.utc);
    EXPECT_EQ(repeated.utcSeconds, UtcSeconds(2027, 10, 31, 0, 30));

    // The reminders on the computer's clock, in the same zone.
    FixedClock clock(kNow, SystemZone());
    ReminderSchedule schedule(listing_, channels_, clock);
    const auto seconds = [](std::optional<std::chrono::sys_seconds> instant) {
        return instant.value().time_since_epoch().count();
    };
    EXPECT_EQ(seconds(schedule.NextDue()), skipped.utcSeconds - 600);
    clock.Set(At(2027y / 3 / 28, 2, 20));
    EXPECT_EQ(schedule.TakeDue().size(), 1u);
    EXPECT_EQ(seconds(schedule.NextDue()), skipped.utcSeconds);
    clock.Set(At(2027y / 3 / 28, 2, 30));
    EXPECT_EQ(schedule.TakeDue(),
              (std::vector<Notification>{{"02:30 Salto", "Agora\nCompromissos", false}}));
    EXPECT_EQ(seconds(schedule.NextDue()), repeated.utcSeconds - 600);
}

TEST_F(IcsExportTest, AnEmptyListingIsAnEmptyCalendar) {
    const ReadCalendar calendar = ReadICalendar(Export());
    EXPECT_TRUE(calendar.problems.empty()) << ::testing::PrintToString(calendar.problems);
    EXPECT_TRUE(calendar.events.empty());
}

TEST_F(IcsExportTest, AFileThatCannotBeWrittenThrowsAndLeavesNothing) {
    AddEntries();
    const TempDir temp;
    const std::filesystem::path missing = temp.Path() / "no-such-folder" / "Zé.ics";
    EXPECT_THROW(ExportListing(missing, "Z\xE9", listing_, channels_, kNow, kZone), FileError);
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

    const std::filesystem::path written = temp.Path() / "Zé.ics";
    ExportListing(written, "Z\xE9", listing_, channels_, kNow, kZone);
    const ReadCalendar calendar = ReadICalendar(ReadBytes(written));
    EXPECT_TRUE(calendar.problems.empty()) << ::testing::PrintToString(calendar.problems);
    EXPECT_EQ(calendar.events.size(), std::size(kEntries));
}

}  // namespace
}  // namespace rolmena::testing
