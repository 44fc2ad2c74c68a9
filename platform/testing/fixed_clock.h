#pragma once

#include "platform/clock.h"

namespace rolmena {

// A clock that stands still until a test moves it, on the wall clock of a
// zone (UTC unless given).
class FixedClock : public Clock {
  public:
    explicit FixedClock(DateTime now, const ZoneRules& zone = UtcZone())
        : now_(now), zone_(&zone) {}

    DateTime Now() const override { return now_; }
    // A time the wall clock shows twice is the first of them.
    std::chrono::sys_seconds NowUtc() const override {
        return ToInstant(ToLocalMinute(now_), *zone_).instant;
    }
    const ZoneRules& Zone() const override { return *zone_; }
    void Set(DateTime now) { now_ = now; }

  private:
    DateTime now_;
    const ZoneRules* zone_;
};

// Shorthand for tests: At(2024y / 2 / 15, 18, 17).
inline DateTime At(std::chrono::year_month_day date, int hour, int minute) {
    return DateTime{date, hour, minute};
}

}  // namespace rolmena
