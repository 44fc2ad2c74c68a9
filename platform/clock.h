#pragma once

#include <chrono>

#include "core/time_zone.h"

namespace rolmena {

// A moment as the program reads it: a calendar date and a time to the minute.
struct DateTime {
    std::chrono::year_month_day date;
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A wall-clock time to the minute, in no particular time zone: what moments
// of the program are compared and counted in.
using LocalMinute = std::chrono::local_time<std::chrono::minutes>;

inline LocalMinute ToLocalMinute(const DateTime& moment) {
    return std::chrono::local_days{moment.date} + std::chrono::hours{moment.hour} +
           std::chrono::minutes{moment.minute};
}

inline DateTime FromLocalMinute(LocalMinute moment) {
    const auto day = std::chrono::floor<std::chrono::days>(moment);
    const std::chrono::minutes time = moment - day;
    return DateTime{std::chrono::year_month_day{day}, int(time.count() / 60),
                    int(time.count() % 60)};
}

// The current date and time, read afresh on every call.
class Clock {
  public:
    virtual ~Clock() = default;
    // On the wall clock.
    virtual DateTime Now() const = 0;
    // As an instant: what tells which of two moments comes first even when
    // the wall clock goes back.
    virtual std::chrono::sys_seconds NowUtc() const = 0;
    // The zone the wall clock keeps.
    virtual const ZoneRules& Zone() const = 0;
};

}  // namespace rolmena
