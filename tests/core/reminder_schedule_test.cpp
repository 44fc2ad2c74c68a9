#include "core/reminder_schedule.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/channels.h"
#include "core/win1252.h"
#include "platform/testing/fixed_clock.h"
#include "support/adding_entries.h"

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
        return schedule_->TakeDue(clock_.Now());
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

    EXPECT_EQ(schedule_->NextDue(), Today(18, 20));
    EXPECT_TRUE(At(18, 19).empty());
    EXPECT_EQ(At(18, 20), std::vector{kJornalEarly});
    EXPECT_TRUE(At(18, 20).empty());
    EXPECT_EQ(schedule_->NextDue(), Today(18, 30));
    EXPECT_EQ(At(18, 30), std::vector{kJornalOnTime});
    EXPECT_EQ(schedule_->NextDue(), Today(18, 50));
    EXPECT_EQ(At(18, 50), std::vector{kConsultaEarly});
    EXPECT_EQ(At(19, 0), std::vector{kConsultaOnTime});
    // The entries stay in the listing until it is opened again, but each has
    // been reminded of: nothing is left to come.
    EXPECT_EQ(schedule_->NextDue(), std::nullopt);
    EXPECT_TRUE(At(23, 55).empty());
}

// The machine slept, or the listing opened late: what has passed is not
// shown, and an entry whose two moments both came is reminded once.
TEST_F(ReminderScheduleTest, WhatHasPassedIsNotRemindedAndNothingTwice) {
    Add(18, 10, 32, "Jornal", true);
    Add(18, 30, 32, "Jornal", true);
    Add(19, 0, 0, "Consulta médica");
    clock_.Set(Today(18, 25));
    Open();  // 18:10 has passed, and the early reminder of 18:30 too

    EXPECT_EQ(schedule_->NextDue(), Today(18, 30));
    EXPECT_EQ(At(19, 5), (std::vector{kJornalOnTime, kConsultaOnTime}));
    EXPECT_EQ(schedule_->NextDue(), std::nullopt);
}

TEST_F(ReminderScheduleTest, AnEntryDueAtTheMomentTheListingOpensIsRemindedAtOnce) {
    Add(18, 30, 32, "Jornal", true);
    clock_.Set(Today(18, 20));
    Open();
    EXPECT_EQ(schedule_->NextDue(), Today(18, 20));
    EXPECT_EQ(At(18, 20), std::vector{kJornalEarly});
}

TEST_F(ReminderScheduleTest, AddsAndDeletesAreFollowedAtOnce) {
    Open();
    int changes = 0;
    schedule_->OnChange([&changes] { ++changes; });
    EXPECT_EQ(schedule_->NextDue(), std::nullopt);

    Add(19, 0, 0, "Consulta médica");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(schedule_->NextDue(), Today(18, 50));
    // Added at 18:25: its early moment has passed by then.
    clock_.Set(Today(18, 25));
    Add(18, 30, 32, "Jornal", true);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(schedule_->NextDue(), Today(18, 30));

    // The first row goes; the schedule of the row that moved up stays its own.
    ASSERT_TRUE(listing_.Delete(0));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(schedule_->NextDue(), Today(18, 50));
    EXPECT_EQ(At(18, 50), std::vector{kConsultaEarly});

    listing_.Clear();
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(schedule_->NextDue(), std::nullopt);
    EXPECT_TRUE(At(19, 0).empty());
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

}  // namespace
}  // namespace rolmena
