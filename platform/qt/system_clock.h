#pragma once

#include "platform/clock.h"

namespace rolmena {

// The computer's clock in local time.
class SystemClock : public Clock {
  public:
    DateTime Now() const override;
};

}  // namespace rolmena
