#include "ical/ics_writer.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "build_info.h"
#include "core/time_zone.h"

namespace rolmena {

namespace {

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

struct ZoneFree {
    void operator()(icaltimezone* zone) const { icaltimezone_free(zone, 1); }
};
using Zone = std::unique_ptr<icaltimezone, ZoneFree>;

// A libical zone's rules, for the program's own reading of wall-clock times.
class LibicalRules : public ZoneRules {
  public:
    explicit LibicalRules(icaltimezone* zone) : zone_(zone) {}
    std::chrono::seconds OffsetAt(std::chrono::sys_seconds instant) const override {
        icaltimetype utc = icaltime_from_timet_with_zone(
            static_cast<std::time_t>(instant.time_since_epoch().count()), 0,
            icaltimezone_get_utc_timezone());
        int daylight = 0;
        return std::chrono::seconds{
            icaltimezone_get_utc_offset_of_utc_time(zone_, &utc, &daylight)};
    }

  private:
    icaltimezone* zone_;
};

// The zone the events' times are written in.
struct TimeZone {
    enum class Kind { Floating, Utc, Defined } kind = Kind::Floating;
    // For a defined zone: its VTIMEZONE, and the zone built from it.
    Component definition;
    Zone zone;
};

bool IsUtc(const std::string& name) {
    for (const char* utc : {"UTC", "Etc/UTC", "Etc/UCT", "UCT", "Etc/Universal", "Universal",
                            "Etc/Zulu", "Zulu", "Etc/GMT", "GMT", "Etc/GMT0", "GMT0"}) {
        if (name == utc) {
            return true;
        }
    }
    return false;
}

icaltimetype WallClock(const DateTime& moment) {
    icaltimetype time = icaltime_null_time();
    time.year = int(moment.date.year());
    time.month = int(unsigned(moment.date.month()));
    time.day = int(unsigned(moment.date.day()));
    time.hour = moment.hour;
    time.minute = moment.minute;
    time.second = 0;
    time.is_date = 0;
    return time;
}

icaltimetype UtcTime(std::chrono::sys_seconds instant) {
    return icaltime_from_timet_with_zone(
        static_cast<std::time_t>(instant.time_since_epoch().count()), 0,
        icaltimezone_get_utc_timezone());
}

// The zone's definition from the system's database, cut to the years the
// events need, and named by the zone's own name, which calendars know.
TimeZone ZoneFor(const std::string& name, const DateTime& earliest) {
    TimeZone zone;
    if (IsUtc(name)) {
        zone.kind = TimeZone::Kind::Utc;
        return zone;
    }
    if (name.empty()) {
        return zone;
    }
    icaltimezone* builtin = icaltimezone_get_builtin_timezone(name.c_str());
    if (builtin == nullptr) {
        return zone;
    }
    icalcomponent* full = icaltimezone_get_component(builtin);
    if (full == nullptr) {
        return zone;
    }
    zone.definition.reset(icalcomponent_new_clone(full));
    // A day before the earliest moment covers it whatever the zone's offset.
    icaltimetype start = WallClock(earliest);
    icaltime_adjust(&start, -1, 0, 0, 0);
    start = icaltime_set_timezone(&start, icaltimezone_get_utc_timezone());
    icaltimezone_truncate_vtimezone(zone.definition.get(), start, icaltime_null_time(), 0);
    icalproperty* tzid =
        icalcomponent_get_first_property(zone.definition.get(), ICAL_TZID_PROPERTY);
    if (tzid == nullptr) {
        zone.definition.reset();
        return zone;
    }
    icalproperty_set_tzid(tzid, name.c_str());

    zone.zone.reset(icaltimezone_new());
    if (!icaltimezone_set_component(zone.zone.get(),
                                    icalcomponent_new_clone(zone.definition.get()))) {
        zone.definition.reset();
        zone.zone.reset();
        return zone;
    }
    zone.kind = TimeZone::Kind::Defined;
    return zone;
}

icaltimetype EventStart(const CalendarEvent& event, const TimeZone& zone) {
    icaltimetype start = WallClock(FromLocalMinute(event.start));
    switch (zone.kind) {
        case TimeZone::Kind::Defined: {
            // Calendars disagree on a time the zone's clocks skip or show
            // twice: it is written as the moment the reminders keep too, a
            // skipped time as the time the clocks show then and a time shown
            // twice, the first, in UTC.
            const LibicalRules rules(zone.zone.get());
            const ZonedInstant at = ToInstant(event.start, rules);
            if (at.occurs == WallTimeOccurs::Twice) {
                return UtcTime(at.instant);
            }
            start = WallClock(FromLocalMinute(ToWallClock(at.instant, rules)));
            return icaltime_set_timezone(&start, zone.zone.get());
        }
        case TimeZone::Kind::Utc:
            return icaltime_set_timezone(&start, icaltimezone_get_utc_timezone());
        case TimeZone::Kind::Floating:
            break;
    }
    return start;
}

icaltimetype Stamp(const DateTime& stamp, const TimeZone& zone) {
    switch (zone.kind) {
        case TimeZone::Kind::Defined:
            return UtcTime(ToInstant(ToLocalMinute(stamp), LibicalRules(zone.zone.get())).instant);
        case TimeZone::Kind::Utc:
            break;
        case TimeZone::Kind::Floating:
            // A zone the database does not know: the process's own clock.
            return UtcTime(ToInstant(ToLocalMinute(stamp), SystemZone()).instant);
    }
    return UtcTime(ToInstant(ToLocalMinute(stamp), UtcZone()).instant);
}

icalproperty* XProperty(const char* name, const std::string& value) {
    icalproperty* property = icalproperty_new_x(value.c_str());
    icalproperty_set_x_name(property, name);
    return property;
}

icalcomponent* Alarm(const CalendarEvent& event) {
    icalcomponent* alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icaltriggertype trigger{};
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(-int(std::chrono::seconds(kReminderLead).count()));
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_property(alarm, icalproperty_new_description(event.summary.c_str()));
    return alarm;
}

icalcomponent* Event(const CalendarEvent& event, const TimeZone& zone, icaltimetype stamp) {
    icalcomponent* vevent = icalcomponent_new_vevent();
    icalcomponent_add_property(vevent, icalproperty_new_uid(event.uid.c_str()));
    icalcomponent_add_property(vevent, icalproperty_new_dtstamp(stamp));
    // Sets the TZID parameter of a time in a defined zone.
    icalcomponent_set_dtstart(vevent, EventStart(event, zone));
    icalcomponent_add_property(vevent, icalproperty_new_summary(event.summary.c_str()));
    icalcomponent_add_property(vevent, icalproperty_new_description(event.description.c_str()));
    if (event.special) {
        icalcomponent_add_property(vevent, icalproperty_new_priority(1));
        icalcomponent_add_property(vevent, icalproperty_new_categories("Especial"));
    }
    icalcomponent_add_component(vevent, Alarm(event));
    return vevent;
}

}  // namespace

std::string WriteICalendar(const std::vector<CalendarEvent>& events,
                           const CalendarFileOptions& options) {
    DateTime earliest = options.stamp;
    for (const CalendarEvent& event : events) {
        earliest = std::min(earliest, FromLocalMinute(event.start),
                            [](const DateTime& a, const DateTime& b) {
                                return ToLocalMinute(a) < ToLocalMinute(b);
                            });
    }
    TimeZone zone = ZoneFor(options.timeZone, earliest);

    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    const std::string productId =
        std::string("-//Rolmena//Rolmena ") + build_info::kVersion + "//PT";
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(productId.c_str()));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    // The name a calendar program gives a subscription or an import.
    icalcomponent_add_property(calendar.get(), XProperty("X-WR-CALNAME", options.name));
    if (zone.kind == TimeZone::Kind::Defined) {
        icalcomponent_add_component(calendar.get(), zone.definition.release());
    }
    const icaltimetype stamp = Stamp(options.stamp, zone);
    for (const CalendarEvent& event : events) {
        icalcomponent_add_component(calendar.get(), Event(event, zone, stamp));
    }

    char* text = icalcomponent_as_ical_string_r(calendar.get());
    std::string file = text != nullptr ? text : "";
    std::free(text);
    return file;
}

}  // namespace rolmena
