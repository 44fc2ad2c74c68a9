#include "core/reminder_schedule.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/channels.h"
#include "core/win1252.h"
#include "platform/testing/fixed_clock.h"
#include "support/adding_entries.h"
#include "support/scoped_time_zone.h"

namespace rolmena {

static void PrintTo(const Notification& notification, std::ostream* out) {
    *out << "{\"" << notification.summary << "\", \"" << notification.body << "\", "
         << (notification.urgent ? "urgent" : "normal") << "}";
}

namespace {

using namespace std::chrono_literals;

// Sunday 13 December 2026.
DateTime Today(int hour, int minute) {
    return At(2026y / 12 / 13, hour, minute);
}

class ReminderScheduleTest : public ::testing::Test {
  protected:
    void Add(int hour, int minute, int channel, const char* programme, bool special = false) {
        ASSERT_TRUE(
            testing::AddAnsweringYes(listing_,
                                     {.month = 12,
                                      .day = 13,
                                      .hour = hour,
                                      .minute = minute,
                                      .channel = channel,
                                      .programme = win1252::FromUtf8Literal(programme),
                                      .kind = special ? EntryKind::Special : EntryKind::Normal},
                                     clock_.Now()));
    }
    std::vector<Notification> At(int hour, int minute) {
        clock_.Set(Today(hour, minute));
        return schedule_->TakeDue();
    }
    // On the clock's wall clock.
    std::optional<DateTime> NextDue() const {
        const std::optional<std::chrono::sys_seconds> next = schedule_->NextDue();
        if (!next) {
            return std::nullopt;
        }
        return FromLocalMinute(ToWallClock(*next, clock_.Zone()));
    }
    void Open() { schedule_.emplace(listing_, channels_, clock_); }

    FixedClock clock_{Today(18, 0)};
    Listing listing_;
    SortedTextList channels_{DefaultChannelList()};
    std::optional<ReminderSchedule> schedule_;
};

const Notification kJornalEarly{"18:30 JORNAL", "Daqui a 10 minutos\nCanal 32 - DCY - Discovery",
                                true};
const Notification kJornalOnTime{"18:30 JORNAL", "Agora\nCanal 32 - DCY - Discovery", true};
const Notification kConsultaEarly{"19:00 Consulta médica", "Daqui a 10 minutos\nCompromissos",
                                  false};
const Notification kConsultaOnTime{"19:00 Consulta médica", "Agora\nCompromissos", false};

TEST_F(ReminderScheduleTest, EachEntryIsRemindedTenMinutesBeforeAndAtItsTimeOnce) {
    Add(18, 30, 32, "Jornal", true);
    Add(19, 0, 0, "Consulta médica");
    Open();

    EXPECT_EQ(NextDue(), Today(18, 20));
    EXPECT_TRUE(At(18, 19).empty());
    EXPECT_EQ(At(18, 20), std::vector{kJornalEarly});
    EXPECT_TRUE(At(18, 20).empty());
    EXPECT_EQ(NextDue(), Today(18, 30));
    EXPECT_EQ(At(18, 30), std::vector{kJornalOnTime});
    EXPECT_EQ(NextDue(), Today(18, 50));
    EXPECT_EQ(At(18, 50), std::vector{kConsultaEarly});
    EXPECT_EQ(At(19, 0), std::vector{kConsultaOnTime});
    // The entries stay in the listing until it is opened again, but each has
    // been reminded of: nothing is left to come.
    EXPECT_EQ(NextDue(), std::nullopt);
    EXPECT_TRUE(At(23, 55).empty());
}

// The listing opened late: what had passed is not shown. The machine slept:
// an entry whose time came less than the reminder's ten minutes ago is
// reminded once, of its time; those that came earlier are counted in one
// notification.
TEST_F(ReminderScheduleTest, WhatHasPassedIsNotRemindedAndNothingTwice) {
    Add(18, 10, 32, "Jornal", true);
    Add(18, 30, 32, "Jornal", true);
    Add(19, 0, 0, "Consulta médica");
    clock_.Set(Today(18, 25));
    Open();  // 18:10 has passed, and the early reminder of 18:30 too

    EXPECT_EQ(NextDue(), Today(18, 30));
    EXPECT_EQ(At(19, 9), (std::vector{Notification{"1 programa perdido", "18:30 JORNAL", true},
                                      kConsultaOnTime}));
    EXPECT_EQ(NextDue(), std::nullopt);
}

// A computer that wakes twelve hours later, with an entry every five
// minutes: one notification for the 142 missed, naming the first three with
// their day; the two whose time came within ten minutes are reminded of
// their time, the next two early, and the rest in their turn.
TEST_F(ReminderScheduleTest, AWakingComputerCountsWhatItMissedInOneNotification) {
    for (int i = 1; i <= 300; ++i) {
        const DateTime start = FromLocalMinute(ToLocalMinute(Today(18, 0)) + i * 5min);
        ASSERT_TRUE(
            testing::AddAnsweringYes(listing_,
                                     {.month = int(unsigned(start.date.month())),
                                      .day = int(unsigned(start.date.day())),
                                      .hour = start.hour,
                                      .minute = start.minute,
                                      .channel = 32,
                                      .programme = "P" + std::to_string(i),
                                      .kind = i == 140 ? EntryKind::Special : EntryKind::Normal},
                                     clock_.Now()));
    }
    Open();
    clock_.Set(rolmena::At(2026y / 12 / 14, 6, 0));  // Monday
    EXPECT_EQ(schedule_->TakeDue(),
              (std::vector<Notification>{
                  {"142 programas perdidos", "Dom 18:05 P1\nDom 18:10 P2\nDom 18:15 P3\ne mais 139",
                   true},
                  {"05:55 P143", "Agora\nCanal 32 - DCY - Discovery", false},
                  {"06:00 P144", "Agora\nCanal 32 - DCY - Discovery", false},
                  {"06:05 P145", "Daqui a 10 minutos\nCanal 32 - DCY - Discovery", false},
                  {"06:10 P146", "Daqui a 10 minutos\nCanal 32 - DCY - Discovery", false},
              }));
    EXPECT_EQ(NextDue(), rolmena::At(2026y / 12 / 14, 6, 5));
    EXPECT_TRUE(schedule_->TakeDue().empty());
}

TEST_F(ReminderScheduleTest, AnEntryDueAtTheMomentTheListingOpensIsRemindedAtOnce) {
    Add(18, 30, 32, "Jornal", true);
    clock_.Set(Today(18, 20));
    Open();
    EXPECT_EQ(NextDue(), Today(18, 20));
    EXPECT_EQ(At(18, 20), std::vector{kJornalEarly});
}

TEST_F(ReminderScheduleTest, AddsAndDeletesAreFollowedAtOnce) {
    Open();
    int changes = 0;
    schedule_->OnChange([&changes] { ++changes; });
    EXPECT_EQ(NextDue(), std::nullopt);

    Add(19, 0, 0, "Consulta médica");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(NextDue(), Today(18, 50));
    // Added at 18:25: its early moment has passed by then.
    clock_.Set(Today(18, 25));
    Add(18, 30, 32, "Jornal", true);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(NextDue(), Today(18, 30));

    // The first row goes; the schedule of the row that moved up stays its own.
    ASSERT_TRUE(listing_.Delete(0));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(NextDue(), Today(18, 50));
    EXPECT_EQ(At(18, 50), std::vector{kConsultaEarly});

    listing_.Clear();
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(NextDue(), std::nullopt);
    EXPECT_TRUE(At(19, 0).empty());
}

// The next moment follows each change, whichever entry it touches: a later
// entry added or deleted leaves it, a sooner one takes it, and the entry due
// then deleted gives it to the next, even one due at the same moment.
TEST_F(ReminderScheduleTest, TheNextMomentFollowsEveryAddAndDelete) {
    Add(19, 0, 0, "Consulta médica");
    Open();
    const struct {
        const char* change;
        std::function<void()> make;
        std::optional<DateTime> next;
    } steps[] = {
        {"a later entry added", [this] { Add(20, 0, 32, "Filme"); }, Today(18, 50)},
        {"a sooner one added", [this] { Add(18, 40, 32, "Jornal"); }, Today(18, 30)},
        {"one at the same moment", [this] { Add(18, 40, 0, "Aula"); }, Today(18, 30)},
        {"a later one deleted", [this] { ASSERT_TRUE(listing_.Delete(3)); }, Today(18, 30)},
        {"the first due deleted", [this] { ASSERT_TRUE(listing_.Delete(0)); }, Today(18, 30)},
        {"its twin deleted", [this] { ASSERT_TRUE(listing_.Delete(0)); }, Today(18, 50)},
        {"nothing due yet", [this] { EXPECT_TRUE(At(18, 49).empty()); }, Today(18, 50)},
        {"its early reminder given", [this] { EXPECT_EQ(At(18, 50).size(), 1U); }, Today(19, 0)},
        {"the last deleted", [this] { ASSERT_TRUE(listing_.Delete(0)); }, std::nullopt},
    };
    for (const auto& step : steps) {
        step.make();
        EXPECT_EQ(NextDue(), step.next) << step.change;
    }
}

TEST_F(ReminderScheduleTest, AChannelRenamedMeanwhileIsRemindedByItsNewName) {
    Add(18, 30, 32, "");
    Open();
    channels_.RemoveAt(*FindChannel(channels_, 32));
    channels_.Insert("032 - Discovery Channel");
    EXPECT_EQ(
        At(18, 20),
        (std::vector{Notification{"18:30 Canal 32 - Discovery Channel",
                                  "Daqui a 10 minutos\nCanal 32 - Discovery Channel", false}}));
}

// Lisbon's clocks go from 01:00 to 02:00 on 28 March 2027. An entry typed
// for 01:30 that night keeps its line, and is 02:30 summer time, as a
// calendar reads it; an entry at 02:05 is reminded ten minutes before it
// comes, at 00:55.
TEST(ReminderScheduleZoneTest, OnTheNightTheClocksGoForward) {
    const testing::ScopedTimeZone lisbon("Europe/Lisbon");
    FixedClock clock(At(2027y / 3 / 28, 0, 40), SystemZone());
    Listing listing;
    const SortedTextList channels(DefaultChannelList());
    for (const int hour : {1, 2}) {
        ASSERT_TRUE(testing::AddAnsweringYes(listing,
                                             {.month = 3,
                                              .day = 28,
                                              .hour = hour,
                                              .minute = hour == 1 ? 30 : 5,
                                              .channel = 0,
                                              .programme = hour == 1 ? "Madrugada" : "Depois",
                                              .kind = EntryKind::Normal},
                                             clock.Now()));
    }
    ASSERT_NE(listing.Lines()[0].find("01:30"), std::string::npos);
    ReminderSchedule schedule(listing, channels, clock);
    const auto at = [&](int hour, int minute) {
        clock.Set(At(2027y / 3 / 28, hour, minute));
        return schedule.TakeDue();
    };
    const auto wall = [&](std::optional<std::chrono::sys_seconds> instant) {
        return FromLocalMinute(ToWallClock(instant.value(), clock.Zone()));
    };

    EXPECT_EQ(wall(schedule.NextDue()), At(2027y / 3 / 28, 0, 55));
    EXPECT_TRUE(at(0, 54).empty());
    EXPECT_EQ(
        at(0, 55),
        (std::vector<Notification>{{"02:05 Depois", "Daqui a 10 minutos\nCompromissos", false}}));
    EXPECT_EQ(wall(schedule.NextDue()), At(2027y / 3 / 28, 2, 5));
    EXPECT_TRUE(at(0, 59).empty());
    EXPECT_EQ(at(2, 5),
              (std::vector<Notification>{{"02:05 Depois", "Agora\nCompromissos", false}}));
    EXPECT_EQ(wall(schedule.NextDue()), At(2027y / 3 / 28, 2, 20));
    EXPECT_TRUE(at(2, 19).empty());
    EXPECT_EQ(at(2, 20), (std::vector<Notification>{
                             {"02:30 Madrugada", "Daqui a 10 minutos\nCompromissos", false}}));
    EXPECT_TRUE(at(2, 29).empty());
    EXPECT_EQ(at(2, 30),
              (std::vector<Notification>{{"02:30 Madrugada", "Agora\nCompromissos", false}}));
    EXPECT_EQ(schedule.NextDue(), std::nullopt);
}

}  // namespace
}  // namespace rolmena
