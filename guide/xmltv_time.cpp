/*
 * Turns an XMLTV time stamp into a UTC instant. Surrounding whitespace is trimmed and the leading
 * run of digits is counted. That run must be an even count from 4 to 14. Missing month and day
 * become 1, and missing time fields become 0. The date is checked through chrono's ok(). Whatever
 * follows the digits is read as a numeric offset or a known abbreviation, and that offset is
 * subtracted from the wall time.
 */
#include "guide/xmltv_time.h"

#include <array>
#include <cctype>

namespace rolmena::guide {

namespace {

using namespace std::chrono;

// minutesEast is positive east of UTC: CEST is +120, EST is -300.
struct NamedZone {
    std::string_view name;
    int minutesEast;
};

// The abbreviations guides write; ones that name two different offsets
// around the world (IST, CST in China, AST) are left out.
constexpr std::array kNamedZones = {
    NamedZone{"UTC", 0},     NamedZone{"UT", 0},     NamedZone{"GMT", 0},
    NamedZone{"Z", 0},       NamedZone{"WET", 0},    NamedZone{"WEST", 60},
    NamedZone{"BST", 60},    NamedZone{"CET", 60},   NamedZone{"CEST", 120},
    NamedZone{"MET", 60},    NamedZone{"MEST", 120}, NamedZone{"EET", 120},
    NamedZone{"EEST", 180},  NamedZone{"MSK", 180},  NamedZone{"BRT", -180},
    NamedZone{"BRST", -120}, NamedZone{"ART", -180}, NamedZone{"EST", -300},
    NamedZone{"EDT", -240},  NamedZone{"CDT", -300}, NamedZone{"MST", -420},
    NamedZone{"MDT", -360},  NamedZone{"PST", -480}, NamedZone{"PDT", -420},
    NamedZone{"AKST", -540}, NamedZone{"HST", -600},
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// No bounds or digit check: callers must already know that `count` digits start at `at`.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Only `a` is upper-cased, so `b` must already be upper-case, as every table name is: "cest"
// matches "CEST", but "CEST" would not match "cest".
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) {
            return false;
        }
    }
    return true;
}

// An empty zone means UTC.
std::optional<int> OffsetMinutes(std::string_view zone) {
    if (zone.empty()) {
        return 0;
    }
    if (zone[0] == '+' || zone[0] == '-') {
        const int sign = zone[0] == '-' ? -1 : 1;
        std::string_view digits = zone.substr(1);
        // Colons anywhere are skipped, so "+01:00" and "+0100" both compact to "0100" (60
        // minutes), while "+1" or "+013" fail on their digit count.
        std::string compact;
        for (const char c : digits) {
            if (IsDigit(c)) {
                compact += c;
            } else if (c != ':') {
                return std::nullopt;
            }
        }
        if (compact.size() != 2 && compact.size() != 4) {
            return std::nullopt;
        }
        const int hours = Digits(compact, 0, 2);
        const int minutes = compact.size() == 4 ? Digits(compact, 2, 2) : 0;
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        // For example, "-0330" gives -(3*60 + 30) = -210.
        return sign * (hours * 60 + minutes);
    }
    // A linear, case-insensitive search of the table; an unknown name such as "IST" gives nothing.
    for (const NamedZone& named : kNamedZones) {
        if (EqualIgnoringCase(zone, named.name)) {
            return named.minutesEast;
        }
    }
    return std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

// For example, "200209" has 6 digits and parses as 2002-09-01 00:00 UTC.
std::optional<Instant> ParseXmltvTime(std::string_view text) {
    text = Trimmed(text);
    std::size_t digits = 0;
    while (digits < text.size() && IsDigit(text[digits])) {
        ++digits;
    }
    if (digits < 4 || digits > 14 || digits % 2 != 0) {
        return std::nullopt;
    }
    // Returns the two-digit field at `at` when the digit run reaches it, else the default: for 8
    // digits, part(8, 0) is 0.
    const auto part = [&](std::size_t at, int absent) {
        return digits >= at + 2 ? Digits(text, at, 2) : absent;
    };
    const year_month_day date{year(Digits(text, 0, 4)), month(static_cast<unsigned>(part(4, 1))),
                              day(static_cast<unsigned>(part(6, 1)))};
    const int hour = part(8, 0);
    const int minute = part(10, 0);
    const int second = part(12, 0);
    // A second of 60 is accepted and simply rolls into the next minute when added.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    const std::optional<int> offset = OffsetMinutes(Trimmed(text.substr(digits)));
    if (!offset) {
        return std::nullopt;
    }
    // For example, "20000603163300 +0100" is 16:33 on the wall clock minus 60 minutes, which is
    // 15:33 UTC.
    return sys_days(date) + hours(hour) + minutes(minute) + seconds(second) - minutes(*offset);
}

}  // namespace rolmena::guide
