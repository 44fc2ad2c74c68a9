#include "core/listing_file.h"

#include <array>
#include <cstdint>
#include <vector>

#include "core/calendar.h"
#include "core/counted_list_file.h"
#include "core/lenient_number.h"
#include "core/win1252.h"

namespace rolmena {

namespace {

// Three characters as one number, for comparing them at once.
constexpr std::uint32_t Packed3(char a, char b, char c) {
    return std::uint32_t(static_cast<unsigned char>(a)) << 16 |
           std::uint32_t(static_cast<unsigned char>(b)) << 8 |
           std::uint32_t(static_cast<unsigned char>(c));
}

// The 1..12 month whose abbreviation opens the line, in any letter case.
std::optional<int> MonthOfLine(std::string_view line) {
    static const std::array<std::uint32_t, 12> capitals = [] {
        std::array<std::uint32_t, 12> months{};
        for (int month = 1; month <= 12; ++month) {
            const std::string name = win1252::ToUpper(MonthAbbreviation(month));
            months[std::size_t(month - 1)] = Packed3(name[0], name[1], name[2]);
        }
        return months;
    }();
    const std::uint32_t opening = Packed3(win1252::ToUpper(line[0]), win1252::ToUpper(line[1]),
                                          win1252::ToUpper(line[2]));
    for (std::size_t i = 0; i < capitals.size(); ++i) {
        if (opening == capitals[i]) {
            return int(i) + 1;
        }
    }
    return std::nullopt;
}

// A display line's fixed columns: the opening "Fev 15 Sáb  -  18:15  -  32  -  "
// before the programme field, and the year digits, weekday and kind after it.
constexpr std::size_t kLineHeadLength = LineColumn::kProgramme;
constexpr std::size_t kLineTailLength = LineColumn::kClosingLength;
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

namespace {

// What a line's columns say before any text is built from them.
struct LineReading {
    int month = 0;  // 1..12, as the abbreviation names it
    EntryYear year = EntryYear::Current;
    bool reshaped = false;
};

std::optional<LineReading> ReadLine(std::string_view line, std::string_view yearDigits,
                                    std::string_view nextYearDigits) {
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
    LineReading reading;
    reading.month = *month;
    reading.reshaped = line.size() != kDisplayLineLength;
    if (digits == yearDigits) {
        reading.year = EntryYear::Current;
    } else if (digits == nextYearDigits) {
        reading.year = EntryYear::Next;
    } else {
        reading.year = EntryYear::Past;
    }
    return reading;
}

std::string NextYearDigits(std::string_view yearDigits) {
    return TwoDigit((LenientNumber(yearDigits) + 1) % 100);
}

}  // namespace

bool RestoreListing(std::vector<std::string> lines, const DateTime& now, Listing& listing) {
    bool clean = true;
    const std::string yearDigits = YearDigits(now);
    const std::string nextYearDigits = NextYearDigits(yearDigits);
    const std::string nowComparison = NowComparisonText(now);
    // The lines that stay move forward in the file's own list, which then
    // goes to the listing whole: no line is copied, and each gives its key.
    std::vector<std::int8_t> keyMonths;
    keyMonths.reserve(lines.size());
    std::size_t kept = 0;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        std::string& line = lines[at];
        const std::optional<LineReading> reading = ReadLine(line, yearDigits, nextYearDigits);
        if (!reading || reading->reshaped) {
            clean = false;
        }
        if (!reading || reading->year == EntryYear::Past) {
            continue;
        }
        if (reading->reshaped) {
            line = IntoColumns(line);
        }
        const int keyMonth =
            reading->year == EntryYear::Next ? reading->month + 12 : reading->month;
        if (reading->year == EntryYear::Current) {
            // The comparison text, as far as now's reaches: month number, " dd ",
            // "  -  hh:mm". Equal that far, the longer text is the greater.
            std::array<char, 16> comparison{};
            comparison[0] = char('0' + keyMonth / 10);
            comparison[1] = char('0' + keyMonth % 10);
            line.copy(comparison.data() + 2, 4, LineColumn::kDay - 1);  // " dd "
            line.copy(comparison.data() + 6, 10, LineColumn::kShared);  // "  -  hh:mm"
            if (std::string_view(comparison.data(), comparison.size()) < nowComparison) {
                continue;
            }
        }
        keyMonths.push_back(static_cast<std::int8_t>(keyMonth));
        if (kept != at) {
            lines[kept] = std::move(line);
        }
        ++kept;
    }
    lines.resize(kept);
    listing.RestoreLines({std::move(lines), std::move(keyMonths)});
    return clean;
}

bool LoadListing(const std::filesystem::path& file, const DateTime& now, Listing& listing) {
    if (!FileExists(file)) {
        return true;
    }
    CountedListContents contents = ReadCountedListContents(file);
    const bool linesClean = RestoreListing(std::move(contents.items), now, listing);
    return contents.clean && linesClean;
}

}  // namespace rolmena
