#pragma once

#include "platform/clock.h"

namespace rolmena {

// A clock that stands still until a test moves it.
class FixedClock : public Clock {
  public:
    explicit FixedClock(DateTime now) : now_(now) {}

    DateTime Now() const override { return now_; }
    void Set(DateTime now) { now_ = now; }

  private:
    DateTime now_;
};

// Shorthand for tests: At(2024y / 2 / 15, 18, 17).
inline DateTime At(std::chrono::year_month_day date, int hour, int minute) {
    return DateTime{date, hour, minute};
}

}  // namespace rolmena
