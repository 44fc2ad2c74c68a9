#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"

// An iCalendar file read back by libical, as a calendar program that uses it
// would import it, with everything the parser or RFC 5545's rules found
// wrong in it.
namespace rolmena::testing {

struct ReadAlarm {
    std::string action;
    int triggerSeconds = 0;  // from the start of the event
    bool fromStart = true;   // RELATED=START, the default
    std::string description;
};

struct ReadEvent {
    std::string uid;
    std::string summary;
    std::string description;
    std::vector<std::string> categories;
    int priority = 0;  // 0: none given
    bool hasStamp = false;
    bool hasEnd = false;  // DTEND or DURATION
    std::string tzid;     // of DTSTART; empty for UTC or floating
    bool utc = false;
    DateTime wallClock;           // DTSTART as written
    std::int64_t utcSeconds = 0;  // DTSTART in UTC, through the file's own VTIMEZONE
    std::vector<ReadAlarm> alarms;
};

struct ReadCalendar {
    std::vector<ReadEvent> events;
    std::vector<std::string> zoneIds;  // of the VTIMEZONE components
    std::string name;                  // X-WR-CALNAME
    // Each problem found: a parse error (X-LIC-ERROR), a property that
    // RFC 5545 requires or forbids, a line not ended by CR LF or longer
    // than 75 octets. Empty for a file that imports without a warning.
    std::vector<std::string> problems;
};

ReadCalendar ReadICalendar(const std::string& text);

// Seconds since the epoch of a UTC date and time.
std::int64_t UtcSeconds(int year, unsigned month, unsigned day, int hour, int minute);

}  // namespace rolmena::testing
