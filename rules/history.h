#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/time_zone.h"
#include "guide/guide.h"
#include "guide/series_key.h"
#include "rules/description_print.h"

// A member's history of showings: what rules added to the listing, what the
// member added from the guide, and what the member deleted from it. Rules
// read it to tell a showing that is new for the member from one already seen,
// and never add again an entry the member deleted; the agenda reads it to say
// which rule made an entry and whether the guide still has it.
//
// Kept in "<name>.historico" beside the listing, UTF-8 text that people can
// read, one [entrada] section per showing:
//
//   [entrada]
//   origem = regra                         (or: guia, digitada)
//   regra = Novelas                        (for origem = regra)
//   início = 2026-05-04 21:30 -03:00
//   canal = 4                              (the catalogue's number)
//   canal do guia = rtp1.pt
//   série = barman                         (guide::SeriesKey)
//   episódio = t1e4                        (guide::EpisodeNumbers::Text)
//   subtítulo = o primeiro turno           (folded)
//   descrição = 2c1f0a9e 8d3b... (DescriptionPrint::Text)
//   listagem = 05 04  -  21:30  -   4  -  Barman - Ep. 4 ...26SegN
//   excluída = sim                         (the member deleted it)
//   fora do guia = sim                     (a newer guide no longer has it)
//
// Only "origem" and "início" are required. The history is bounded: a record
// goes once its showing started more than kKeptFor ago (about six months),
// and beyond kMostRecords records the oldest showings go first.
namespace rolmena::rules {

inline constexpr std::string_view kHistoryFileExtension = ".historico";

enum class Origin : std::uint8_t {
    Rule,   // a rule added it
    Guide,  // the member added it from the guide
    Typed,  // typed in the agenda; recorded only once deleted
};

struct HistoryRecord {
    Origin origin = Origin::Rule;
    std::string rule;  // the rule's display name, for Origin::Rule
    std::chrono::sys_seconds start{};
    std::optional<int> channel;  // the catalogue's number
    std::string guideChannel;    // the guide channel's id, when it came from a guide
    std::string seriesKey;
    guide::EpisodeNumbers episode;
    std::string subTitle;  // guide::FoldedWords
    DescriptionPrint description;
    // The listing key (Windows-1252) the showing became; empty when it never
    // became an entry.
    std::string entryKey;
    bool deleted = false;
    bool goneFromGuide = false;

    bool operator==(const HistoryRecord&) const = default;
};

// What identifies a listing entry across the ways its key is written: the
// entry's real year, month and day (a key of next year's month 14 and one of
// month 2 read a year later are the same entry), time, channel and programme
// text in capitals without the spaces that fill it. Empty for a text shorter
// than a key.
std::string EntryIdentity(std::string_view key);

// The record of a guide's showing: its start, channel, series, episode,
// sub-title and description print; origin Rule, no entry yet.
HistoryRecord RecordOfShowing(const guide::Programme& programme, const guide::Channel& guideChannel,
                              std::optional<int> catalogueNumber);

class History {
  public:
    static constexpr std::chrono::days kKeptFor{183};
    static constexpr std::size_t kMostRecords = 20'000;

    History() = default;
    explicit History(std::vector<HistoryRecord> records);

    const std::vector<HistoryRecord>& Records() const { return records_; }
    std::size_t Size() const { return records_.size(); }

    // Adds a record and gives its place.
    std::size_t Add(HistoryRecord record);
    HistoryRecord& At(std::size_t place);

    // The record of the listing entry that has this key (by EntryIdentity),
    // or nothing: for the agenda's "pela regra 'Novelas'" and "não está mais
    // no guia".
    const HistoryRecord* ForEntry(std::string_view key) const;
    std::optional<std::size_t> PlaceOfEntry(std::string_view key) const;

    // The member deleted the listing entry with this key: its record is
    // marked deleted, or, for an entry typed by hand, a record of origin
    // Typed is made from the key (its start read in the zone). Gives whether
    // the history changed.
    bool NoteDeleted(std::string_view key, const ZoneRules& zone);

    // Drops the records of showings that started more than kKeptFor before
    // `now`, then the oldest showings beyond kMostRecords. Gives whether any
    // went.
    bool Prune(std::chrono::sys_seconds now);

  private:
    void ForgetEntries() {
        byEntry_.clear();
        entriesKnown_ = false;
    }

    std::vector<HistoryRecord> records_;
    // Record places by EntryIdentity, built at the first look-up after a
    // change.
    mutable std::unordered_map<std::string, std::size_t> byEntry_;
    mutable bool entriesKnown_ = false;
};

// The member's history file: the name (Windows-1252) followed by
// ".historico". Throws UnsafeNameError as RuleFile does.
std::filesystem::path HistoryFile(const std::filesystem::path& dataDirectory,
                                  std::string_view name);

struct HistoryFileContents {
    History history;
    // Each line or record passed over and why, in Portuguese, by line.
    std::vector<std::string> problems;
    bool Clean() const { return problems.empty(); }
};

HistoryFileContents ParseHistory(std::string_view text);
std::string FormatHistory(const History& history, const ZoneRules& zone);
// No file reads as an empty history, cleanly. Throws FileError when the file
// is there but cannot be read.
HistoryFileContents ReadHistoryFile(const std::filesystem::path& path);
// Writes durably (ReplaceFile). Throws FileError.
void WriteHistoryFile(const std::filesystem::path& path, const History& history,
                      const ZoneRules& zone);

}  // namespace rolmena::rules
