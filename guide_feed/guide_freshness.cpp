/*
 * Works out from a guide's programmes and its last update how fresh the guide is, for the clock's
 * time zone. GuideEnd finds the latest moment any programme reaches, and FreshnessOf compares that
 * end and the update's age with now to set the ended, runs-out and old flags and a Portuguese
 * sentence. FreshnessOf also gives recheckAt, the earliest future moment at which its answer could
 * change, so that the caller knows when to ask again.
 */
#include "guide_feed/guide_freshness.h"

#include <algorithm>
#include <array>

#include "core/calendar.h"
#include "core/date_time.h"
#include "core/time_zone.h"
#include "guide_feed/feed_texts.h"

namespace rolmena {

namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::local_days;
using std::chrono::seconds;

// The weekdays as a sentence names a day ahead, from Sunday.
const std::array<const char*, 7> kOnWeekday = {
    "no domingo",      "na segunda-feira", "na terça-feira", "na quarta-feira",
    "na quinta-feira", "na sexta-feira",   "no sábado",
};

QString TwoDigits(unsigned value) {
    // Pads to two digits: 5 gives "05", so dates read as "05/03" and times as "06:00".
    return QString::asprintf("%02u", value);
}

QString DayMonth(std::chrono::year_month_day date) {
    return TwoDigits(unsigned(date.day())) + QLatin1Char('/') + TwoDigits(unsigned(date.month()));
}

QString ClockTime(const DateTime& moment) {
    return TwoDigits(unsigned(moment.hour)) + QLatin1Char(':') + TwoDigits(unsigned(moment.minute));
}

// "hoje às 23:00", "amanhã às 06:00", "na segunda-feira, 30/03, às 00:30".
QString WhenAhead(const DateTime& end, local_days today) {
    // A date earlier than today also counts as "hoje", since only zero or fewer days ahead reach
    // that branch.
    const auto daysAhead = (local_days{end.date} - today).count();
    const QString at = QStringLiteral(" às ") + ClockTime(end);
    if (daysAhead <= 0) {
        return QStringLiteral("hoje") + at;
    }
    if (daysAhead == 1) {
        return QStringLiteral("amanhã") + at;
    }
    // The weekday index minus one picks from the Sunday-first table, so three days ahead reads
    // like "na segunda-feira, 30/03, às 00:30".
    return QString::fromUtf8(kOnWeekday[std::size_t(WeekdayIndex(end.date) - 1)]) +
           QStringLiteral(", ") + DayMonth(end.date) + QStringLiteral(", às ") + ClockTime(end);
}

// "hoje às 06:00", "ontem às 23:00", "em 12/12 às 06:00", "em 30/12/2025 às
// 06:00".
QString WhenPast(const DateTime& end, local_days today) {
    const auto daysBehind = (today - local_days{end.date}).count();
    const QString at = QStringLiteral(" às ") + ClockTime(end);
    if (daysBehind <= 0) {
        return QStringLiteral("hoje") + at;
    }
    if (daysBehind == 1) {
        return QStringLiteral("ontem") + at;
    }
    QString date = DayMonth(end.date);
    // The year is added only when it differs from today's, as in "em 30/12/2025 às 06:00".
    if (end.date.year() != std::chrono::year_month_day{today}.year()) {
        date += QLatin1Char('/') + QString::number(int(end.date.year()));
    }
    return QStringLiteral("em ") + date + at;
}

}  // namespace

std::optional<guide::Instant> GuideEnd(const guide::Guide& guide) {
    std::optional<std::int64_t> end;
    for (std::size_t index = 0; index < guide.ProgrammeCount(); ++index) {
        const guide::ProgrammeRecord& record = guide.RecordAt(index);
        // A programme with an unknown stop counts only by its start, and the max keeps a stop set
        // before its start from pulling the end back.
        const std::int64_t last = record.stopKind == guide::StopKind::Unknown
                                      ? record.start
                                      : std::max(record.start, record.stop);
        // value_or lets the first record start the running maximum; a guide with no programmes
        // leaves it empty and gets nullopt.
        end = std::max(end.value_or(last), last);
    }
    if (!end) {
        return std::nullopt;
    }
    return guide::Instant(seconds(*end));
}

GuideFreshness FreshnessOf(std::optional<guide::Instant> guideEnd,
                           std::optional<guide::Instant> lastUpdate, const Clock& clock) {
    const guide::Instant now = clock.NowUtc();
    const ZoneRules& zone = clock.Zone();
    const local_days today = floor<days>(ToWallClock(now, zone));

    // Midnight comes first unless something sooner can change the answer.
    GuideFreshness freshness;
    // The floor of now plus one second keeps recheckAt strictly in the future even when midnight,
    // once converted through the zone, is not later than now.
    freshness.recheckAt = std::max(ToInstant(today + days(1), zone).instant, now + seconds(1));
    // Lowers recheckAt only to moments still ahead, so ends and ages already past never pull it
    // back.
    const auto recheckAt = [&](guide::Instant moment) {
        if (moment > now) {
            freshness.recheckAt = std::min(freshness.recheckAt, moment);
        }
    };

    QString endText;
    if (guideEnd) {
        freshness.ended = *guideEnd <= now;
        freshness.runsOut = *guideEnd - now < kGuideRunsOutWithin;
        // runsOut uses a strict comparison, so one second past guideEnd minus the window is the
        // first moment it turns true.
        recheckAt(*guideEnd - kGuideRunsOutWithin + seconds(1));
        recheckAt(*guideEnd);
        const DateTime end = FromLocalMinute(ToWallClock(*guideEnd, zone));
        endText = freshness.ended ? QStringLiteral("O guia terminou ") + WhenPast(end, today)
                                  : QStringLiteral("O guia termina ") + WhenAhead(end, today);
    }

    QString ageText;
    if (lastUpdate) {
        const seconds age = now - *lastUpdate;
        freshness.old = age > kGuideOldAfter;
        if (freshness.old) {
            // The age is told in whole days from here on: the next one.
            recheckAt(*lastUpdate + (floor<days>(age) + days(1)));
        } else {
            // old needs the age to be strictly greater, so the first old moment is one second past
            // the limit.
            recheckAt(*lastUpdate + kGuideOldAfter + seconds(1));
        }
        ageText = QStringLiteral("a última atualização foi ") + feed_texts::AgeText(age);
    }

    if (freshness.runsOut && freshness.old) {
        freshness.text = endText + QStringLiteral("; ") + ageText + QLatin1Char('.');
    } else if (freshness.runsOut) {
        freshness.text = endText + QLatin1Char('.');
    } else if (freshness.old) {
        // ageText begins in lower case for use after a semicolon; standing alone, its first letter
        // is raised.
        freshness.text = ageText.left(1).toUpper() + ageText.mid(1) + QLatin1Char('.');
    }
    return freshness;
}

}  // namespace rolmena
