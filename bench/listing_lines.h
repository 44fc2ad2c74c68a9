#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/listing.h"

namespace rolmena::bench {

// A listing of n entries spread over the year 2026, as display lines in key
// order: every one still to come on its first day at midnight.
inline std::vector<std::string> SortedLines(int n) {
    using namespace std::chrono_literals;
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(n));
    // Spread as a real listing is, over the months, days, hours and minutes
    // of the year: entries rarely share their minute.
    for (int i = 0; i < n; ++i) {
        const int month = 1 + i % 12;
        const int day = 1 + (i / 12) % 28;
        const int hour = (i / 336) % 24;
        const int minute = ((i / 8064) % 12) * 5;
        const std::chrono::year_month_day date{2026y, std::chrono::month(unsigned(month)),
                                               std::chrono::day(unsigned(day))};
        const std::string programme = "Programa " + std::to_string(i);
        keys.push_back(MakeEntryKey({.keyMonth = month,
                                     .day = day,
                                     .hour = hour,
                                     .minute = minute,
                                     .channel = i % 56,
                                     .programme = programme,
                                     .date = date,
                                     .kind = i % 3 == 0 ? EntryKind::Special : EntryKind::Normal}));
    }
    Listing listing;
    Listing::RestoredEntries entries;
    for (const std::string& key : keys) {
        entries.lines.push_back(DisplayLineFromKey(key));
    }
    entries.keys = std::move(keys);
    listing.Restore(std::move(entries));
    return listing.Lines();
}

}  // namespace rolmena::bench
