#pragma once

#include "core/date_time.h"

#include "core/time_zone.h"

namespace rolmena {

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
