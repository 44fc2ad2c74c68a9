#pragma once

#include "core/date_time.h"

namespace rolmena {

// The current date and time, read afresh on every call.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime Now() const = 0;
};

}  // namespace rolmena
