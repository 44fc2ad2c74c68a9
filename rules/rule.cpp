/*
 * Backs the Rule methods and the problem check that need code: a start is taken only inside the
 * window and on a taken weekday, and a rule with no usable words, a pattern that fails to compile,
 * or no weekdays is reported.
 */
#include "rules/rule.h"

#include <variant>

#include "guide/series_key.h"
#include "guide/text_fold.h"
#include "rules/title_pattern.h"

namespace rolmena::rules {

std::string Rule::DisplayName() const {
    return name.empty() ? words : name;
}

bool Rule::TakesStart(LocalMinute start) const {
    const auto day = std::chrono::floor<std::chrono::days>(start);
    const int minute = int((start - day).count());
    if (window && !window->Contains(minute)) {
        return false;
    }
    // Window 23:00–01:00 (from 1380, to 60): Saturday 00:30 gives minute 30 ≤ 60, so Friday's bit
    // is checked.
    const bool dayBefore = window && window->CrossesMidnight() && minute <= window->to;
    return TakesWeekday(std::chrono::weekday(dayBefore ? day - std::chrono::days{1} : day));
}

std::optional<std::string> RuleProblem(const Rule& rule) {
    if (rule.regularExpression) {
        const auto pattern = TitlePattern::Compile(rule.words);
        if (const auto* reason = std::get_if<std::string>(&pattern)) {
            return "expressão regular: " + *reason;
        }
    } else {
        // Words that fold and split into no word at all give the problem.
        bool any = false;
        guide::ForEachWord(guide::FoldText(rule.words), [&any](std::string_view) { any = true; });
        if (!any) {
            return std::string("a regra não tem palavras");
        }
    }
    if (rule.weekdays == 0) {
        return std::string("a regra não tem dias da semana");
    }
    return std::nullopt;
}

}  // namespace rolmena::rules
