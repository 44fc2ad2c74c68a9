#include "core/listing_file.h"

#include <vector>

#include "core/calendar.h"
#include "core/counted_list_file.h"
#include "core/lenient_number.h"
#include "core/win1252.h"

namespace rolmena {

namespace {

// The 1..12 month whose abbreviation opens the line, in any letter case.
std::optional<int> MonthOfLine(std::string_view line) {
    const std::string opening = win1252::ToUpper(line.substr(0, 3));
    for (int month = 1; month <= 12; ++month) {
        if (opening == win1252::ToUpper(MonthAbbreviation(month))) {
            return month;
        }
    }
    return std::nullopt;
}

// A display line's fixed columns: the opening "Fev 15 Sáb  -  18:15  -  32  -  "
// before the programme field, and the year digits, weekday and kind after it.
constexpr std::size_t kLineHeadLength = 32;
constexpr std::size_t kLineTailLength = 6;
constexpr std::size_t kProgrammeFieldLength =
    kDisplayLineLength - kLineHeadLength - kLineTailLength;  // 48

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The line in the layout's columns: a programme field that a hand edit made
// wider or narrower is cut or filled with spaces back to its width. Text cut
// off was beyond the widest programme that can be typed, unless it was spaces.
std::string IntoColumns(std::string_view line) {
    std::string_view programme =
        line.substr(kLineHeadLength, line.size() - kLineHeadLength - kLineTailLength);
    const std::size_t last = programme.find_last_not_of(' ');
    programme = last == std::string_view::npos ? std::string_view() : programme.substr(0, last + 1);
    std::string fixed(line.substr(0, kLineHeadLength));
    fixed += programme.substr(0, kProgrammeFieldLength);
    fixed.resize(kLineHeadLength + kProgrammeFieldLength, ' ');
    fixed += line.substr(line.size() - kLineTailLength);
    return fixed;
}

std::string YearDigits(const DateTime& now) {
    return TwoDigit(static_cast<int>(now.date.year()) % 100);
}

}  // namespace

void SaveListing(const std::filesystem::path& file, const Listing& listing) {
    WriteCountedList(file, listing.Lines());
}

std::string NowComparisonText(const DateTime& now) {
    return TwoDigit(static_cast<int>(static_cast<unsigned>(now.date.month()))) + " " +
           TwoDigit(static_cast<int>(static_cast<unsigned>(now.date.day()))) + " " + "  -  " +
           TwoDigit(now.hour) + ":" + TwoDigit(RoundDownToFive(now.minute));
}

std::optional<RestoredLine> RestoreLine(std::string_view line, std::string_view yearDigits) {
    // The opening columns and the year, weekday and kind at the end must all
    // be there, or they would be read from the wrong places.
    if (line.size() < kLineHeadLength + kLineTailLength) {
        return std::nullopt;
    }
    const std::optional<int> month = MonthOfLine(line);
    const std::string_view digits = line.substr(line.size() - kLineTailLength, 2);
    if (!month || !IsDigit(digits[0]) || !IsDigit(digits[1])) {
        return std::nullopt;
    }

    RestoredLine restored;
    restored.reshaped = line.size() != kDisplayLineLength;
    restored.line = restored.reshaped ? IntoColumns(line) : std::string(line);

    const std::string nextYearDigits = TwoDigit((LenientNumber(yearDigits) + 1) % 100);
    if (digits == yearDigits) {
        restored.year = EntryYear::Current;
    } else if (digits == nextYearDigits) {
        restored.year = EntryYear::Next;
    } else {
        restored.year = EntryYear::Past;
    }
    const int monthNumber = restored.year == EntryYear::Next ? *month + 12 : *month;
    const std::string monthText = TwoDigit(monthNumber);
    const std::string_view fixed = restored.line;
    const std::string_view fromTime = fixed.substr(10);  // "  -  hh:mm  - ..." to the end

    restored.key = monthText + " " + std::string(fixed.substr(4, 2)) + std::string(fromTime);
    restored.comparison = monthText + std::string(fixed.substr(3, 4)) + std::string(fromTime);
    return restored;
}

bool IsRetained(const RestoredLine& restored, std::string_view nowComparison) {
    switch (restored.year) {
        case EntryYear::Next:
            return true;
        case EntryYear::Current:
            return restored.comparison >= nowComparison;
        case EntryYear::Past:
            return false;
    }
    return false;
}

bool RestoreListing(const std::vector<std::string>& lines, const DateTime& now, Listing& listing) {
    bool clean = true;
    const std::string yearDigits = YearDigits(now);
    const std::string nowComparison = NowComparisonText(now);
    std::vector<Listing::RestoredEntry> entries;
    entries.reserve(lines.size());
    for (const std::string& line : lines) {
        std::optional<RestoredLine> restored = RestoreLine(line, yearDigits);
        if (!restored || restored->reshaped) {
            clean = false;
        }
        if (restored && IsRetained(*restored, nowComparison)) {
            entries.push_back({std::move(restored->key), std::move(restored->line)});
        }
    }
    listing.Restore(std::move(entries));
    return clean;
}

bool LoadListing(const std::filesystem::path& file, const DateTime& now, Listing& listing) {
    if (!FileExists(file)) {
        return true;
    }
    const CountedListContents contents = ReadCountedListContents(file);
    const bool linesClean = RestoreListing(contents.items, now, listing);
    return contents.clean && linesClean;
}

}  // namespace rolmena
