#include "platform/qt/timer_alarm_clock.h"

#include <QDateTime>
#include <algorithm>

namespace rolmena {

namespace {

constexpr qint64 kLongestWait = 60 * 1000;

QDateTime Local(const DateTime& moment) {
    const std::chrono::year_month_day date = moment.date;
    return QDateTime(
        QDate(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day()))),
        QTime(moment.hour, moment.minute));
}

}  // namespace

TimerAlarmClock::TimerAlarmClock() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
}

void TimerAlarmClock::RingAt(const DateTime& when, std::function<void()> ring) {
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
    const qint64 wait = QDateTime::currentDateTime().msecsTo(Local(*when_));
    if (wait > 0) {
        timer_.start(int(std::min(wait, kLongestWait)));
        return;
    }
    // Ringing may set the alarm again: the ring in hand is taken out first.
    when_.reset();
    const std::function<void()> ring = std::move(ring_);
    ring_ = nullptr;
    ring();
}

}  // namespace rolmena
