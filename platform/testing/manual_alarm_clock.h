#pragma once

#include <optional>

#include "platform/alarm_clock.h"
#include "platform/testing/fixed_clock.h"

namespace rolmena {

// An alarm clock on a clock that stands still until a test moves it on: the
// alarm rings inside the move that reaches its moment, never by itself.
class ManualAlarmClock : public AlarmClock {
  public:
    explicit ManualAlarmClock(FixedClock& clock) : clock_(clock) {}

    void RingAt(std::chrono::sys_seconds when, std::function<void()> ring) override {
        when_ = when;
        ring_ = std::move(ring);
    }
    void Stop() override {
        when_.reset();
        ring_ = nullptr;
    }

    // Sets the clock to `now` in one step, as a machine waking from sleep
    // would find it, and rings the alarm if its moment has come; a ring that
    // sets the alarm again for a moment already reached rings again.
    void MoveTo(const DateTime& now) {
        clock_.Set(now);
        while (when_ && *when_ <= clock_.NowUtc()) {
            const std::function<void()> ring = std::move(ring_);
            Stop();
            ring();
        }
    }

    // The moment the alarm is set for, on the clock's wall clock; nothing
    // when it is not set.
    std::optional<DateTime> SetFor() const {
        if (!when_) {
            return std::nullopt;
        }
        return FromLocalMinute(ToWallClock(*when_, clock_.Zone()));
    }

  private:
    FixedClock& clock_;
    std::optional<std::chrono::sys_seconds> when_;
    std::function<void()> ring_;
};

}  // namespace rolmena
