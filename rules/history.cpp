/*
 * Keeps a member's history of showings as a vector of records, plus a map from entry identity to
 * record place, and reads and writes that history as text in [entrada] sections. Any call that can
 * change records (Add, At, NoteDeleted through Add, and Prune) drops the map, and the next
 * PlaceOfEntry rebuilds it from every record. Places handed out stay valid across Add, which only
 * appends, but not across a Prune that removes records. ParseHistory turns section text into
 * records, reporting and skipping what it cannot read. FormatHistory writes the fields back and
 * leaves out the empty ones, and the file functions wrap both.
 */
#include "rules/history.h"

#include <algorithm>
#include <charconv>
#include <numeric>

#include "core/calendar.h"
#include "core/data_files.h"
#include "core/durable_file.h"
#include "core/listing.h"
#include "core/win1252.h"
#include "rules/section_file.h"

namespace rolmena::rules {

namespace fs = std::filesystem;

namespace {

// Gives the number written by the two ASCII digits at `at`, so "14" gives 14. It gives nothing
// when either character is not a digit or the text ends before both.
std::optional<int> TwoDigitsAt(std::string_view text, std::size_t at) {
    if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
        text[at + 1] > '9') {
        return std::nullopt;
    }
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Drops trailing spaces only. A text made only of spaces, or an empty text, gives an empty view.
std::string_view TrimmedRight(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string Quoted(std::string_view text) {
    return "“" + std::string(text) + "”";
}

// Accepts only a text that std::from_chars reads to its very end. "4" gives 4, while " 4", "4a",
// an empty text or a value beyond int give nothing. A leading minus is read, so callers check the
// range themselves.
std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string EntryIdentity(std::string_view key) {
    // A text too short to be a key gives the empty identity, which PlaceOfEntry never matches.
    if (key.size() < kEntryKeyLength) {
        return {};
    }
    std::string identity;
    identity.reserve(64);
    identity += key.substr(KeyColumn::kYear, 2);
    // A key month above 12 stands for a month of the next year and is brought back to its calendar
    // month, so "14" becomes "02". A month column that is not two digits is copied unchanged.
    const std::optional<int> month = TwoDigitsAt(key, KeyColumn::kMonth);
    if (month && *month > 12) {
        identity += TwoDigit(*month - 12);
    } else {
        identity += key.substr(KeyColumn::kMonth, 2);
    }
    identity += key.substr(KeyColumn::kDay, 2);
    // Five columns of the time (hh:mm), then three channel columns that start nine columns after
    // the time. With the date these make the 14 characters that the planner reads back as a slot.
    identity += key.substr(KeyColumn::kTime, 5);
    identity += key.substr(KeyColumn::kTime + 9, 3);  // the channel, right-aligned
    identity += '|';
    // The programme text runs from its column up to the year column. Trailing filler spaces are
    // dropped and letters are put in capitals, so keys that differ only in case or padding share
    // an identity.
    identity += win1252::ToUpper(
        TrimmedRight(key.substr(KeyColumn::kProgramme, KeyColumn::kYear - KeyColumn::kProgramme)));
    return identity;
}

HistoryRecord RecordOfShowing(const guide::Programme& programme, const guide::Channel& guideChannel,
                              std::optional<int> catalogueNumber) {
    // The record keeps the default origin Rule and an empty entry key until an entry is made from
    // it.
    HistoryRecord record;
    record.start = programme.start;
    record.channel = catalogueNumber;
    record.guideChannel = guideChannel.id;
    record.seriesKey = guide::SeriesKey(programme.title);
    const guide::Episode episode = guide::EpisodeOf(programme);
    // Unknown numbers leave the record's default episode, so an unknown value from the guide is
    // never stored.
    if (episode.numbers.Known()) {
        record.episode = episode.numbers;
    }
    record.subTitle = episode.subTitle;
    record.description = DescriptionPrint::Of(programme.description);
    return record;
}

History::History(std::vector<HistoryRecord> records) : records_(std::move(records)) {}

// Appending keeps every earlier place valid. The map is dropped because the new record may carry
// an entry key.
std::size_t History::Add(HistoryRecord record) {
    records_.push_back(std::move(record));
    ForgetEntries();
    return records_.size() - 1;
}

HistoryRecord& History::At(std::size_t place) {
    // The entry key may change through the reference.
    ForgetEntries();
    // A place past the end throws std::out_of_range, as vector::at does.
    return records_.at(place);
}

// Builds the identity map in one pass over all records, on the first look-up after a change.
// Records without an entry key are left out.
std::optional<std::size_t> History::PlaceOfEntry(std::string_view key) const {
    if (!entriesKnown_) {
        byEntry_.clear();
        for (std::size_t place = 0; place < records_.size(); ++place) {
            if (!records_[place].entryKey.empty()) {
                // A later record of the same entry is the one that counts.
                byEntry_[EntryIdentity(records_[place].entryKey)] = place;
            }
        }
        entriesKnown_ = true;
    }
    const auto found = byEntry_.find(EntryIdentity(key));
    // A lookup key shorter than an entry key gives the empty identity. It is refused here even if
    // some stored key also came out empty.
    if (found == byEntry_.end() || found->first.empty()) {
        return std::nullopt;
    }
    return found->second;
}

// The pointer points into records_ and lasts only until the next call that adds or removes
// records.
const HistoryRecord* History::ForEntry(std::string_view key) const {
    const std::optional<std::size_t> place = PlaceOfEntry(key);
    return place ? &records_[*place] : nullptr;
}

// A known entry is only flagged. The result is false when it was already deleted, so a repeated
// deletion reports no change.
bool History::NoteDeleted(std::string_view key, const ZoneRules& zone) {
    if (const std::optional<std::size_t> place = PlaceOfEntry(key)) {
        HistoryRecord& record = records_[*place];
        const bool changed = !record.deleted;
        record.deleted = true;
        return changed;
    }
    // Otherwise the key itself is read for its date and time. An unorderable key, one without year
    // digits, or one too short gives false, and nothing is recorded.
    const KeyTime time = ReadKeyTime(key);
    if (!time.orderable || time.yearDigits < 0 || key.size() < kEntryKeyLength) {
        return false;
    }
    // Trace: year digits 26, key month 14, day 3 and 21:30 give the wall time 2026-02-03 21:30.
    // date.ok() rejects a day the month lacks, such as 30 in February.
    const int month = time.keyMonth > 12 ? time.keyMonth - 12 : time.keyMonth;
    const std::chrono::year_month_day date{std::chrono::year(2000 + time.yearDigits),
                                           std::chrono::month(unsigned(month)),
                                           std::chrono::day(unsigned(time.day))};
    if (!date.ok()) {
        return false;
    }
    const LocalMinute wall = std::chrono::local_days(date) + std::chrono::hours(time.hour) +
                             std::chrono::minutes(time.minute);
    const std::string programme = win1252::ToUtf8(
        TrimmedRight(key.substr(KeyColumn::kProgramme, KeyColumn::kYear - KeyColumn::kProgramme)));
    const guide::TitleParts title = guide::SplitTitle(programme);
    HistoryRecord record;
    record.origin = Origin::Typed;
    record.start = ToInstant(wall, zone).instant;
    // The channel columns are right-aligned, as in "  4", so leading spaces are cut before
    // reading. Columns holding only spaces leave an empty text, and the channel stays unknown.
    std::string_view channel = key.substr(KeyColumn::kTime + 9, 3);
    channel.remove_prefix(std::min(channel.find_first_not_of(' '), channel.size()));
    record.channel = WholeNumber(channel);
    record.seriesKey = title.seriesKey;
    if (title.numbers.Known()) {
        record.episode = title.numbers;
    }
    // The record keeps the key as given, so a later PlaceOfEntry for the same entry finds this
    // record instead of making another.
    record.entryKey = std::string(key);
    record.deleted = true;
    Add(std::move(record));
    return true;
}

// The age rule runs first, then the count rule. The result compares only the size before and
// after, and the map is dropped only when something went.
bool History::Prune(std::chrono::sys_seconds now) {
    const std::size_t before = records_.size();
    const auto oldest = now - kKeptFor;
    std::erase_if(records_,
                  [oldest](const HistoryRecord& record) { return record.start < oldest; });
    if (records_.size() > kMostRecords) {
        // The newest kMostRecords showings stay, in the order they were added.
        std::vector<std::chrono::sys_seconds> starts;
        starts.reserve(records_.size());
        for (const HistoryRecord& record : records_) {
            starts.push_back(record.start);
        }
        // nth_element puts at `cut` a start that every element before it does not exceed, so
        // exactly kMostRecords starts lie from cut to the end.
        const auto cut = starts.begin() + std::ptrdiff_t(records_.size() - kMostRecords);
        std::nth_element(starts.begin(), cut, starts.end());
        const std::chrono::sys_seconds least = *cut;
        // Showings at the cut itself are kept while there is room, earliest added first.
        std::size_t atCutKept = std::size_t(
            std::count_if(records_.begin(), records_.end(),
                          [least](const HistoryRecord& record) { return record.start > least; }));
        std::vector<HistoryRecord> kept;
        kept.reserve(kMostRecords);
        for (HistoryRecord& record : records_) {
            // Worked with kMostRecords taken as 3 and starts 1,2,2,3,4 in added order. least is 2
            // and two starts lie above it, so the first 2 is kept as the third record and the
            // second 2 goes. What remains is 2,3,4 in added order.
            if (record.start > least || (record.start == least && atCutKept++ < kMostRecords)) {
                kept.push_back(std::move(record));
            }
        }
        records_ = std::move(kept);
    }
    if (records_.size() == before) {
        return false;
    }
    ForgetEntries();
    return true;
}

// The limit counts the name's UTF-8 bytes plus the history extension against 255, and is checked
// before any path is built.
fs::path HistoryFile(const fs::path& dataDirectory, std::string_view name) {
    constexpr std::size_t kLongestFileName = 255;
    if (win1252::ToUtf8(name).size() + kHistoryFileExtension.size() > kLongestFileName) {
        throw UnsafeNameError(std::string(name));
    }
    // The listing file's name with another ending; "" gives ".pgl" there.
    const fs::path listing = ListingFile(dataDirectory, name);
    // Cuts as many code units as the listing extension has from the end of the listing's file name
    // and appends the history extension, in the listing's directory. For example, a listing named
    // "casa" plus its extension gives "casa.historico" beside it.
    std::u8string file = listing.filename().u8string();
    file.resize(file.size() - kListingExtension.size());
    const std::string_view ending = kHistoryFileExtension;
    return listing.parent_path() / (file + std::u8string(ending.begin(), ending.end()));
}

// Keys are matched in unaccented form (inicio, serie, episodio, subtitulo, descricao, excluida),
// while FormatHistory writes the accented ones. Origin, yes/no, series and sub-title values are
// compared after FoldedWords. A repeated key overwrites the earlier value.
HistoryFileContents ParseHistory(std::string_view text) {
    SectionText sections = ParseSections(text);
    HistoryFileContents contents;
    contents.problems = std::move(sections.problems);
    std::vector<HistoryRecord> records;
    for (const Section& section : sections.sections) {
        // A section of any other name is reported at its line and skipped whole.
        if (section.name != "entrada") {
            contents.problems.push_back(
                LineProblem(section.line, "seção desconhecida " + Quoted(section.name)));
            continue;
        }
        HistoryRecord record;
        bool hasOrigin = false;
        bool hasStart = false;
        for (const SectionEntry& entry : section.entries) {
            const auto problem = [&](std::string_view what) {
                contents.problems.push_back(LineProblem(entry.line, what));
            };
            const std::string folded = guide::FoldedWords(entry.value);
            if (entry.key == "origem") {
                hasOrigin = true;
                if (folded == "regra") {
                    record.origin = Origin::Rule;
                } else if (folded == "guia") {
                    record.origin = Origin::Guide;
                } else if (folded == "digitada") {
                    record.origin = Origin::Typed;
                } else {
                    // An unreadable origin clears hasOrigin even after a good one, so the whole
                    // section is then dropped.
                    hasOrigin = false;
                    problem("origem desconhecida " + Quoted(entry.value));
                }
            } else if (entry.key == "regra") {
                record.rule = entry.value;
            } else if (entry.key == "inicio") {
                const auto start = ReadLocalTimeText(entry.value);
                if (start) {
                    record.start = *start;
                    hasStart = true;
                } else {
                    problem("início inválido " + Quoted(entry.value));
                }
            } else if (entry.key == "canal") {
                const auto number = WholeNumber(entry.value);
                // Channels are limited to 0..999, which fit the three channel columns of a key.
                if (number && *number >= 0 && *number <= 999) {
                    record.channel = number;
                } else {
                    problem("canal inválido " + Quoted(entry.value));
                }
            } else if (entry.key == "canal do guia") {
                record.guideChannel = entry.value;
            } else if (entry.key == "serie") {
                record.seriesKey = folded;
            } else if (entry.key == "episodio") {
                const auto numbers = guide::EpisodeNumbers::FromText(entry.value);
                if (numbers) {
                    record.episode = *numbers;
                } else {
                    problem("episódio inválido " + Quoted(entry.value));
                }
            } else if (entry.key == "subtitulo") {
                record.subTitle = folded;
            } else if (entry.key == "descricao") {
                const auto print = DescriptionPrint::FromText(entry.value);
                if (print) {
                    record.description = *print;
                } else {
                    problem("descrição inválida");
                }
            } else if (entry.key == "listagem") {
                const auto key = win1252::FromUtf8(entry.value);
                // The key must convert to Windows-1252 and have exactly a key's length, so a
                // stored key read from the file is never too short for EntryIdentity.
                if (key && key->size() == kEntryKeyLength) {
                    record.entryKey = *key;
                } else {
                    problem("entrada da listagem inválida " + Quoted(entry.value));
                }
            } else if (entry.key == "excluida" || entry.key == "fora do guia") {
                // Both yes/no keys share one parser. Any value other than sim or nao leaves the
                // flag at false or at its earlier value.
                bool& flag = entry.key == "excluida" ? record.deleted : record.goneFromGuide;
                if (folded == "sim" || folded == "nao") {
                    flag = folded == "sim";
                } else {
                    problem("esperava sim ou não, e não " + Quoted(entry.value));
                }
            } else {
                problem("chave desconhecida " + Quoted(entry.key));
            }
        }
        // A section without origin or start is dropped, with one problem at its header line. When
        // both are missing, the missing origin is the one reported.
        if (!hasOrigin || !hasStart) {
            contents.problems.push_back(
                LineProblem(section.line, !hasOrigin ? "entrada sem origem; deixada de lado"
                                                     : "entrada sem início; deixada de lado"));
            continue;
        }
        records.push_back(std::move(record));
    }
    contents.history = History(std::move(records));
    return contents;
}

// Writes the three header comment lines, then one section per record in record order. Optional
// fields appear only when set, and the flags only when true, since parsing defaults them to false.
// The series line is written even when empty, and the start is written as local time in `zone`.
std::string FormatHistory(const History& history, const ZoneRules& zone) {
    std::string text =
        "# Histórico de séries e favoritos (Rolmena): o que as regras e o guia puseram\n"
        "# na listagem de um membro da casa, e o que ele excluiu dela. As regras não\n"
        "# põem de volta o que foi excluído.\n";
    for (const HistoryRecord& record : history.Records()) {
        text += "\n[entrada]\norigem = ";
        text += record.origin == Origin::Rule    ? "regra\n"
                : record.origin == Origin::Guide ? "guia\n"
                                                 : "digitada\n";
        // The rule name is written only for Origin::Rule, so it is not kept for records of other
        // origins.
        if (record.origin == Origin::Rule) {
            text += "regra = " + OneLine(record.rule) + "\n";
        }
        text += "início = " + LocalTimeText(record.start, zone) + "\n";
        if (record.channel) {
            text += "canal = " + std::to_string(*record.channel) + "\n";
        }
        if (!record.guideChannel.empty()) {
            text += "canal do guia = " + OneLine(record.guideChannel) + "\n";
        }
        text += "série = " + OneLine(record.seriesKey) + "\n";
        if (record.episode.Known()) {
            text += "episódio = " + record.episode.Text() + "\n";
        }
        if (!record.subTitle.empty()) {
            text += "subtítulo = " + OneLine(record.subTitle) + "\n";
        }
        if (!record.description.Empty()) {
            text += "descrição = " + record.description.Text() + "\n";
        }
        if (!record.entryKey.empty()) {
            // The key is held in Windows-1252 and written as UTF-8. ParseHistory converts it back
            // and checks its length.
            text += "listagem = " + win1252::ToUtf8(record.entryKey) + "\n";
        }
        if (record.deleted) {
            text += "excluída = sim\n";
        }
        if (record.goneFromGuide) {
            text += "fora do guia = sim\n";
        }
    }
    return text;
}

// When ReadTextFile gives no text, the result is an empty history with no problems.
HistoryFileContents ReadHistoryFile(const fs::path& path) {
    const std::optional<std::string> text = ReadTextFile(path);
    return text ? ParseHistory(*text) : HistoryFileContents{};
}

void WriteHistoryFile(const fs::path& path, const History& history, const ZoneRules& zone) {
    // The whole text is formatted first, then handed to ReplaceFile in one piece.
    ReplaceFile(path, FormatHistory(history, zone));
}

}  // namespace rolmena::rules
