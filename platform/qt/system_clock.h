#pragma once

#include "platform/clock.h"

namespace rolmena {

// The computer's clock in local time.
class SystemClock : public Clock {
  public:
    DateTime Now() const override;
    std::chrono::sys_seconds NowUtc() const override;
    const ZoneRules& Zone() const override;
};

}  // namespace rolmena
