#include "core/listing.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>

#include "core/calendar.h"
#include "core/lenient_number.h"
#include "core/win1252.h"

namespace rolmena {

namespace chr = std::chrono;

namespace {

std::string RightAligned(int value, std::size_t width) {
    std::string text = std::to_string(value);
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The columns of a text from `first` on, as many as it has: a key rebuilt from
// a hand-edited listing file can be shorter than the layout.
std::string_view Columns(std::string_view text, std::size_t first,
                         std::size_t count = std::string_view::npos) {
    return first < text.size() ? text.substr(first, count) : std::string_view();
}

bool IsToday(int month, int day, const DateTime& now) {
    return static_cast<unsigned>(now.date.month()) == static_cast<unsigned>(month) &&
           static_cast<unsigned>(now.date.day()) == static_cast<unsigned>(day);
}

}  // namespace

std::string MakeEntryKey(const EntryKeyFields& entry) {
    std::string key = TwoDigit(entry.keyMonth) + " " + TwoDigit(entry.day) + "  -  " +
                      TwoDigit(entry.hour) + ":" + TwoDigit(entry.minute) + "  - " +
                      RightAligned(entry.channel, 3) + "  -  ";
    key += entry.programme.substr(0, kProgrammeLength);
    key.resize(KeyColumn::kYear, ' ');
    key += TwoDigit(static_cast<int>(entry.date.year()) % 100);
    key += WeekdayAbbreviation(entry.date);
    key += static_cast<char>(entry.kind);
    return key;
}

namespace {

// Writes the display line of a key into `line`, reusing its storage.
void WriteDisplayLine(std::string_view key, std::string& line) {
    // Month abbreviation, " dd", " ", weekday, then the key from its sixth column on.
    const int month = LenientNumber(key.substr(0, 2));
    line.clear();
    if (month >= 1 && month <= 24) {
        line += MonthAbbreviation(month);
    } else {
        line.append(3, ' ');
    }
    line += Columns(key, KeyColumn::kDay - 1, 3);  // " dd"
    line += ' ';
    line += Columns(key, KeyColumn::kWeekday, 3);
    line += Columns(key, KeyColumn::kShared);
    if (!key.empty() && key.back() == static_cast<char>(EntryKind::Special)) {
        for (char& c : line) {
            c = win1252::ToUpper(c);
        }
    }
}

// The three-letter abbreviation that opens the display line of a key month.
std::string_view LineMonth(int keyMonth) {
    return keyMonth >= 1 && keyMonth <= 24 ? std::string_view(MonthAbbreviation(keyMonth)) : "   ";
}

// Whether no letter of the text is in lower case.
bool IsInCapitals(std::string_view text) {
    // No lower-case letter lies below 'a', which decides most texts at once.
    unsigned char highest = 0;
    for (const char c : text) {
        highest = std::max(highest, static_cast<unsigned char>(c));
    }
    return highest < 'a' ||
           std::all_of(text.begin(), text.end(), [](char c) { return win1252::ToUpper(c) == c; });
}

// Whether `line` holds `key`'s text, in capitals when `special`.
bool SameText(std::string_view line, std::string_view key, bool special) {
    if (line == key) {
        // A line restored from the listing file gave its key its text.
        return !special || IsInCapitals(key);
    }
    return special && std::equal(key.begin(), key.end(), line.begin(), line.end(),
                                 [](char k, char l) { return win1252::ToUpper(k) == l; });
}

// Whether the line is the one WriteDisplayLine would write for a key of
// these pieces: its month, " dd", weekday, and its text from the kShared
// column on. Compared piece by piece, without writing the line.
bool LineFollows(std::string_view line, int keyMonth, std::string_view keyDay,
                 std::string_view keyWeekday, std::string_view keyShared, bool special) {
    return line.size() >= kDisplayLineLength &&
           line.size() == keyShared.size() + LineColumn::kShared &&
           SameText(line.substr(LineColumn::kMonth, 3), LineMonth(keyMonth), special) &&
           SameText(line.substr(LineColumn::kDay - 1, 3), keyDay, special) &&
           line[LineColumn::kWeekday - 1] == ' ' &&
           SameText(line.substr(LineColumn::kWeekday, 3), keyWeekday, special) &&
           SameText(line.substr(LineColumn::kShared), keyShared, special);
}

bool LineFollowsKey(std::string_view line, std::string_view key, const KeyTime& time) {
    if (key.size() < kEntryKeyLength) {
        return false;
    }
    return LineFollows(line, time.keyMonth >= 0 ? time.keyMonth : LenientNumber(key.substr(0, 2)),
                       key.substr(KeyColumn::kDay - 1, 3), key.substr(KeyColumn::kWeekday, 3),
                       key.substr(KeyColumn::kShared),
                       key.back() == static_cast<char>(EntryKind::Special));
}

// The same for the key that the line gives itself, which holds the line's
// own day, weekday and text.
bool LineFollowsItsKey(std::string_view line, const KeyTime& time) {
    constexpr std::size_t kWeekday = KeyColumn::kWeekday - KeyColumn::kShared + LineColumn::kShared;
    if (line.size() < kDisplayLineLength || line[LineColumn::kDay - 1] != ' ') {
        return false;
    }
    return LineFollows(line, time.keyMonth, line.substr(LineColumn::kDay - 1, 3),
                       line.substr(kWeekday, 3), line.substr(LineColumn::kShared),
                       line.back() == static_cast<char>(EntryKind::Special));
}

// Writes the key that a display line gives into `key`, reusing its storage:
// the key month's two digits, the day, and the line from its kShared column
// on. Nothing for a month that two digits cannot hold.
bool WriteKeyOfLine(std::string_view line, int keyMonth, std::string& key) {
    if (keyMonth < 0 || keyMonth > 99) {
        return false;
    }
    key.assign(1, char('0' + keyMonth / 10));
    key += char('0' + keyMonth % 10);
    key += ' ';
    key += Columns(line, LineColumn::kDay, 2);
    key += Columns(line, LineColumn::kShared);
    return true;
}

// The text of a key that a row keeps, or the one its line gives, written
// into `scratch`.
std::string_view KeyTextOf(const std::string& line, const KeyTime& time,
                           const std::unique_ptr<std::string>& ownKey, std::string& scratch) {
    if (ownKey) {
        return *ownKey;
    }
    WriteKeyOfLine(line, time.keyMonth, scratch);
    return scratch;
}

// Two digits at `column`, or -1.
std::int8_t TwoDigitsAt(std::string_view text, std::size_t column) {
    if (column + 2 > text.size()) {
        return -1;
    }
    const char tens = text[column];
    const char units = text[column + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') {
        return -1;
    }
    return static_cast<std::int8_t>((tens - '0') * 10 + (units - '0'));
}

// Orders two keys: by their date and time as numbers where both hold them,
// which decides nearly every comparison, and by their texts otherwise.
bool KeyLess(const KeyTime& a, std::string_view aKey, const KeyTime& b, std::string_view bKey) {
    if (a.orderable && b.orderable && a.Packed() != b.Packed()) {
        return a.Packed() < b.Packed();
    }
    return win1252::Less(aKey, bKey);
}

// The rows of `times` in the order of their packed date and time, rows of
// equal ones in the order they came: a radix sort, in two passes of 14 bits
// over the 27 that "MMDDhhmm" needs. Every key must be orderable.
std::vector<std::uint32_t> RowsByPackedTime(const std::vector<KeyTime>& times) {
    constexpr unsigned kBits = 14;
    constexpr std::uint32_t kBuckets = 1u << kBits;
    static_assert(99999999u < (1u << (2 * kBits)));
    std::vector<std::uint32_t> rows(times.size());
    std::vector<std::uint32_t> sorted(times.size());
    std::iota(rows.begin(), rows.end(), 0u);
    std::vector<std::uint32_t> starts(kBuckets);
    for (unsigned shift = 0; shift < 2 * kBits; shift += kBits) {
        const auto bucket = [&times, shift](std::uint32_t row) {
            return (times[row].Packed() >> shift) & (kBuckets - 1);
        };
        std::fill(starts.begin(), starts.end(), 0u);
        for (const std::uint32_t row : rows) {
            ++starts[bucket(row)];
        }
        std::exclusive_scan(starts.begin(), starts.end(), starts.begin(), 0u);
        for (const std::uint32_t row : rows) {
            sorted[starts[bucket(row)]++] = row;
        }
        rows.swap(sorted);
    }
    return rows;
}

// A key's date and time from its month and day and from its text from the
// kShared column on ("  -  hh:mm  - ...", which a display line holds too).
KeyTime ReadTime(std::int8_t keyMonth, std::int8_t day, bool daySeparated, std::string_view shared,
                 std::size_t keyLength) {
    constexpr std::size_t kTime = KeyColumn::kTime - KeyColumn::kShared;
    KeyTime time;
    time.keyMonth = keyMonth;
    time.day = day;
    time.hour = TwoDigitsAt(shared, kTime);
    time.minute = TwoDigitsAt(shared, kTime + 3);
    time.yearDigits = keyLength >= kEntryKeyLength
                          ? TwoDigitsAt(shared, KeyColumn::kYear - KeyColumn::kShared)
                          : std::int8_t(-1);
    time.orderable = keyMonth >= 0 && day >= 0 && time.hour >= 0 && time.minute >= 0 &&
                     daySeparated && shared.substr(0, kTime) == "  -  " && shared[kTime + 2] == ':';
    return time;
}

}  // namespace

KeyTime ReadKeyTime(std::string_view key) {
    return ReadTime(TwoDigitsAt(key, KeyColumn::kMonth), TwoDigitsAt(key, KeyColumn::kDay),
                    key.size() > KeyColumn::kDay - 1 && key[KeyColumn::kDay - 1] == ' ',
                    Columns(key, KeyColumn::kShared), key.size());
}

KeyTime ReadLineTime(std::string_view line, int keyMonth) {
    // The key: two digits, a space, the day, and the line from its kShared
    // column on.
    const std::size_t keyLength = line.size() > LineColumn::kShared
                                      ? line.size() - LineColumn::kShared + KeyColumn::kShared
                                      : 0;
    return ReadTime(keyMonth >= 0 && keyMonth <= 99 ? std::int8_t(keyMonth) : std::int8_t(-1),
                    TwoDigitsAt(line, LineColumn::kDay), true, Columns(line, LineColumn::kShared),
                    keyLength);
}

std::string DisplayLineFromKey(std::string_view key) {
    std::string line;
    WriteDisplayLine(key, line);
    return line;
}

EntryVerdict Listing::Check(const EntryRequest& request, const DateTime& now) {
    if (request.programme.find('"') != std::string::npos) {
        return {EntryVerdict::Kind::TextCannotBeKept};
    }
    if (IsNextYear(request.month, request.day, now)) {
        return {EntryVerdict::Kind::NextYearToConfirm};
    }
    if (IsToday(request.month, request.day, now) &&
        (request.hour < now.hour || (request.hour == now.hour && request.minute <= now.minute))) {
        // A time within the current minute has passed too.
        return {EntryVerdict::Kind::PastTime};
    }
    return Dated(request, now, request.month);
}

EntryVerdict Listing::CheckAsNextYear(const EntryRequest& request, const DateTime& now) {
    if (request.programme.find('"') != std::string::npos) {
        return {EntryVerdict::Kind::TextCannotBeKept};
    }
    return Dated(request, now, request.month + 12);
}

EntryVerdict Listing::Dated(const EntryRequest& request, const DateTime& now, int keyMonth) {
    const chr::year_month_day date = SelectedDate(request.month, request.day, now);
    if (!date.ok()) {
        return {EntryVerdict::Kind::NoSuchDate};
    }
    return {EntryVerdict::Kind::Accepted, AcceptedEntry(request, keyMonth, date)};
}

std::size_t Listing::Add(const AcceptedEntry& entry) {
    const EntryRequest& request = entry.request_;
    if (!linesFollowKeys_) {
        RebuildDisplay();
    }
    std::string key = MakeEntryKey({.keyMonth = entry.keyMonth_,
                                    .day = request.day,
                                    .hour = request.hour,
                                    .minute = request.minute,
                                    .channel = request.channel,
                                    .programme = request.programme,
                                    .date = entry.date_,
                                    .kind = request.kind});
    std::string line = DisplayLineFromKey(key);
    const KeyTime time = ReadKeyTime(key);
    std::string given;
    WriteKeyOfLine(line, time.keyMonth, given);
    std::unique_ptr<std::string> ownKey =
        given == key ? nullptr : std::make_unique<std::string>(std::move(key));
    const std::size_t row = InsertionPoint(ownKey ? *ownKey : given, time);
    const auto at = static_cast<std::ptrdiff_t>(row);
    Tell([row](ListingObserver& observer) { observer.BeforeInsert(row); });
    lines_.insert(lines_.begin() + at, std::move(line));
    times_.insert(times_.begin() + at, time);
    ownKeys_.insert(ownKeys_.begin() + at, std::move(ownKey));
    Tell([row](ListingObserver& observer) { observer.AfterInsert(row); });
    return row;
}

std::size_t Listing::InsertionPoint(std::string_view key, const KeyTime& time) const {
    // The first row whose key sorts after the new one; most comparisons are
    // decided by the numbers alone, and only the others build a key text.
    std::size_t low = 0;
    std::size_t high = lines_.size();
    std::string scratch;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const KeyTime& other = times_[middle];
        const bool after =
            time.orderable && other.orderable && time.Packed() != other.Packed()
                ? time.Packed() < other.Packed()
                : win1252::Less(key, KeyTextOf(lines_[middle], other, ownKeys_[middle], scratch));
        if (after) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

std::string Listing::Key(std::size_t row) const {
    std::string scratch;
    return std::string(KeyTextOf(lines_[row], times_[row], ownKeys_[row], scratch));
}

std::size_t ListingKeys::Size() const {
    return listing_.Size();
}

std::string ListingKeys::operator[](std::size_t row) const {
    return listing_.Key(row);
}

std::vector<std::string> ListingKeys::Items() const {
    std::vector<std::string> keys;
    keys.reserve(Size());
    for (std::size_t row = 0; row < Size(); ++row) {
        keys.push_back(listing_.Key(row));
    }
    return keys;
}

void Listing::RebuildDisplay() {
    bool changed = false;
    std::string scratch;
    std::string line;
    std::string given;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view key = KeyTextOf(lines_[i], times_[i], ownKeys_[i], scratch);
        WriteDisplayLine(key, line);
        if (line == lines_[i]) {
            continue;
        }
        // A key that the new line no longer gives is kept as it was.
        if (!ownKeys_[i] && (!WriteKeyOfLine(line, times_[i].keyMonth, given) || given != key)) {
            ownKeys_[i] = std::make_unique<std::string>(key);
        }
        lines_[i] = line;
        changed = true;
    }
    linesFollowKeys_ = true;
    if (changed) {
        Tell([](ListingObserver& observer) { observer.LinesRewritten(); });
    }
}

bool Listing::Delete(std::size_t index) {
    if (index >= lines_.size()) {
        return false;
    }
    const auto at = static_cast<std::ptrdiff_t>(index);
    Tell([index](ListingObserver& observer) { observer.BeforeRemove(index); });
    lines_.erase(lines_.begin() + at);
    times_.erase(times_.begin() + at);
    ownKeys_.erase(ownKeys_.begin() + at);
    Tell([index](ListingObserver& observer) { observer.AfterRemove(index); });
    return true;
}

void Listing::Clear() {
    Tell([](ListingObserver& observer) { observer.BeforeReset(); });
    lines_.clear();
    times_.clear();
    ownKeys_.clear();
    linesFollowKeys_ = true;
    Tell([](ListingObserver& observer) { observer.AfterReset(); });
}

void Listing::AddObserver(ListingObserver* observer) {
    observers_.push_back(observer);
}

void Listing::RemoveObserver(ListingObserver* observer) {
    std::erase(observers_, observer);
}

void Listing::Restore(RestoredEntries entries) {
    std::vector<std::string>& keys = entries.keys;
    if (keys.size() != entries.lines.size()) {
        throw std::invalid_argument("every restored key needs its line");
    }
    std::vector<KeyTime> times;
    times.reserve(keys.size());
    std::vector<std::unique_ptr<std::string>> ownKeys(keys.size());
    std::string given;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        times.push_back(ReadKeyTime(keys[i]));
        if (!WriteKeyOfLine(entries.lines[i], times[i].keyMonth, given) || given != keys[i]) {
            ownKeys[i] = std::make_unique<std::string>(std::move(keys[i]));
        }
    }
    Adopt(std::move(entries.lines), std::move(times), std::move(ownKeys));
}

void Listing::RestoreLines(RestoredLines entries) {
    const std::vector<std::int8_t>& keyMonths = entries.keyMonths;
    if (keyMonths.size() != entries.lines.size()) {
        throw std::invalid_argument("every restored line needs its key month");
    }
    if (std::any_of(keyMonths.begin(), keyMonths.end(),
                    [](std::int8_t month) { return month < 1 || month > 24; })) {
        throw std::invalid_argument("a key month lies outside 1..24");
    }
    std::vector<KeyTime> times;
    times.reserve(keyMonths.size());
    for (std::size_t i = 0; i < keyMonths.size(); ++i) {
        times.push_back(ReadLineTime(entries.lines[i], keyMonths[i]));
    }
    Adopt(std::move(entries.lines), std::move(times),
          std::vector<std::unique_ptr<std::string>>(keyMonths.size()));
}

void Listing::Adopt(std::vector<std::string> lines, std::vector<KeyTime> times,
                    std::vector<std::unique_ptr<std::string>> ownKeys) {
    // Entries already in key order, as every file the program writes holds
    // them, cost one pass, which also finds whether every line is the one
    // its key gives. Keys are built as texts only for the rare comparison
    // that their numbers do not decide.
    bool inOrder = true;
    bool allOrderable = true;
    bool linesFollowKeys = true;
    std::string scratch;
    std::string previousScratch;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const KeyTime& time = times[i];
        allOrderable = allOrderable && time.orderable;
        if (inOrder && i > 0) {
            const KeyTime& previous = times[i - 1];
            inOrder = time.orderable && previous.orderable && time.Packed() != previous.Packed()
                          ? time.Packed() > previous.Packed()
                          : !win1252::Less(
                                KeyTextOf(lines[i], time, ownKeys[i], scratch),
                                KeyTextOf(lines[i - 1], previous, ownKeys[i - 1], previousScratch));
        }
        if (linesFollowKeys) {
            linesFollowKeys = ownKeys[i] ? LineFollowsKey(lines[i], *ownKeys[i], time)
                                         : LineFollowsItsKey(lines[i], time);
        }
    }
    // Any other order is sorted once, stably, each line with its key.
    if (!inOrder) {
        const auto textsOf = [&](auto first, auto last) {
            std::vector<std::string> texts;
            for (auto row = first; row != last; ++row) {
                texts.emplace_back(KeyTextOf(lines[*row], times[*row], ownKeys[*row], scratch));
            }
            return texts;
        };
        // Sorts rows [first, last) by key, stably; `texts` are their keys.
        const auto sortByKey = [&times](auto first, auto last,
                                        const std::vector<std::string>& texts) {
            std::vector<std::uint32_t> at(static_cast<std::size_t>(last - first));
            std::iota(at.begin(), at.end(), 0u);
            std::stable_sort(at.begin(), at.end(), [&](std::uint32_t a, std::uint32_t b) {
                return KeyLess(times[first[a]], texts[a], times[first[b]], texts[b]);
            });
            std::vector<std::uint32_t> sorted;
            sorted.reserve(at.size());
            for (const std::uint32_t i : at) {
                sorted.push_back(first[i]);
            }
            std::copy(sorted.begin(), sorted.end(), first);
        };
        std::vector<std::uint32_t> rows;
        if (allOrderable) {
            // The date and time decide all but the keys of one minute, which
            // their texts then order among themselves.
            rows = RowsByPackedTime(times);
            for (auto run = rows.begin(); run != rows.end();) {
                const std::uint32_t packed = times[*run].Packed();
                const auto runEnd = std::find_if(run + 1, rows.end(), [&](std::uint32_t row) {
                    return times[row].Packed() != packed;
                });
                if (runEnd - run > 1) {
                    sortByKey(run, runEnd, textsOf(run, runEnd));
                }
                run = runEnd;
            }
        } else {
            rows.resize(lines.size());
            std::iota(rows.begin(), rows.end(), 0u);
            sortByKey(rows.begin(), rows.end(), textsOf(rows.begin(), rows.end()));
        }
        std::vector<std::string> sortedLines;
        std::vector<KeyTime> sortedTimes;
        std::vector<std::unique_ptr<std::string>> sortedOwnKeys;
        sortedLines.reserve(rows.size());
        sortedTimes.reserve(rows.size());
        sortedOwnKeys.reserve(rows.size());
        for (const std::uint32_t row : rows) {
            sortedLines.push_back(std::move(lines[row]));
            sortedTimes.push_back(times[row]);
            sortedOwnKeys.push_back(std::move(ownKeys[row]));
        }
        lines = std::move(sortedLines);
        times = std::move(sortedTimes);
        ownKeys = std::move(sortedOwnKeys);
    }

    Tell([](ListingObserver& observer) { observer.BeforeReset(); });
    linesFollowKeys_ = linesFollowKeys;
    lines_ = std::move(lines);
    times_ = std::move(times);
    ownKeys_ = std::move(ownKeys);
    Tell([](ListingObserver& observer) { observer.AfterReset(); });
}

}  // namespace rolmena
