#include "platform/qt/system_clock.h"

#include <QDateTime>

namespace rolmena {

DateTime SystemClock::Now() const {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return DateTime{std::chrono::year{date.year()} / std::chrono::month{unsigned(date.month())} /
                        std::chrono::day{unsigned(date.day())},
                    time.hour(), time.minute()};
}

std::chrono::sys_seconds SystemClock::NowUtc() const {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

const ZoneRules& SystemClock::Zone() const {
    return SystemZone();
}

}  // namespace rolmena
