/*
 * Renders counts, sizes, moments, ages and durations as Brazilian Portuguese text. All number and
 * size formatting goes through one fixed pt_BR locale. Each count uses its singular word only when
 * the count is exactly 1. Ages and durations are bucketed into the largest fitting unit.
 */
#include "guide_feed/feed_texts.h"

#include <QLocale>

#include "core/date_time.h"

namespace rolmena::feed_texts {

namespace {

// Built from its language and country, the locale's digits and separators
// are its own, whatever the process's locale is (the C locale too).
const QLocale& Portuguese() {
    // Built once, on first use; the language guarantees that initialisation happens once even with
    // concurrent callers.
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

}  // namespace

QString Number(std::size_t number) {
    return Portuguese().toString(static_cast<qulonglong>(number));
}

// The singular only for exactly 1: 0 gives "0 programas".
QString CountOf(std::size_t count, const char* one, const char* many) {
    return Number(count) + QLatin1Char(' ') + QString::fromUtf8(count == 1 ? one : many);
}

QString DataSize(qint64 bytes) {
    // Precision 0 rounds to whole units.
    return Portuguese().formattedDataSize(bytes, 0);
}

QString WhenText(std::chrono::sys_seconds instant, const ZoneRules& zone) {
    const DateTime wall = FromLocalMinute(ToWallClock(instant, zone));
    // Day, month and hour fields are zero-padded: 5 March 2026 at 9:07 gives "05/03/2026 às
    // 09:07".
    return QString::asprintf("%02u/%02u/%04d", static_cast<unsigned>(wall.date.day()),
                             static_cast<unsigned>(wall.date.month()),
                             static_cast<int>(wall.date.year())) +
           QStringLiteral(" às ") + QString::asprintf("%02d:%02d", wall.hour, wall.minute);
}

QString AgeText(std::chrono::seconds age) {
    // The cast truncates, so 59 seconds (or a negative age) falls into the first case.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(age).count();
    if (minutes < 1) {
        return QStringLiteral("há menos de um minuto");
    }
    if (minutes < 60) {
        return QStringLiteral("há ") +
               CountOf(static_cast<std::size_t>(minutes), "minuto", "minutos");
    }
    const auto hours = minutes / 60;
    // Hours are truncated: 119 minutes is "há 1 hora", and 47 hours is still in hours; 48 hours
    // and up becomes days, so 71 hours gives "há 2 dias".
    if (hours < 48) {
        return QStringLiteral("há ") + CountOf(static_cast<std::size_t>(hours), "hora", "horas");
    }
    return QStringLiteral("há ") + CountOf(static_cast<std::size_t>(hours / 24), "dia", "dias");
}

QString DurationText(std::chrono::milliseconds duration) {
    // Whole seconds, rounded up: a limit is never said shorter than it is.
    const auto seconds =
        static_cast<std::size_t>(std::max<std::int64_t>(1, (duration.count() + 999) / 1000));
    const auto twoUnits = [](std::size_t big, const char* bigOne, const char* bigMany,
                             std::size_t small, const char* smallOne, const char* smallMany) {
        QString text = CountOf(big, bigOne, bigMany);
        if (small > 0) {
            text += QStringLiteral(" e ") + CountOf(small, smallOne, smallMany);
        }
        return text;
    };
    // Example: 61,500 ms rounds up to 62 s, which gives "1 minuto e 2 segundos"; 0 ms gives "1
    // segundo".
    if (seconds < 60) {
        return CountOf(seconds, "segundo", "segundos");
    }
    if (seconds < 3600) {
        return twoUnits(seconds / 60, "minuto", "minutos", seconds % 60, "segundo", "segundos");
    }
    // Past an hour, leftover seconds are dropped: 3,725 s gives "1 hora e 2 minutos".
    return twoUnits(seconds / 3600, "hora", "horas", seconds % 3600 / 60, "minuto", "minutos");
}

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString WithoutFinalStop(const QString& sentence) {
    QString clause = sentence.trimmed();
    // A trailing ellipsis is kept whole.
    if (clause.endsWith(QLatin1Char('.')) && !clause.endsWith(QStringLiteral("..."))) {
        clause.chop(1);
    }
    return clause;
}

}  // namespace rolmena::feed_texts
