#include "core/calendar_export.h"

#include <cstdint>
#include <cstdio>
#include <map>

#include "core/listed_entry.h"
#include "core/win1252.h"

namespace rolmena {

namespace {

// FNV-1a: the same 64 bits for the same text on every machine and in every
// run, which std::hash does not promise.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// What makes an entry the same entry between exports: its person, its moment,
// its channel, its programme in capitals (a special entry's key comes back in
// capitals when the listing is opened again) and its kind.
std::string Identity(std::string_view owner, const ListedEntry& entry) {
    std::string identity(owner);
    identity += '\n';
    identity += std::to_string(entry.start.time_since_epoch().count());
    identity += '\n';
    identity += std::to_string(entry.channel);
    identity += '\n';
    identity += win1252::ToUpper(entry.programme);
    identity += '\n';
    identity += static_cast<char>(entry.kind);
    return identity;
}

std::string Uid(const ListedEntry& entry, std::uint64_t hash, int occurrence) {
    const DateTime start = FromLocalMinute(entry.start);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d-%016llx", int(start.date.year()),
                  unsigned(start.date.month()), unsigned(start.date.day()), start.hour,
                  start.minute, static_cast<unsigned long long>(hash));
    std::string uid = text;
    // Two identical entries may stand in one listing: each keeps its own event.
    if (occurrence > 1) {
        uid += '-' + std::to_string(occurrence);
    }
    return uid + "@rolmena";
}

}  // namespace

std::vector<CalendarEvent> CalendarEvents(std::string_view owner, const Listing& listing,
                                          const SortedTextList& channels, const DateTime& now) {
    std::vector<CalendarEvent> events;
    events.reserve(listing.Size());
    std::map<std::uint64_t, int> seen;
    for (std::size_t row = 0; row < listing.Size(); ++row) {
        const std::optional<ListedEntry> entry =
            ReadListedEntry(listing.Keys()[row], listing.Lines()[row], now);
        if (!entry) {
            continue;
        }
        const std::uint64_t hash = Fnv1a(Identity(owner, *entry));
        events.push_back({.uid = Uid(*entry, hash, ++seen[hash]),
                          .start = entry->start,
                          .summary = EntryTitle(*entry, channels),
                          .description = ChannelCaption(entry->channel, channels),
                          .special = entry->kind == EntryKind::Special});
    }
    return events;
}

std::string CalendarName(std::string_view owner) {
    if (owner.empty()) {
        return "Rolmena";
    }
    return "Rolmena - " + win1252::ToUtf8(owner);
}

}  // namespace rolmena
