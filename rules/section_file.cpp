/*
 * Reads and writes the people-edited rule and history files. ParseSections splits bytes into lines
 * and keeps a running line number, so every problem and entry points at the file's own line.
 * Comment and blank lines count too. Section names and keys are folded with guide::FoldedWords,
 * and values are only trimmed. ReadTextFile supplies the bytes that ParseSections takes, and it
 * tells a missing file apart from an unreadable one. LocalTimeText and ReadLocalTimeText write and
 * read the same fixed "YYYY-MM-DD HH:MM ±HH:MM" form, and OneLine keeps a written value from
 * spilling onto further lines.
 */
#include "rules/section_file.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>

#include "core/file_error.h"
#include "core/win1252.h"
#include "guide/series_key.h"

namespace rolmena::rules {

namespace fs = std::filesystem;

namespace {

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Bytes below 0x80 pass one at a time. A higher byte is handed to the decoder, which returns the
// sequence's length. A zero code point from it is taken as malformed text.
bool IsValidUtf8(std::string_view text) {
    // Every character the code page holds converts; the others only need to
    // be well formed, which counting them with the decoder checks.
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            ++at;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length =
            guide::detail::DecodeUtf8(text.data() + at, text.size() - at, codePoint);
        if (codePoint == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

// Takes exactly `count` characters and nothing shorter: ("05", 2) gives 5, but ("5", 2) gives
// nothing. from_chars must also consume every character, so "0x" or "5a" are refused.
std::optional<int> Digits(std::string_view text, std::size_t count) {
    if (text.size() != count) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string LineProblem(std::size_t line, std::string_view problem) {
    return "linha " + std::to_string(line) + ": " + std::string(problem);
}

// Each line is trimmed before it is judged. A comment line is skipped before the UTF-8 check, so
// bad bytes inside a comment raise no problem.
SectionText ParseSections(std::string_view bytes) {
    SectionText text;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    std::size_t number = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // A last line without '\n' has `end` at npos. substr then takes the rest, and the whole
        // remainder is removed, which ends the loop.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        ++number;
        // Drops the '\r' of Windows line ends before trimming, so that "key = value\r" keeps a
        // clean value.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = Trimmed(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (!IsValidUtf8(line)) {
            text.problems.push_back(LineProblem(number, "texto que não é UTF-8"));
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') {
                text.problems.push_back(LineProblem(number, "falta o ] que fecha a seção"));
                continue;
            }
            text.sections.push_back(
                {number, guide::FoldedWords(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        // The first '=' splits key from value, so a value may itself hold '='. A line lacking '='
        // is reported as such even before any section exists.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            text.problems.push_back(LineProblem(number, "esperava “chave = valor”"));
            continue;
        }
        if (text.sections.empty()) {
            text.problems.push_back(LineProblem(number, "linha antes da primeira seção"));
            continue;
        }
        text.sections.back().entries.push_back({number, guide::FoldedWords(line.substr(0, equals)),
                                                std::string(Trimmed(line.substr(equals + 1)))});
    }
    return text;
}

std::optional<std::string> ReadTextFile(const fs::path& path) {
    std::error_code missing;
    // Only a plain "not there", with no error from the check, returns nothing. If the check itself
    // fails, the code goes on and lets the open report the cause.
    if (!fs::exists(path, missing) && !missing) {
        return std::nullopt;
    }
    // errno is cleared so that an ENOENT seen after a failed open comes from this open. That
    // covers a file removed between the check and the open.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw FileError::FromSystem(path, FileAccess::Read, errno);
    }
    // Read through the stream itself, so that a read error is not taken for
    // the end of a shorter file.
    std::string contents;
    std::array<char, 4096> buffer;
    // The last read stops short and sets eof and fail, but gcount still holds the bytes it got.
    // They are appended before the loop ends.
    do {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        contents.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    } while (in);
    if (in.bad()) {
        throw FileError::FromSystem(path, FileAccess::Read, errno);
    }
    return contents;
}

std::string LocalTimeText(std::chrono::sys_seconds instant, const ZoneRules& zone) {
    using namespace std::chrono;
    // Adding the zone's offset to the instant yields wall-clock seconds, which are then split into
    // a day and minutes into that day. For example, 23:30 UTC with an offset of −10800 s gives
    // wall 20:30, and −180 offset minutes print as "-03:00".
    const seconds offset = zone.OffsetAt(instant);
    const auto wall = local_seconds((instant + offset).time_since_epoch());
    const auto day = floor<days>(wall);
    const year_month_day date(day);
    const auto minutes = duration_cast<std::chrono::minutes>(wall - day).count();
    const auto offsetMinutes = duration_cast<std::chrono::minutes>(offset).count();
    const long long absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld %c%02lld:%02lld",
                  int(date.year()), unsigned(date.month()), unsigned(date.day()),
                  static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60),
                  offsetMinutes < 0 ? '-' : '+', absolute / 60, absolute % 60);
    return text;
}

// Fields sit at fixed places: dashes at 4 and 7, a space at 10, a colon at 13 and a space at 16.
// The zone follows from 17 onward. Hours above 23, minutes above 59, impossible dates and offsets
// beyond 18 hours are refused.
std::optional<std::chrono::sys_seconds> ReadLocalTimeText(std::string_view text) {
    using namespace std::chrono;
    // "2026-05-04 20:30 -03:00"
    text = Trimmed(text);
    if (text.size() < 17 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ' ') {
        return std::nullopt;
    }
    const auto yearNumber = Digits(text.substr(0, 4), 4);
    const auto monthNumber = Digits(text.substr(5, 2), 2);
    const auto dayNumber = Digits(text.substr(8, 2), 2);
    const auto hour = Digits(text.substr(11, 2), 2);
    const auto minute = Digits(text.substr(14, 2), 2);
    if (!yearNumber || !monthNumber || !dayNumber || !hour || !minute || *hour > 23 ||
        *minute > 59) {
        return std::nullopt;
    }
    const year_month_day date{year(*yearNumber), month(unsigned(*monthNumber)),
                              day(unsigned(*dayNumber))};
    if (!date.ok()) {
        return std::nullopt;
    }
    const std::string_view zone = Trimmed(text.substr(17));
    int offsetMinutes = 0;
    if (zone != "UTC" && zone != "Z") {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') {
            return std::nullopt;
        }
        const auto offsetHours = Digits(zone.substr(1, 2), 2);
        const auto offsetRest = Digits(zone.substr(4, 2), 2);
        if (!offsetHours || !offsetRest || *offsetHours > 18 || *offsetRest > 59) {
            return std::nullopt;
        }
        offsetMinutes = (*offsetHours * 60 + *offsetRest) * (zone[0] == '-' ? -1 : 1);
    }
    // The wall time minus the offset gives UTC. For example, "20:30 -03:00" has offsetMinutes
    // −180, so the result is 20:30 + 180 min = 23:30 UTC.
    return sys_days(date) + hours(*hour) + minutes(*minute) - minutes(offsetMinutes);
}

// Only bytes below 0x20 and 0x7F are replaced, so the multi-byte characters of UTF-8 are left
// whole. Trimming afterwards removes the spaces that leading or trailing breaks became.
std::string OneLine(std::string_view value) {
    std::string line(value);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return std::string(Trimmed(line));
}

}  // namespace rolmena::rules
