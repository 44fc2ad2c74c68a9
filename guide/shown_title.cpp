/*
 * Decides whether a guide title names a programme and, when it does not, builds the text shown
 * instead. IsNoTitle first asks SeriesKey, then compares the title's folded words against a short
 * list of filler phrases. ShownTitle uses that answer and otherwise falls back to the channel's
 * name and the start time on the zone's wall clock.
 */
#include "guide/shown_title.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "guide/series_key.h"

namespace rolmena::guide {

namespace {

// Fillers the series key does not already take for nothing, folded as
// FoldedWords folds them.
constexpr std::array<std::string_view, 16> kFillers = {
    "programa a confirmar",
    "programacao a confirmar",
    "a confirmar",
    "programa a anunciar",
    "programacao a anunciar",
    "a designar",
    "sem programa",
    "sem dados",
    "sem guia",
    "informacao nao disponivel",
    "informacao indisponivel",
    "programacao nao disponivel",
    "programacao indisponivel",
    "nao disponivel",
    "indisponivel",
    "to be announced",
};

}  // namespace

bool IsNoTitle(std::string_view utf8Title) {
    // This catches empty titles, titles of nothing but markers, and the no-title phrases that
    // SeriesKey already turns into an empty key, so kFillers need not list those.
    if (SeriesKey(utf8Title).empty()) {
        return true;
    }
    // FoldedWords folds case and accents and joins words by single spaces, so "Programação a
    // Confirmar!" becomes "programacao a confirmar" and matches exactly; a filler with other words
    // around it does not match.
    const std::string folded = FoldedWords(utf8Title);
    return std::find(kFillers.begin(), kFillers.end(), folded) != kFillers.end();
}

std::string ShownTitle(std::string_view utf8Title, const Channel& channel, Instant start,
                       const ZoneRules& zone) {
    if (!IsNoTitle(utf8Title)) {
        return std::string(utf8Title);
    }
    const auto wall = ToWallClock(start, zone);
    // The time of day is the wall-clock instant less its own midnight, so hours stay from 0 to 23
    // and always print as two digits.
    const std::chrono::hh_mm_ss time(wall - std::chrono::floor<std::chrono::days>(wall));
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()));
    return std::string(channel.Name()) + ", " + clock;
}

}  // namespace rolmena::guide
