#include "platform/qt/timer_alarm_clock.h"

#include <algorithm>

namespace rolmena {

namespace {

constexpr std::chrono::milliseconds kLongestWait{60 * 1000};

}  // namespace

TimerAlarmClock::TimerAlarmClock() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
}

void TimerAlarmClock::RingAt(std::chrono::sys_seconds when, std::function<void()> ring) {
    when_ = when;
    ring_ = std::move(ring);
    // Looked at from the event loop, so that a moment already reached rings
    // from there too, never inside this call.
    timer_.start(0);
}

void TimerAlarmClock::Stop() {
    timer_.stop();
    when_.reset();
    ring_ = nullptr;
}

void TimerAlarmClock::Look() {
    if (!when_) {
        return;
    }
    // An instant, not a time on the wall clock: the wait is the same on
    // the night the clocks change.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*when_ - std::chrono::system_clock::now());
    if (wait.count() > 0) {
        timer_.start(std::min(wait, kLongestWait));
        return;
    }
    // Ringing may set the alarm again: the ring in hand is taken out first.
    when_.reset();
    const std::function<void()> ring = std::move(ring_);
    ring_ = nullptr;
    ring();
}

}  // namespace rolmena
