#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/listing.h"
#include "core/sorted_text_list.h"

// One entry of a listing read back from its key and its display line: the
// moment it stands for, its channel, its programme and its kind. What a
// calendar or a reminder needs, and nothing a screen shows.
namespace rolmena {

struct ListedEntry {
    // Hour 24 is the next day's hour 0.
    LocalMinute start;
    int channel = 0;
    // As the listing shows it (capitals for a special entry), without the
    // spaces that fill its column. Windows-1252.
    std::string programme;
    EntryKind kind = EntryKind::Normal;
};

// The entry that a key and its line stand for. Its year is the one of the
// key's two year digits nearest to `now`, so an entry keeps its date when the
// listing stays open across New Year. Nothing when the key does not hold a
// date that exists (a hand-edited file).
std::optional<ListedEntry> ReadListedEntry(std::string_view key, std::string_view line,
                                           const DateTime& now);
// Only the moment, read from the key's digits alone.
std::optional<LocalMinute> ReadListedStart(std::string_view key, const DateTime& now);
// The same from the key's digits as the listing has read them.
std::optional<LocalMinute> ReadListedStart(const KeyTime& time, const DateTime& now);

// The channel as a person reads it, UTF-8: "Canal 32 - DCY - Discovery", or
// "Compromissos" for the appointments; "Canal 4" for a number the catalogue
// no longer has.
std::string ChannelCaption(int channel, const SortedTextList& channels);

// What an entry is called in a calendar or a reminder, UTF-8: its programme,
// or its channel when it has none.
std::string EntryTitle(const ListedEntry& entry, const SortedTextList& channels);

}  // namespace rolmena
