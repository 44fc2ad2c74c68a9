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

Message NextYearQuestion() {
    return {"Já passou este dia! Refere-se ao próximo ano?", Buttons::YesNo, Icon::Question,
            "Horário passado"};
}

Message ReviewDayAndMonth() {
    return {"Reveja as marcações do dia e mês.", Buttons::Ok, Icon::None, "Correção"};
}

Message PastTime() {
    return {"Já passou este horário! Reveja-o.", Buttons::Ok, Icon::None, "Horário passado"};
}

Message NoSuchDate() {
    return {"Esta data não existe! Reveja-a.", Buttons::Ok, Icon::None, "Correção"};
}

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

// Whether the line is the one WriteDisplayLine would write for the key,
// compared piece by piece without writing it.
bool LineFollowsKey(std::string_view line, std::string_view key) {
    if (key.size() < kEntryKeyLength || line.size() != key.size() + 5) {
        return false;
    }
    const bool special = key.back() == static_cast<char>(EntryKind::Special);
    const auto same = [special](std::string_view linePart, std::string_view keyPart) {
        if (!special) {
            return linePart == keyPart;
        }
        for (std::size_t i = 0; i < keyPart.size(); ++i) {
            if (linePart[i] != win1252::ToUpper(keyPart[i])) {
                return false;
            }
        }
        return true;
    };
    const int month = LenientNumber(key.substr(0, 2));
    const std::string_view abbreviation =
        month >= 1 && month <= 24 ? std::string_view(MonthAbbreviation(month)) : "   ";
    return same(line.substr(LineColumn::kMonth, 3), abbreviation) &&
           same(line.substr(LineColumn::kDay - 1, 3), key.substr(KeyColumn::kDay - 1, 3)) &&
           line[LineColumn::kWeekday - 1] == ' ' &&
           same(line.substr(LineColumn::kWeekday, 3), key.substr(KeyColumn::kWeekday, 3)) &&
           same(line.substr(LineColumn::kShared), key.substr(KeyColumn::kShared));
}

// The first eight columns that order two keys, "MMDDhhmm", as one number,
// when both keys hold digits there and the layout's separators between:
// then comparing the numbers orders them as comparing the texts would.
struct SortPrefix {
    std::uint64_t value = 0;
    bool usable = false;
};

SortPrefix PrefixOf(std::string_view key) {
    constexpr std::size_t kDigitColumns[] = {0, 1, 3, 4, 10, 11, 13, 14};
    SortPrefix prefix;
    if (key.size() < 16 || key[2] != ' ' || key.substr(5, 5) != "  -  " || key[12] != ':') {
        return prefix;
    }
    for (const std::size_t column : kDigitColumns) {
        const char c = key[column];
        if (c < '0' || c > '9') {
            return prefix;
        }
        prefix.value = prefix.value << 8 | static_cast<unsigned char>(c);
    }
    prefix.usable = true;
    return prefix;
}

}  // namespace

std::string DisplayLineFromKey(std::string_view key) {
    std::string line;
    WriteDisplayLine(key, line);
    return line;
}

AddResult Listing::Add(const EntryRequest& request, const DateTime& now, Dialogs& dialogs) {
    if (request.programme.find('"') != std::string::npos) {
        throw std::invalid_argument("a double quote cannot be kept in the listing file");
    }
    int keyMonth = request.month;
    if (IsNextYear(request.month, request.day, now)) {
        if (dialogs.MessageBox(NextYearQuestion()) != Answer::Yes) {
            dialogs.MessageBox(ReviewDayAndMonth());
            return AddResult::Abandoned;
        }
        keyMonth = request.month + 12;
    } else if (IsToday(request.month, request.day, now) &&
               (request.hour < now.hour ||
                (request.hour == now.hour && request.minute <= now.minute))) {
        // A time within the current minute has passed too.
        dialogs.MessageBox(PastTime());
        return AddResult::Abandoned;
    }

    const chr::year_month_day date = SelectedDate(request.month, request.day, now);
    if (!date.ok()) {
        dialogs.MessageBox(NoSuchDate());
        return AddResult::Abandoned;
    }

    if (!linesFollowKeys_) {
        RebuildDisplay();
    }
    std::string key = MakeEntryKey({.keyMonth = keyMonth,
                                    .day = request.day,
                                    .hour = request.hour,
                                    .minute = request.minute,
                                    .channel = request.channel,
                                    .programme = request.programme,
                                    .date = date,
                                    .kind = request.kind});
    std::string line = DisplayLineFromKey(key);
    const std::size_t row = keys_.InsertionPoint(key);
    Tell([row](ListingObserver& observer) { observer.BeforeInsert(row); });
    keys_.Insert(std::move(key));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(row), std::move(line));
    Tell([row](ListingObserver& observer) { observer.AfterInsert(row); });
    return AddResult::Added;
}

void Listing::RebuildDisplay() {
    bool changed = lines_.size() != keys_.Size();
    lines_.resize(keys_.Size());
    for (std::size_t i = 0; i < keys_.Size(); ++i) {
        std::string line = DisplayLineFromKey(keys_[i]);
        if (line != lines_[i]) {
            lines_[i] = std::move(line);
            changed = true;
        }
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
    Tell([index](ListingObserver& observer) { observer.BeforeRemove(index); });
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    keys_.RemoveAt(index);
    Tell([index](ListingObserver& observer) { observer.AfterRemove(index); });
    return true;
}

void Listing::Clear() {
    Tell([](ListingObserver& observer) { observer.BeforeReset(); });
    keys_.Clear();
    lines_.clear();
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
    std::vector<std::string>& lines = entries.lines;
    if (keys.size() != lines.size()) {
        throw std::invalid_argument("every restored key needs its line");
    }
    // Most comparisons are decided by the keys' date and time alone.
    const auto less = [](const SortPrefix& a, std::string_view aKey, const SortPrefix& b,
                         std::string_view bKey) {
        if (a.usable && b.usable && a.value != b.value) {
            return a.value < b.value;
        }
        return win1252::Less(aKey, bKey);
    };
    // A file written by the program is in key order already and costs one
    // pass, which also finds whether every line is the one its key gives;
    // any other order is sorted once, stably, each line with its key.
    bool inOrder = true;
    bool linesFollowKeys = true;
    SortPrefix previous;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const SortPrefix prefix = PrefixOf(keys[i]);
        if (inOrder && i > 0 && less(prefix, keys[i], previous, keys[i - 1])) {
            inOrder = false;
        }
        previous = prefix;
        if (linesFollowKeys) {
            linesFollowKeys = LineFollowsKey(lines[i], keys[i]);
        }
    }
    if (!inOrder) {
        struct Place {
            SortPrefix prefix;
            std::uint32_t index;
        };
        std::vector<Place> order;
        order.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            order.push_back({PrefixOf(keys[i]), static_cast<std::uint32_t>(i)});
        }
        std::stable_sort(order.begin(), order.end(),
                         [&keys, &less](const Place& a, const Place& b) {
                             return less(a.prefix, keys[a.index], b.prefix, keys[b.index]);
                         });
        RestoredEntries sorted;
        sorted.keys.reserve(order.size());
        sorted.lines.reserve(order.size());
        for (const Place& place : order) {
            sorted.keys.push_back(std::move(keys[place.index]));
            sorted.lines.push_back(std::move(lines[place.index]));
        }
        entries = std::move(sorted);
    }

    Tell([](ListingObserver& observer) { observer.BeforeReset(); });
    linesFollowKeys_ = linesFollowKeys;
    // In the list's own order: the comparison above is the list's, made
    // quicker by the date and time packed into a number.
    keys_ = SortedTextList::FromOrdered(std::move(keys));
    lines_ = std::move(lines);
    Tell([](ListingObserver& observer) { observer.AfterReset(); });
}

}  // namespace rolmena
