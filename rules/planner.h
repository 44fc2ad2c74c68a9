#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/listing.h"
#include "rules/history.h"
#include "rules/rule.h"
#include "rules/rule_index.h"

// A member's rules judged against a guide read whole. Judging gives a plan,
// not changes: what each rule found and what it would do with each showing,
// the entries that rules made before and that now follow their showing, and
// those whose showing left the guide. ApplyPlan then makes the changes on the
// member's listing and history, through the agenda's own checks, so that the
// household session and the command line share one way of applying rules.
//
// A showing is judged, in this order:
//   - "canal fora da sua lista" when its guide channel is no catalogue
//     channel the program knows of (rules never ask which it is);
//   - "horário passado" once it has started (the current minute too);
//   - "excluído" when the rule's excluded words are in it, or the member
//     excluded it from the rule;
//   - marked, for a rule that only marks;
//   - "já na listagem" when the listing has an entry at its date, time and
//     channel with its text or its series, or a rule's entry follows it;
//   - "excluído da listagem" when the member deleted it (or deleted the entry
//     a rule made of it) before: the same series on the same channel within
//     30 minutes, and the same episode where both say which;
//   - "episódio já visto", for a rule that takes only new episodes, when the
//     listing or the history holds the same series and the same episode: the
//     same numbers where both have them, else the same sub-title where both
//     have one, else descriptions at least 90 % the same (DescriptionPrint).
//     The guide's "new" and "previously shown" marks are not looked at: the
//     guides that give them give them wrong too often;
//   - "limite da regra" past kMostAdditionsPerRule additions of one rule;
//   - added otherwise.
//
// Judging only reads: PlanRules may run on a worker thread while nothing
// changes the guide, the listing and the history; ApplyPlan runs where the
// listing lives, with a plan made for the listing as it still is. One RuleIndex serves
// both the plans and a window's RulePreview.
namespace rolmena::rules {

// The most showings one rule adds from one guide.
inline constexpr std::size_t kMostAdditionsPerRule = 200;
// How far a guide may move a showing that a rule's entry still follows.
inline constexpr std::chrono::minutes kFollowedMove{30};

enum class Verdict : std::uint8_t {
    Add,
    Mark,
    Skip,
};

enum class SkipReason : std::uint8_t {
    None,
    NotInCatalogue,
    PastTime,
    Excluded,
    AlreadyListed,
    DeletedByMember,
    EpisodeSeen,
    RuleLimit,
};
// "já na listagem", "episódio já visto", ...
std::string_view ReasonText(SkipReason reason);

struct PlannedShowing {
    std::size_t rule = 0;         // its place among the rules judged
    std::uint32_t programme = 0;  // in the guide judged
    LocalMinute start{};          // in the zone's wall clock
    std::optional<int> channel;   // the catalogue's number
    std::string title;            // as the listing keeps it (guide::ListingTitle)
    Verdict verdict = Verdict::Skip;
    SkipReason reason = SkipReason::None;
    // For an addition: the entry as the agenda takes it, and whether its date
    // is next year's (then checked as the user's "yes" to the next-year
    // question: Listing::CheckAsNextYear).
    EntryRequest request;
    bool nextYear = false;
    // For an addition in a plan: what the history keeps of it.
    HistoryRecord record;
};

// A rule's entry whose showing the guide moved (by up to kFollowedMove) or
// renamed: the old entry goes, the new one takes its place.
struct PlannedMove {
    std::size_t record = 0;  // its place in the history judged
    std::string oldKey;
    EntryRequest request;
    bool nextYear = false;
    std::uint32_t programme = 0;
    Instant start{};
    std::string guideChannel;
};

// A rule's entry whose showing the guide still has, under another channel id
// or at another second of the same minute: only its record changes.
struct PlannedRefresh {
    std::size_t record = 0;
    Instant start{};
    std::string guideChannel;
};

// A rule's entry whose showing is no longer in the guide, though the guide
// covers its time: it stays, and is pointed out ("não está mais no guia").
// Only newly gone ones are planned, so that each is said once.
struct PlannedFlag {
    std::size_t record = 0;
    std::string key;
};

struct Plan {
    // Rule by rule in the order given, each rule's showings in order of start.
    std::vector<PlannedShowing> showings;
    std::vector<PlannedMove> moves;
    std::vector<PlannedRefresh> refreshes;
    std::vector<PlannedFlag> gone;
    // Records whose showing had gone and is in the guide again.
    std::vector<std::size_t> back;
    // What kept a rule from finding anything, or what it left out, each
    // naming the rule: "regra “Futebol”: 9.800 programas além do limite de
    // 200 por regra e guia".
    std::vector<std::string> problems;

    std::size_t Count(Verdict verdict) const;
};

// Judges every rule against the guide, for the listing and history as they
// are now. Looks at showings from the start of today, in the zone's wall
// clock, on.
Plan PlanRules(const std::vector<Rule>& rules, const RuleInputs& inputs, const Listing& listing,
               const History& history, const DateTime& now);

// What one rule would do, for the rule window's list, refreshed as the rule
// is typed: the member's listing and history are looked at once, when the
// preview is made, and each refresh costs about what finding the words costs.
// The listing and history must stay as they are while the preview is used:
// make a new one when they change.
class RulePreview {
  public:
    RulePreview(const RuleInputs& inputs, const Listing& listing, const History& history);
    ~RulePreview();
    RulePreview(const RulePreview&) = delete;
    RulePreview& operator=(const RulePreview&) = delete;

    struct Shown {
        std::vector<PlannedShowing> showings;  // no history records
        std::optional<std::string> problem;    // as Plan::problems, without the rule's name
    };
    // The rule's showings from the start of today to `days` days later, each
    // judged as a plan of this rule alone would judge it. What it gives stays
    // valid until the next call.
    const Shown& Show(const Rule& rule, const DateTime& now, int days = 7);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// How a rule knows a showing the member takes out of it ("excluir este
// programa" in the rule window): its channel, start and series.
ExcludedShowing ExclusionFor(const RuleInputs& inputs, std::uint32_t programme);

// What applying a plan did.
struct AppliedPlan {
    struct Added {
        std::size_t rule = 0;
        std::string key;  // the entry's key
    };
    std::vector<Added> added;
    struct Moved {
        std::string oldKey;
        std::string newKey;
    };
    std::vector<Moved> moved;
    std::vector<std::string> gone;  // keys of entries newly pointed out
    // Entries the listing's checks refused (the clock moved on since the
    // plan, a date the year lacks), with the verdict.
    struct Refused {
        EntryRequest request;
        EntryVerdict::Kind verdict;
    };
    std::vector<Refused> refused;
    bool historyChanged = false;

    bool ListingChanged() const { return !added.empty() || !moved.empty(); }
};

// Makes a plan's changes: each addition and move through Listing::Check (or
// CheckAsNextYear for next year's dates), as the agenda adds a programme by
// hand; each recorded in the history, as are the entries gone from the guide
// and back. Nothing is ever deleted but the old entry of a move, once its new
// entry is accepted. Then prunes the history (History::Prune). The plan
// must have been made for this listing and history as they are.
AppliedPlan ApplyPlan(const Plan& plan, Listing& listing, History& history, const DateTime& now,
                      const ZoneRules& zone);

}  // namespace rolmena::rules
