#pragma once

#include <chrono>
#include <optional>

// Wall-clock times of a time zone and the instants they stand for. Times the
// clocks skip when they go forward, and times they show twice when they go
// back, are read the way iCalendar reads them, so that the desktop's
// reminders and a calendar that imports the listing agree on every entry.
namespace rolmena {

// A time zone's rules, as far as the program needs them.
class ZoneRules {
  public:
    virtual ~ZoneRules() = default;
    // The offset from UTC in force at `instant` (local = UTC + offset).
    virtual std::chrono::seconds OffsetAt(std::chrono::sys_seconds instant) const = 0;
};

// UTC all year: wall clock and instants read the same.
const ZoneRules& UtcZone();
// The computer's own zone, as the C library knows it (TZ, or the system's
// setting).
const ZoneRules& SystemZone();

// How often a zone's wall clock shows a time.
enum class WallTimeOccurs {
    Once,
    Never,  // skipped when the clocks go forward
    Twice,  // shown again when the clocks go back
};

struct ZonedInstant {
    std::chrono::sys_seconds instant;
    WallTimeOccurs occurs = WallTimeOccurs::Once;
};

// The instant that a wall-clock time of `zone` stands for. A time the clocks
// skip is read with the offset in force before the gap (in Lisbon, 01:30 on
// the night the clocks go from 01:00 to 02:00 is 02:30 summer time), and a
// time they show twice is the first of the two.
ZonedInstant ToInstant(std::chrono::local_time<std::chrono::minutes> wall, const ZoneRules& zone);

// The time the wall clock of `zone` shows at `instant`, to the minute.
std::chrono::local_time<std::chrono::minutes> ToWallClock(std::chrono::sys_seconds instant,
                                                          const ZoneRules& zone);

// Reads many wall-clock times of one zone as ToInstant does, at the cost of
// asking the zone only once a day for the days on which its clocks do not
// change (the C library's answer costs a fraction of a microsecond, which
// counts on a listing of 100,000 entries).
class WallClockReader {
  public:
    explicit WallClockReader(const ZoneRules& zone) : zone_(zone) {}
    ZonedInstant Read(std::chrono::local_time<std::chrono::minutes> wall);

  private:
    const ZoneRules& zone_;
    std::chrono::local_days day_{};
    bool dayKnown_ = false;
    // The offset in force all through day_, when the clocks do not change
    // near it.
    std::optional<std::chrono::seconds> dayOffset_;
};

}  // namespace rolmena
