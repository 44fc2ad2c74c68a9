#pragma once

#include <chrono>

namespace rolmena {

// A moment as the program reads it: a calendar date and a time to the minute.
struct DateTime {
    std::chrono::year_month_day date;
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The current date and time, read afresh on every call.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime Now() const = 0;
};

}  // namespace rolmena
