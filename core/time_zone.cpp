#include "core/time_zone.h"

#include <algorithm>
#include <ctime>

namespace rolmena {

namespace {

using namespace std::chrono;

class Utc : public ZoneRules {
  public:
    seconds OffsetAt(sys_seconds) const override { return seconds{0}; }
};

class CLibraryZone : public ZoneRules {
  public:
    seconds OffsetAt(sys_seconds instant) const override {
        const auto moment = static_cast<std::time_t>(instant.time_since_epoch().count());
        std::tm local{};
#ifdef _WIN32
        if (localtime_s(&local, &moment) != 0) {
            return seconds{0};
        }
#else
        if (localtime_r(&moment, &local) == nullptr) {
            return seconds{0};
        }
#endif
        // The broken-down local time read back as if it were UTC: the
        // difference is the offset, with no field the standard lacks.
        const sys_seconds wall =
            sys_days{year{local.tm_year + 1900} / month{unsigned(local.tm_mon + 1)} /
                     day{unsigned(local.tm_mday)}} +
            hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
        return wall - instant;
    }
};

}  // namespace

const ZoneRules& UtcZone() {
    static const Utc zone;
    return zone;
}

const ZoneRules& SystemZone() {
    static const CLibraryZone zone;
    return zone;
}

ZonedInstant ToInstant(local_time<minutes> wall, const ZoneRules& zone) {
    // The wall-clock time read as if it were UTC. Offsets stay within a day,
    // so the instant sought lies within a day of it, and the offsets a day
    // before and a day after are those on either side of any change of the
    // clocks near it.
    const sys_seconds asUtc{duration_cast<seconds>(wall.time_since_epoch())};
    const seconds before = zone.OffsetAt(asUtc - days{1});
    const seconds after = zone.OffsetAt(asUtc + days{1});
    // The instant read with an offset is the one sought when that offset is
    // in force at it.
    const auto holds = [&](seconds offset) { return zone.OffsetAt(asUtc - offset) == offset; };
    if (before == after) {
        return {asUtc - before, WallTimeOccurs::Once};
    }
    const bool withBefore = holds(before);
    const bool withAfter = holds(after);
    if (withBefore && withAfter) {
        return {std::min(asUtc - before, asUtc - after), WallTimeOccurs::Twice};
    }
    if (withAfter) {
        return {asUtc - after, WallTimeOccurs::Once};
    }
    if (withBefore) {
        return {asUtc - before, WallTimeOccurs::Once};
    }
    // In the gap: the offset before it, which lands as far past the gap's
    // end as the time was past its start.
    return {asUtc - before, WallTimeOccurs::Never};
}

ZonedInstant WallClockReader::Read(local_time<minutes> wall) {
    const local_days day = floor<days>(wall);
    if (!dayKnown_ || day != day_) {
        day_ = day;
        dayKnown_ = true;
        // ToInstant reads a time of this day with the offsets from a day
        // before the day's start to a day after its end: where those agree,
        // the clocks do not change in between, and it reads every time of the
        // day with that offset.
        const sys_seconds start{day.time_since_epoch()};
        const seconds before = zone_.OffsetAt(start - days{1});
        const seconds after = zone_.OffsetAt(start + days{2});
        dayOffset_.reset();
        if (before == after) {
            dayOffset_ = before;
        }
    }
    if (dayOffset_) {
        return {sys_seconds{duration_cast<seconds>(wall.time_since_epoch())} - *dayOffset_,
                WallTimeOccurs::Once};
    }
    return ToInstant(wall, zone_);
}

local_time<minutes> ToWallClock(sys_seconds instant, const ZoneRules& zone) {
    return local_time<minutes>{floor<minutes>(instant.time_since_epoch() + zone.OffsetAt(instant))};
}

}  // namespace rolmena
