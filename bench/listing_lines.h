#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/listing.h"

namespace rolmena::bench {

// The display lines, in key order, of n entries whose i-th falls on
// `dayOf(i)`, with the key month `keyMonthOf(date)`. Spread as a real listing
// is, over the hours and minutes of its days: entries rarely share their
// minute.
template <typename DayOf, typename KeyMonthOf>
std::vector<std::string> LinesOver(int n, DayOf dayOf, KeyMonthOf keyMonthOf) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::chrono::year_month_day date = dayOf(i);
        const int hour = (i / 336) % 24;
        const int minute = ((i / 8064) % 12) * 5;
        const std::string programme = "Programa " + std::to_string(i);
        keys.push_back(MakeEntryKey({.keyMonth = keyMonthOf(date),
                                     .day = int(unsigned(date.day())),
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

// A listing of n entries spread over the year 2026: every one still to come
// on its first day at midnight.
inline std::vector<std::string> SortedLines(int n) {
    using namespace std::chrono_literals;
    return LinesOver(
        n,
        [](int i) {
            return std::chrono::year_month_day{2026y, std::chrono::month(unsigned(1 + i % 12)),
                                               std::chrono::day(unsigned(1 + (i / 12) % 28))};
        },
        [](std::chrono::year_month_day date) { return int(unsigned(date.month())); });
}

// A listing of n entries spread over the 336 days after `today`, for a
// program that reads the system's clock: every one is still to come the day
// after `today`. Those of next year carry its months (13..24) in their keys,
// as the agenda gives them.
inline std::vector<std::string> LinesAhead(int n, std::chrono::year_month_day today) {
    const std::chrono::sys_days tomorrow = std::chrono::sys_days(today) + std::chrono::days(1);
    return LinesOver(
        n, [tomorrow](int i) { return std::chrono::year_month_day{tomorrow + std::chrono::days(i % 336)}; },
        [today](std::chrono::year_month_day date) {
            const int month = int(unsigned(date.month()));
            return date.year() > today.year() ? month + 12 : month;
        });
}

}  // namespace rolmena::bench
