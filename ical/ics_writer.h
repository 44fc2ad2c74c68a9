#pragma once

#include <string>
#include <vector>

#include "core/calendar_export.h"
#include "core/date_time.h"

// Calendar events as an iCalendar file (RFC 5545), written by libical.
namespace rolmena {

struct CalendarFileOptions {
    // The system's time zone by its tz database name ("Europe/Lisbon"). The
    // file carries its definition, so that the times stay right across a
    // change to or from summer time wherever the calendar is. "UTC" writes
    // times in UTC; a zone the system's database does not have writes
    // floating times, which every calendar shows at the same wall-clock time.
    std::string timeZone;
    // Now, on the wall clock of that zone: when the file was made.
    DateTime stamp;
    // The calendar's name, UTF-8.
    std::string name;
};

// The whole file, UTF-8 with CR LF line ends. Each event starts at its time
// and has no end of its own, and is reminded of kReminderLead before; a
// special one is of the highest priority and in the category "Especial".
std::string WriteICalendar(const std::vector<CalendarEvent>& events,
                           const CalendarFileOptions& options);

}  // namespace rolmena
