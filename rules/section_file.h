#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time_zone.h"

// The text form of the rule and history files, made to be read and written
// by people: UTF-8 lines, "#" opening a comment line, a "[name]" line opening
// each section, then "chave = valor" lines. Keys are compared with case,
// accents and extra spaces ignored ("Só episódios novos" is "so episodios
// novos"); values are taken as written, without the spaces around them.
namespace rolmena::rules {

struct SectionEntry {
    std::size_t line = 0;  // counted from 1
    std::string key;       // folded: guide::FoldedWords
    std::string value;
};

struct Section {
    std::size_t line = 0;
    std::string name;  // folded
    std::vector<SectionEntry> entries;
};

struct SectionText {
    std::vector<Section> sections;
    // Each line that could not be taken, in Portuguese and by number:
    // "linha 7: esperava “chave = valor”".
    std::vector<std::string> problems;
};

// Reads whatever bytes it is given, without failing. A leading byte-order
// mark is passed over.
SectionText ParseSections(std::string_view bytes);

// "linha 7: " and the problem.
std::string LineProblem(std::size_t line, std::string_view problem);

// The whole file, or nothing when there is none. Throws FileError when it is
// there but cannot be read.
std::optional<std::string> ReadTextFile(const std::filesystem::path& path);

// An instant as the zone's wall clock shows it, with the offset that makes it
// exact: "2026-05-04 20:30 -03:00". Seconds are left out.
std::string LocalTimeText(std::chrono::sys_seconds instant, const ZoneRules& zone);
// Reads that form back ("UTC" or "Z" may stand for "+00:00").
std::optional<std::chrono::sys_seconds> ReadLocalTimeText(std::string_view text);

// A value with line breaks and other control characters turned into spaces,
// so that it stays on its line.
std::string OneLine(std::string_view value);

}  // namespace rolmena::rules
