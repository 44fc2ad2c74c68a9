#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"

// A member's rule for series and favourites: what to find in the guide and
// what to do with each showing found. Texts are UTF-8, as typed.
namespace rolmena::rules {

enum class Where : std::uint8_t {
    Title,     // "só no título"
    AllTexts,  // "título, subtítulo e descrição"
};

enum class RuleAction : std::uint8_t {
    AddNormal,   // "adicionar como Normal"
    AddSpecial,  // "adicionar como Especial"
    MarkOnly,    // "só marcar no guia": the guide shows it, the listing is left alone
};

// The start times a rule takes, in the wall clock of the computer's zone:
// "das 20:00 às 23:30", both ends included. A window whose end comes before
// its start crosses midnight ("das 23:00 às 01:00"), and the part after
// midnight belongs to the day before: a Friday rule takes Saturday 00:30.
struct StartWindow {
    int from = 0;  // minutes after midnight, 0..1439
    int to = 0;

    bool CrossesMidnight() const { return to < from; }
    bool Contains(int minuteOfDay) const {
        return CrossesMidnight() ? minuteOfDay >= from || minuteOfDay <= to
                                 : minuteOfDay >= from && minuteOfDay <= to;
    }
    bool operator==(const StartWindow&) const = default;
};

// One showing the member took out of a rule. Known by what stays when the
// guide is read again: its channel (the catalogue's number, or the guide's
// channel id where the catalogue has none), its start and its series.
struct ExcludedShowing {
    std::optional<int> channel = {};
    std::string guideChannel = {};  // used when channel is empty
    std::chrono::sys_seconds start = {};
    std::string seriesKey = {};  // guide::SeriesKey of its title

    bool operator==(const ExcludedShowing&) const = default;
};

inline constexpr std::uint8_t kEveryWeekday = 0x7F;

struct Rule {
    // What the member calls it; empty means its words.
    std::string name = {};
    // The words to find, every one as a whole word, in any order, with case
    // and accents ignored; or, in regular-expression mode, a pattern looked
    // for in the title (TitlePattern).
    std::string words = {};
    Where where = Where::Title;
    bool regularExpression = false;
    // Catalogue channel numbers; empty means every channel.
    std::vector<int> channels = {};
    // Bit d for weekday d, as std::chrono::weekday::c_encoding() numbers
    // them (0 Sunday .. 6 Saturday).
    std::uint8_t weekdays = kEveryWeekday;
    std::optional<StartWindow> window = {};  // nothing: any time
    // Words none of which may appear where the words are looked for.
    std::string excludedWords = {};
    std::vector<ExcludedShowing> excludedShowings = {};
    RuleAction action = RuleAction::AddNormal;
    // "só episódios novos para mim": skip a showing whose episode the
    // listing or the member's history already holds.
    bool onlyNewEpisodes = false;

    // The name, or the words when it has none.
    std::string DisplayName() const;
    bool TakesWeekday(std::chrono::weekday weekday) const {
        return (weekdays >> weekday.c_encoding()) & 1;
    }
    // Whether a showing starting at this wall-clock time is in the rule's
    // weekdays and window.
    bool TakesStart(LocalMinute start) const;

    bool operator==(const Rule&) const = default;
};

// What keeps the rule from finding anything, in Portuguese, or nothing when
// it can: "a regra não tem palavras", "expressão regular: posição 4: falta
// fechar um parêntese".
std::optional<std::string> RuleProblem(const Rule& rule);

}  // namespace rolmena::rules
