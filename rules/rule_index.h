#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/date_time.h"
#include "core/time_zone.h"
#include "guide/guide.h"
#include "rules/rule.h"
#include "rules/title_pattern.h"
#include "rules/word_table.h"

// Finding what rules ask for in a guide, at a cost that grows with the rules
// and with what they find, not with the rules times the programmes: the
// guide's words are indexed once, each folded once (case and accents), with
// the programmes that hold each word in their title and in any of their
// texts; a rule then walks the programmes of its rarest word and looks the
// others up.
namespace rolmena::rules {

using guide::Instant;

// The whole words of a guide's programmes. Built once a guide has been read
// whole (off the window's thread: about a tenth of reading it); the guide
// must stay as it is while the index is used. Only reads after that, so
// several threads may use one index at once.
class RuleIndex {
  public:
    explicit RuleIndex(const guide::Guide& guide);

    const guide::Guide& Guide() const { return *guide_; }

    // The number of a folded word, or nothing when no programme holds it.
    std::optional<std::uint32_t> WordNumber(std::string_view foldedWord) const {
        return words_.Find(foldedWord);
    }
    // The programmes that hold the word in their title, or in any of their
    // title, sub-title and description; by number, each once.
    std::span<const std::uint32_t> InTitles(std::uint32_t word) const;
    std::span<const std::uint32_t> InTexts(std::uint32_t word) const;

    // Each distinct title of the guide has a number: the programme's, and
    // its text.
    std::uint32_t TitleNumber(std::uint32_t programme) const { return titleOf_[programme]; }
    std::size_t TitleCount() const { return titleTexts_.size(); }
    guide::TextId TitleText(std::uint32_t title) const { return titleTexts_[title]; }

    // The earliest and the latest start of the guide: what it covers.
    Instant FirstStart() const { return firstStart_; }
    Instant LastStart() const { return lastStart_; }

    std::size_t BytesHeld() const;

  private:
    const guide::Guide* guide_;
    WordTable words_;
    // Programme numbers grouped by word: word w's are from offsets[w] to
    // offsets[w + 1].
    std::vector<std::uint32_t> titleOffsets_;
    std::vector<std::uint32_t> titleProgrammes_;
    std::vector<std::uint32_t> textOffsets_;
    std::vector<std::uint32_t> textProgrammes_;
    std::vector<std::uint32_t> titleOf_;
    std::vector<guide::TextId> titleTexts_;
    Instant firstStart_{};
    Instant lastStart_{};
};

// What rules are judged against: a guide read whole, its index, which
// catalogue channel each of its channels is, and the zone whose wall clock
// the listing keeps.
struct RuleInputs {
    const guide::Guide& guide;
    const RuleIndex& index;
    // By guide channel (its place in guide.Channels()): the catalogue's
    // number, or nothing where only the user could say which channel it is
    // (rules never ask).
    std::vector<std::optional<int>> catalogueNumbers;
    const ZoneRules& zone;
};

// Each guide channel's catalogue number, as `numberOf` gives it (the
// answers the user gave, else a sure match: the guide window's Known).
std::vector<std::optional<int>> CatalogueNumbers(
    const guide::Guide& guide,
    const std::function<std::optional<int>(const guide::Channel&)>& numberOf);

// A showing a rule found.
struct FoundShowing {
    std::uint32_t programme = 0;
    // The rule's excluded words are in it.
    bool excludedByWords = false;
};

struct FoundShowings {
    // In order of start, then channel.
    std::vector<FoundShowing> showings;
    // What kept the rule from looking, in Portuguese: a pattern that does not
    // compile, one stopped for taking too long ("a expressão regular demora
    // demais ..."), a rule without words. The rule then finds nothing.
    std::optional<std::string> problem;
};

// Finds rules' showings in one guide. Keeps what it works out for a title
// or a time of day between calls: one finder per thread.
class RuleFinder {
  public:
    explicit RuleFinder(const RuleInputs& inputs);
    ~RuleFinder();
    RuleFinder(const RuleFinder&) = delete;
    RuleFinder& operator=(const RuleFinder&) = delete;

    // The programmes starting from `from` up to (not including) `until` that
    // hold every word of the rule where it looks (or whose title its pattern
    // finds), on its channels, weekdays and start window.
    FoundShowings Find(const Rule& rule, Instant from, Instant until);

    // The wall-clock start of a programme in the inputs' zone.
    LocalMinute LocalStart(std::uint32_t programme);

    const RuleInputs& Inputs() const { return inputs_; }

  private:
    // Patterns compiled once per text of a rule.
    const TitlePattern* PatternFor(const std::string& text, std::string& problem);
    // A title folded, once.
    std::string_view FoldedTitle(std::uint32_t title);

    const RuleInputs& inputs_;
    // The offset from UTC, by hour since the guide's first start; looked up
    // once an hour (an offset that changes within an hour is asked for each
    // time).
    std::vector<std::optional<std::chrono::seconds>> hourOffsets_;
    std::unordered_map<std::string, std::optional<TitlePattern>> patterns_;
    std::vector<std::string> foldedTitles_;
    std::vector<bool> foldedKnown_;
};

}  // namespace rolmena::rules
