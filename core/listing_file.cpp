#include "core/listing_file.h"

#include <vector>

#include "core/calendar.h"
#include "core/counted_list_file.h"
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

// The two characters that end six and five places before the text's end: an
// entry's year digits, in a key and in a display line alike.
std::string_view YearDigitsOf(std::string_view text) {
    return text.substr(text.size() - 6, 2);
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
    // Anything shorter than a display line was not written by the program:
    // its year digits and weekday would be read from the wrong columns.
    if (line.size() < kDisplayLineLength) {
        return std::nullopt;
    }
    const std::optional<int> month = MonthOfLine(line);
    if (!month) {
        return std::nullopt;
    }
    const int monthNumber = YearDigitsOf(line) == yearDigits ? *month : *month + 12;
    const std::string monthText = TwoDigit(monthNumber);
    const std::string_view fromTime = line.substr(10);  // "  -  hh:mm  - ..." to the end

    RestoredLine restored;
    restored.key = monthText + " " + std::string(line.substr(4, 2)) + std::string(fromTime);
    restored.comparison = monthText + std::string(line.substr(3, 4)) + std::string(fromTime);
    return restored;
}

bool IsRetained(const RestoredLine& restored, std::string_view yearDigits,
                std::string_view nowComparison) {
    return YearDigitsOf(restored.key) > yearDigits || restored.comparison >= nowComparison;
}

void LoadListing(const std::filesystem::path& file, const DateTime& now, Listing& listing) {
    if (!FileExists(file)) {
        return;
    }
    std::vector<std::string> lines = ReadCountedList(file);
    const std::string yearDigits = YearDigits(now);
    const std::string nowComparison = NowComparisonText(now);
    for (std::string& line : lines) {
        std::optional<RestoredLine> restored = RestoreLine(line, yearDigits);
        if (restored && IsRetained(*restored, yearDigits, nowComparison)) {
            listing.AppendRestored(std::move(restored->key), std::move(line));
        }
    }
}

}  // namespace rolmena
