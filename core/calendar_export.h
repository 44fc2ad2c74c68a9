#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/listing.h"
#include "core/sorted_text_list.h"

// A person's listing as calendar events: what an exported calendar holds,
// decided here and written out elsewhere.
namespace rolmena {

// How long before an entry its reminder comes, in a calendar and on the desktop.
inline constexpr std::chrono::minutes kReminderLead{10};

struct CalendarEvent {
    // The same for the same entry of the same person in every export, so that
    // a calendar importing the file again updates the event instead of adding
    // a second one. ASCII.
    std::string uid;
    LocalMinute start;        // wall-clock time of the system's time zone
    std::string summary;      // the programme, UTF-8
    std::string description;  // the channel, UTF-8
    bool special = false;
};

// One event per entry of the listing, in listing order. Entries that hold no
// real date (a hand-edited file) are left out. `owner` is Windows-1252.
std::vector<CalendarEvent> CalendarEvents(std::string_view owner, const Listing& listing,
                                          const SortedTextList& channels, const DateTime& now);

// The calendar's name, UTF-8: "Rolmena - Ana".
std::string CalendarName(std::string_view owner);

}  // namespace rolmena
