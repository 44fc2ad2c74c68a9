#include "core/listed_entry.h"

#include "core/channels.h"
#include "core/lenient_number.h"
#include "core/win1252.h"

namespace rolmena {

namespace chr = std::chrono;

namespace {

// The channel number, right-aligned in three columns: "  0", " 32", "123".
constexpr std::size_t kChannelColumn = KeyColumn::kTime + 9;

// Two digits at `column`, or nothing.
std::optional<int> TwoDigits(std::string_view text, std::size_t column) {
    if (column + 2 > text.size()) {
        return std::nullopt;
    }
    const char tens = text[column];
    const char units = text[column + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') {
        return std::nullopt;
    }
    return (tens - '0') * 10 + (units - '0');
}

// The year ending in `digits` that lies nearest to `year`.
int NearestYear(int digits, int year) {
    int candidate = year - year % 100 + digits;
    if (candidate < year - 50) {
        candidate += 100;
    } else if (candidate > year + 49) {
        candidate -= 100;
    }
    return candidate;
}

std::string_view TrimmedRight(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

}  // namespace

std::optional<LocalMinute> ReadListedStart(std::string_view key, const DateTime& now) {
    if (key.size() < kEntryKeyLength) {
        return std::nullopt;
    }
    const std::optional<int> keyMonth = TwoDigits(key, KeyColumn::kMonth);
    const std::optional<int> day = TwoDigits(key, KeyColumn::kDay);
    const std::optional<int> hour = TwoDigits(key, KeyColumn::kTime);
    const std::optional<int> minute = TwoDigits(key, KeyColumn::kTime + 3);
    const std::optional<int> yearDigits = TwoDigits(key, KeyColumn::kYear);
    if (!keyMonth || !day || !hour || !minute || !yearDigits || *keyMonth < 1 || *keyMonth > 24 ||
        *hour > 24 || *minute > 59) {
        return std::nullopt;
    }
    const int month = *keyMonth > 12 ? *keyMonth - 12 : *keyMonth;
    const chr::year_month_day date{chr::year{NearestYear(*yearDigits, int(now.date.year()))},
                                   chr::month{unsigned(month)}, chr::day{unsigned(*day)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    return ToLocalMinute(DateTime{date, *hour, *minute});
}

std::optional<ListedEntry> ReadListedEntry(std::string_view key, std::string_view line,
                                           const DateTime& now) {
    const std::optional<LocalMinute> start = ReadListedStart(key, now);
    if (!start) {
        return std::nullopt;
    }
    ListedEntry entry;
    entry.start = *start;
    entry.channel = LenientNumber(key.substr(kChannelColumn, 3));
    // The line is what the listing shows and keeps; the key stands in when a
    // line is too short to hold a programme field.
    if (line.size() >= LineColumn::kProgramme + LineColumn::kClosingLength) {
        entry.programme =
            TrimmedRight(line.substr(LineColumn::kProgramme, line.size() - LineColumn::kProgramme -
                                                                 LineColumn::kClosingLength));
    } else {
        entry.programme = TrimmedRight(
            key.substr(KeyColumn::kProgramme, KeyColumn::kYear - KeyColumn::kProgramme));
    }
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
