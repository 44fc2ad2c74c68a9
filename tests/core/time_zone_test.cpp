#include "core/time_zone.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/testing/fixed_clock.h"
#include "support/scoped_time_zone.h"

namespace rolmena {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

struct Case {
    const char* zone;
    DateTime wall;
    DateTime utc;  // the instant, on UTC's wall clock
    WallTimeOccurs occurs;
    DateTime shown;  // what the zone's wall clock shows at that instant
};

sys_seconds Utc(const DateTime& moment) {
    return sys_seconds{ToLocalMinute(moment).time_since_epoch()};
}

std::string Name(WallTimeOccurs occurs) {
    switch (occurs) {
        case WallTimeOccurs::Once:
            return "once";
        case WallTimeOccurs::Never:
            return "never";
        case WallTimeOccurs::Twice:
            return "twice";
    }
    return "?";
}

// Times on both sides of each change of the clocks, in zones east and west
// of Greenwich, with a change of half an hour and with a whole day skipped.
const Case kCases[] = {
    // Lisbon goes from 01:00 to 02:00 on 28 March 2027 (01:00 UTC) ...
    {"Europe/Lisbon", At(2027y / 3 / 28, 0, 59), At(2027y / 3 / 28, 0, 59), WallTimeOccurs::Once,
     At(2027y / 3 / 28, 0, 59)},
    {"Europe/Lisbon", At(2027y / 3 / 28, 1, 0), At(2027y / 3 / 28, 1, 0), WallTimeOccurs::Never,
     At(2027y / 3 / 28, 2, 0)},
    {"Europe/Lisbon", At(2027y / 3 / 28, 1, 30), At(2027y / 3 / 28, 1, 30), WallTimeOccurs::Never,
     At(2027y / 3 / 28, 2, 30)},
    {"Europe/Lisbon", At(2027y / 3 / 28, 2, 0), At(2027y / 3 / 28, 1, 0), WallTimeOccurs::Once,
     At(2027y / 3 / 28, 2, 0)},
    // ... and back from 02:00 to 01:00 on 31 October (01:00 UTC).
    {"Europe/Lisbon", At(2027y / 10 / 31, 0, 59), At(2027y / 10 / 30, 23, 59), WallTimeOccurs::Once,
     At(2027y / 10 / 31, 0, 59)},
    {"Europe/Lisbon", At(2027y / 10 / 31, 1, 0), At(2027y / 10 / 31, 0, 0), WallTimeOccurs::Twice,
     At(2027y / 10 / 31, 1, 0)},
    {"Europe/Lisbon", At(2027y / 10 / 31, 1, 30), At(2027y / 10 / 31, 0, 30), WallTimeOccurs::Twice,
     At(2027y / 10 / 31, 1, 30)},
    {"Europe/Lisbon", At(2027y / 10 / 31, 2, 0), At(2027y / 10 / 31, 2, 0), WallTimeOccurs::Once,
     At(2027y / 10 / 31, 2, 0)},
    {"Europe/Lisbon", At(2027y / 7 / 1, 12, 0), At(2027y / 7 / 1, 11, 0), WallTimeOccurs::Once,
     At(2027y / 7 / 1, 12, 0)},
    // New York, five and four hours behind UTC.
    {"America/New_York", At(2027y / 3 / 14, 2, 30), At(2027y / 3 / 14, 7, 30),
     WallTimeOccurs::Never, At(2027y / 3 / 14, 3, 30)},
    {"America/New_York", At(2027y / 11 / 7, 1, 30), At(2027y / 11 / 7, 5, 30),
     WallTimeOccurs::Twice, At(2027y / 11 / 7, 1, 30)},
    // Lord Howe Island moves its clocks by half an hour, at 02:00.
    {"Australia/Lord_Howe", At(2027y / 10 / 3, 2, 15), At(2027y / 10 / 2, 15, 45),
     WallTimeOccurs::Never, At(2027y / 10 / 3, 2, 45)},
    {"Australia/Lord_Howe", At(2027y / 4 / 4, 1, 45), At(2027y / 4 / 3, 14, 45),
     WallTimeOccurs::Twice, At(2027y / 4 / 4, 1, 45)},
    // Nuuk moved its clocks at 22:00 on a Saturday, a day before the change
    // in UTC.
    {"America/Nuuk", At(2022y / 3 / 26, 22, 30), At(2022y / 3 / 27, 1, 30), WallTimeOccurs::Never,
     At(2022y / 3 / 26, 23, 30)},
    {"America/Nuuk", At(2022y / 3 / 26, 23, 30), At(2022y / 3 / 27, 1, 30), WallTimeOccurs::Once,
     At(2022y / 3 / 26, 23, 30)},
    // Samoa crossed the date line: 30 December 2011 never came there.
    {"Pacific/Apia", At(2011y / 12 / 30, 12, 0), At(2011y / 12 / 30, 22, 0), WallTimeOccurs::Never,
     At(2011y / 12 / 31, 12, 0)},
    {"Pacific/Apia", At(2011y / 12 / 31, 12, 0), At(2011y / 12 / 30, 22, 0), WallTimeOccurs::Once,
     At(2011y / 12 / 31, 12, 0)},
};

// A time the clocks skip is read with the offset before the gap, a time
// they show twice is the first, as iCalendar reads them.
TEST(TimeZoneTest, WallClockTimesAreReadAsCalendarsReadThem) {
    for (const Case& c : kCases) {
        const testing::ScopedTimeZone zone(c.zone);
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(int(c.wall.date.year())) + "-" +
                     std::to_string(unsigned(c.wall.date.month())) + "-" +
                     std::to_string(unsigned(c.wall.date.day())) + " " +
                     std::to_string(c.wall.hour) + ":" + std::to_string(c.wall.minute));
        const ZonedInstant read = ToInstant(ToLocalMinute(c.wall), SystemZone());
        EXPECT_EQ(read.instant, Utc(c.utc));
        EXPECT_EQ(Name(read.occurs), Name(c.occurs));
        EXPECT_EQ(FromLocalMinute(ToWallClock(read.instant, SystemZone())), c.shown);
    }
}

// The reader that asks the zone once a day reads every time as ToInstant
// does, on the days the clocks change and around them.
TEST(TimeZoneTest, AReaderOfManyTimesReadsEachAsToInstantDoes) {
    for (const char* name :
         {"Europe/Lisbon", "Australia/Lord_Howe", "America/Nuuk", "Pacific/Apia"}) {
        const testing::ScopedTimeZone zone(name);
        for (const auto& [from, to] :
             {std::pair{At(2027y / 3 / 25, 0, 0), At(2027y / 4 / 6, 0, 0)},
              std::pair{At(2027y / 9 / 30, 0, 0), At(2027y / 11 / 2, 0, 0)},
              std::pair{At(2022y / 3 / 20, 0, 0), At(2022y / 4 / 1, 0, 0)},
              std::pair{At(2011y / 12 / 27, 0, 0), At(2012y / 1 / 3, 0, 0)}}) {
            WallClockReader reader(SystemZone());
            for (LocalMinute wall = ToLocalMinute(from); wall < ToLocalMinute(to); wall += 5min) {
                const ZonedInstant read = reader.Read(wall);
                const ZonedInstant expected = ToInstant(wall, SystemZone());
                ASSERT_EQ(read.instant, expected.instant) << name;
                ASSERT_EQ(Name(read.occurs), Name(expected.occurs)) << name;
            }
        }
    }
}

TEST(TimeZoneTest, UtcReadsTheWallClockAsItIs) {
    const DateTime moment = At(2027y / 3 / 28, 1, 30);
    EXPECT_EQ(ToInstant(ToLocalMinute(moment), UtcZone()).instant, Utc(moment));
    EXPECT_EQ(FromLocalMinute(ToWallClock(Utc(moment) + 59s, UtcZone())), moment);
}

}  // namespace
}  // namespace rolmena
