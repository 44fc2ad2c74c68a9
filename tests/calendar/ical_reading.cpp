/*
 * Reads an iCalendar text back through libical and gathers both what it holds and every problem
 * found in it. ReadICalendar checks the raw lines first, then parses the text into a component
 * tree owned by a unique_ptr with ComponentFree, so every return frees it. It then runs libical's
 * restriction check, collects X-LIC-ERROR properties from the whole tree and checks VERSION and
 * PRODID. Next it picks up the calendar name and the VTIMEZONE ids, and for each VEVENT checks its
 * required properties and copies its fields through ReadEventOf and ReadAlarmOf. All problems go
 * into one vector in that order, and UtcSeconds gives the instants that tests compare against.
 */
#include "calendar/ical_reading.h"

#include <libical/ical.h>

#include <chrono>
#include <memory>

namespace rolmena::testing {

namespace {

// Deleter for the parsed tree, so icalcomponent_free runs on the early return in ReadICalendar as
// well as at its end.
struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};

// Maps a null C string to an empty one, so an absent value reads as "" rather than building a
// std::string from a null pointer.
std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

// The file's own lines: each ends in CR LF and holds at most 75 octets.
void CheckLines(const std::string& text, std::vector<std::string>& problems) {
    // Offset of the current line's first octet; line numbers in the messages start at 1, and an
    // empty text has no lines and no problems.
    std::size_t start = 0;
    int number = 1;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Text after the last LF is reported once and ends the scan, since it has no line end to
        // measure against.
        if (end == std::string::npos) {
            problems.push_back("line " + std::to_string(number) + " has no line end");
            return;
        }
        // Testing end == start first keeps text[end - 1] from reading before the line, e.g. at
        // offset 0 or just after the previous LF.
        if (end == start || text[end - 1] != '\r') {
            problems.push_back("line " + std::to_string(number) + " does not end in CR LF");
        } else if (end - 1 - start > 75) {
            problems.push_back("line " + std::to_string(number) + " is longer than 75 octets");
        }
        start = end + 1;
        ++number;
    }
}

// Every X-LIC-ERROR that the parser or the restriction check left.
void CollectErrors(icalcomponent* component, std::vector<std::string>& problems) {
    // Each error is prefixed with the kind of the component that holds it, so a VALARM error can
    // be told from a VEVENT one.
    for (icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
         error != nullptr;
         error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        problems.push_back(std::string(icalcomponent_kind_to_string(icalcomponent_isa(component))) +
                           ": " + Text(icalproperty_get_xlicerror(error)));
    }
    // Recursion reaches VEVENT, VALARM and VTIMEZONE parts and their sub-components, where the
    // parser also leaves errors.
    for (icalcomponent* inner = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         inner != nullptr;
         inner = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        CollectErrors(inner, problems);
    }
}

// What RFC 5545 asks of every event and display alarm, which libical's
// restriction tables check only for a calendar that names an iTIP method.
void CheckEvent(icalcomponent* event, std::vector<std::string>& problems) {
    for (const icalproperty_kind required :
         {ICAL_UID_PROPERTY, ICAL_DTSTAMP_PROPERTY, ICAL_DTSTART_PROPERTY}) {
        // A count other than one catches both a missing property and a repeated one.
        if (icalcomponent_count_properties(event, required) != 1) {
            problems.push_back(std::string("VEVENT needs one ") +
                               icalproperty_kind_to_string(required));
        }
    }
    // Only VALARMs directly inside the event are checked.
    for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
         alarm != nullptr; alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        for (const icalproperty_kind required :
             {ICAL_ACTION_PROPERTY, ICAL_TRIGGER_PROPERTY, ICAL_DESCRIPTION_PROPERTY}) {
            if (icalcomponent_count_properties(alarm, required) != 1) {
                problems.push_back(std::string("VALARM needs one ") +
                                   icalproperty_kind_to_string(required));
            }
        }
    }
}

// Fields keep their defaults when a property is absent: empty action and description, a trigger of
// 0 and fromStart true.
ReadAlarm ReadAlarmOf(icalcomponent* alarm) {
    ReadAlarm read;
    if (icalproperty* action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY)) {
        read.action = Text(icalproperty_get_value_as_string(action));
    }
    if (icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY)) {
        // Signed seconds of the trigger's duration, so -PT10M gives -600.
        read.triggerSeconds = icaldurationtype_as_int(icalproperty_get_trigger(trigger).duration);
        if (icalparameter* related =
                icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER)) {
            // fromStart changes only when a RELATED parameter is written; RELATED=END makes it
            // false.
            read.fromStart = icalparameter_get_related(related) == ICAL_RELATED_START;
        }
    }
    if (icalproperty* description =
            icalcomponent_get_first_property(alarm, ICAL_DESCRIPTION_PROPERTY)) {
        read.description = Text(icalproperty_get_description(description));
    }
    return read;
}

ReadEvent ReadEventOf(icalcomponent* calendar, icalcomponent* event) {
    ReadEvent read;
    read.uid = Text(icalcomponent_get_uid(event));
    read.summary = Text(icalcomponent_get_summary(event));
    read.description = Text(icalcomponent_get_description(event));
    for (icalproperty* category = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY);
         category != nullptr;
         category = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
        // One string per CATEGORIES property, in file order.
        read.categories.push_back(Text(icalproperty_get_categories(category)));
    }
    // Priority stays 0 when the event gives none.
    if (icalproperty* priority = icalcomponent_get_first_property(event, ICAL_PRIORITY_PROPERTY)) {
        read.priority = icalproperty_get_priority(priority);
    }
    read.hasStamp = icalcomponent_get_first_property(event, ICAL_DTSTAMP_PROPERTY) != nullptr;
    // Either DTEND or DURATION counts as an end.
    read.hasEnd = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY) != nullptr ||
                  icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY) != nullptr;
    // All DTSTART fields stay at their defaults when DTSTART is absent.
    if (icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY)) {
        const icaltimetype written = icalproperty_get_dtstart(start);
        read.utc = icaltime_is_utc(written);
        // The date and time exactly as written, in whatever zone the file gives.
        read.wallClock =
            DateTime{std::chrono::year{written.year} / std::chrono::month{unsigned(written.month)} /
                         std::chrono::day{unsigned(written.day)},
                     written.hour, written.minute};
        icaltimezone* zone = nullptr;
        if (icalparameter* tzid = icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER)) {
            read.tzid = Text(icalparameter_get_tzid(tzid));
            // The file's own definition, not the library's copy of the zone.
            zone = icalcomponent_get_timezone(calendar, read.tzid.c_str());
        }
        // A UTC time is converted with the UTC zone; any other time uses the zone found through
        // its TZID, which stays null when there is no TZID.
        read.utcSeconds =
            icaltime_as_timet_with_zone(written, read.utc ? icaltimezone_get_utc_timezone() : zone);
    }
    // Alarms are kept in file order.
    for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
         alarm != nullptr; alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        read.alarms.push_back(ReadAlarmOf(alarm));
    }
    return read;
}

}  // namespace

ReadCalendar ReadICalendar(const std::string& text) {
    ReadCalendar read;
    // Line checks run on the raw text before parsing, so line-end and length problems are reported
    // even when parsing fails.
    CheckLines(text, read.problems);
    std::unique_ptr<icalcomponent, ComponentFree> calendar(icalparser_parse_string(text.c_str()));
    // A failed parse or a top-level component other than VCALENDAR ends the reading with no
    // events.
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT) {
        read.problems.push_back("not one VCALENDAR");
        return read;
    }
    // Runs before CollectErrors because the check can leave X-LIC-ERROR properties, which are then
    // collected with the parser's own.
    if (!icalrestriction_check(calendar.get())) {
        read.problems.push_back("restrictions not met");
    }
    CollectErrors(calendar.get(), read.problems);
    for (const icalproperty_kind required : {ICAL_VERSION_PROPERTY, ICAL_PRODID_PROPERTY}) {
        if (icalcomponent_count_properties(calendar.get(), required) != 1) {
            read.problems.push_back(std::string("VCALENDAR needs one ") +
                                    icalproperty_kind_to_string(required));
        }
    }
    // When several X-WR-CALNAME properties appear, the last one read wins.
    for (icalproperty* x = icalcomponent_get_first_property(calendar.get(), ICAL_X_PROPERTY);
         x != nullptr; x = icalcomponent_get_next_property(calendar.get(), ICAL_X_PROPERTY)) {
        if (Text(icalproperty_get_x_name(x)) == "X-WR-CALNAME") {
            read.name = Text(icalproperty_get_x(x));
        }
    }
    for (icalcomponent* zone =
             icalcomponent_get_first_component(calendar.get(), ICAL_VTIMEZONE_COMPONENT);
         zone != nullptr;
         zone = icalcomponent_get_next_component(calendar.get(), ICAL_VTIMEZONE_COMPONENT)) {
        // A VTIMEZONE without a TZID property adds no id.
        if (icalproperty* tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY)) {
            read.zoneIds.push_back(Text(icalproperty_get_tzid(tzid)));
        }
    }
    for (icalcomponent* event =
             icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
         event != nullptr;
         event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        // Each event is checked and then read, so its problems follow those of earlier events and
        // the events keep file order.
        CheckEvent(event, read.problems);
        read.events.push_back(ReadEventOf(calendar.get(), event));
    }
    return read;
}

// sys_days counts days since 1970-01-01 UTC, and hours and minutes are added as durations, so
// 1970-01-02 00:30 gives 86400 + 1800 = 88200 and hour 24 rolls into the next day.
std::int64_t UtcSeconds(int year, unsigned month, unsigned day, int hour, int minute) {
    const std::chrono::sys_days date{std::chrono::year{year} / std::chrono::month{month} /
                                     std::chrono::day{day}};
    return std::chrono::duration_cast<std::chrono::seconds>(
               date.time_since_epoch() + std::chrono::hours{hour} + std::chrono::minutes{minute})
        .count();
}

}  // namespace rolmena::testing
