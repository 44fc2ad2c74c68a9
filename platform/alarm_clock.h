#pragma once

#include <chrono>
#include <functional>

#include "platform/clock.h"

namespace rolmena {

// Calls back once when the clock reaches a given instant. One alarm at a time:
// setting it again replaces the one that was set.
class AlarmClock {
  public:
    virtual ~AlarmClock() = default;
    // `ring` runs on the program's one thread, from its event loop, once the
    // clock reads `when` or later; a moment already reached rings at once.
    virtual void RingAt(std::chrono::sys_seconds when, std::function<void()> ring) = 0;
    virtual void Stop() = 0;
};

}  // namespace rolmena
