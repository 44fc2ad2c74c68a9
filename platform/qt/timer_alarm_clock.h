#pragma once

#include <QTimer>
#include <optional>

#include "platform/alarm_clock.h"

namespace rolmena {

// An alarm clock on the computer's clock. It looks at the clock
// at least once a minute rather than trusting one long timer, whose count
// stands still while the machine sleeps and misses a change of the clock.
class TimerAlarmClock : public AlarmClock {
  public:
    TimerAlarmClock();

    void RingAt(std::chrono::sys_seconds when, std::function<void()> ring) override;
    void Stop() override;

  private:
    void Look();

    QTimer timer_;
    std::optional<std::chrono::sys_seconds> when_;
    std::function<void()> ring_;
};

}  // namespace rolmena
