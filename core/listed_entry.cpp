/*
 * Rebuilds a calendar-ready entry from a listing key and its display line. ReadKeyTime gives the
 * key's month, day, time and year digits. ReadListedStart turns these into a local minute, taking
 * the year nearest to now. ReadListedEntry then adds the channel, programme and kind.
 * ChannelCaption and EntryTitle turn the channel and programme into UTF-8 names through the
 * channel catalogue.
 */
#include "core/listed_entry.h"

#include "core/channels.h"
#include "core/lenient_number.h"
#include "core/win1252.h"

namespace rolmena {

namespace chr = std::chrono;

namespace {

// The channel number, right-aligned in three columns: "  0", " 32", "123".
constexpr std::size_t kChannelColumn = KeyColumn::kTime + 9;

// The year ending in `digits` that lies nearest to `year`.
int NearestYear(int digits, int year) {
    // The window runs from year - 50 to year + 49. For year 2024 and digits 99, the candidate 2099
    // lies past 2073, so the result is 1999.
    int candidate = year - year % 100 + digits;
    if (candidate < year - 50) {
        candidate += 100;
    } else if (candidate > year + 49) {
        candidate -= 100;
    }
    return candidate;
}

std::string_view TrimmedRight(std::string_view text) {
    // An empty or all-space text gives an empty view.
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

}  // namespace

std::optional<LocalMinute> ReadListedStart(std::string_view key, const DateTime& now) {
    return ReadListedStart(ReadKeyTime(key), now);
}

std::optional<LocalMinute> ReadListedStart(const KeyTime& time, const DateTime& now) {
    // Fields that ReadKeyTime could not read arrive as -1. Hour 24 passes this check.
    if (time.keyMonth < 1 || time.keyMonth > 24 || time.day < 0 || time.hour < 0 ||
        time.hour > 24 || time.minute < 0 || time.minute > 59 || time.yearDigits < 0) {
        return std::nullopt;
    }
    // Key months 13 to 24 stand for months 1 to 12, so key month 14 is February. The year comes
    // from the year digits.
    const int month = time.keyMonth > 12 ? time.keyMonth - 12 : time.keyMonth;
    const chr::year_month_day date{chr::year{NearestYear(time.yearDigits, int(now.date.year()))},
                                   chr::month{unsigned(month)}, chr::day{unsigned(time.day)}};
    // This rejects day 0, 31 April and 29 February of a common year.
    if (!date.ok()) {
        return std::nullopt;
    }
    return ToLocalMinute(DateTime{date, time.hour, time.minute});
}

std::optional<ListedEntry> ReadListedEntry(std::string_view key, std::string_view line,
                                           const DateTime& now) {
    const std::optional<LocalMinute> start = ReadListedStart(key, now);
    if (!start) {
        return std::nullopt;
    }
    ListedEntry entry;
    entry.start = *start;
    // LenientNumber skips the spaces of the right alignment, so " 32" reads as 32.
    entry.channel = LenientNumber(key.substr(kChannelColumn, 3));
    // The line is what the listing shows and keeps; the key stands in when a
    // line is too short to hold a programme field.
    if (line.size() >= LineColumn::kProgramme + LineColumn::kClosingLength) {
        // The programme field runs from its column up to the closing columns, with its filling
        // spaces dropped.
        entry.programme =
            TrimmedRight(line.substr(LineColumn::kProgramme, line.size() - LineColumn::kProgramme -
                                                                 LineColumn::kClosingLength));
    } else {
        entry.programme = TrimmedRight(
            key.substr(KeyColumn::kProgramme, KeyColumn::kYear - KeyColumn::kProgramme));
    }
    // Any character other than Special's marks a Normal entry.
    entry.kind = key[KeyColumn::kKind] == static_cast<char>(EntryKind::Special) ? EntryKind::Special
                                                                                : EntryKind::Normal;
    return entry;
}

std::string ChannelCaption(int channel, const SortedTextList& channels) {
    const std::optional<std::size_t> found = FindChannel(channels, channel);
    if (!found) {
        return "Canal " + std::to_string(channel);
    }
    const std::string name = win1252::ToUtf8(ChannelName(channels[*found]));
    // Channel 0 shows only its catalogue name, without a number.
    if (channel == 0) {
        return name;
    }
    return "Canal " + std::to_string(channel) + " - " + name;
}

std::string EntryTitle(const ListedEntry& entry, const SortedTextList& channels) {
    if (entry.programme.empty()) {
        return ChannelCaption(entry.channel, channels);
    }
    return win1252::ToUtf8(entry.programme);
}

}  // namespace rolmena
