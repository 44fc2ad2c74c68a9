/*
 * Works out what a member's rules add to the listing, and applies it. PlanRules builds a Memory of
 * the listing and history, then lets FollowEntries find where each future rule-made entry now
 * stands in the guide: moves, refreshes, gone and back flags, and the programmes those entries
 * claim. It then has a Judge give a verdict on every showing each rule finds. Each addition is
 * noted in Memory so that later showings and rules see it. RulePreview runs the same judging for
 * one rule without history records, reusing Memory while the clock stays the same, and ApplyPlan
 * changes listing and history in a fixed order and prunes last.
 */
#include "rules/planner.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/calendar.h"
#include "core/win1252.h"
#include "guide/guide_reader.h"
#include "guide/listing_title.h"
#include "guide/series_key.h"

namespace rolmena::rules {

namespace chr = std::chrono;

namespace {

// An entry's identity (EntryIdentity) opens with its date, time and channel,
// "YYMMDDhh:mmccc", then "|" and its programme text in capitals.
constexpr std::size_t kSlotLength = 14;

// A slot (date, time and channel) as one number.
std::uint64_t SlotNumber(int year, int month, int day, int hour, int minute, int channel) {
    // Packs the fields as decimal digits: two per field and three for the channel. 2026-05-04
    // 21:30 on channel 4 gives 2605042130004. Only the year's last two digits are kept, and
    // callers pass the calendar month, never a key month above 12.
    return ((((std::uint64_t(year % 100) * 100 + std::uint64_t(month)) * 100 + std::uint64_t(day)) *
                 100 +
             std::uint64_t(hour)) *
                100 +
            std::uint64_t(minute)) *
               1000 +
           std::uint64_t(channel);
}

// The slot of an identity, or nothing when its columns hold no numbers.
std::optional<std::uint64_t> SlotOfIdentity(std::string_view identity) {
    // An identity needs more than its 14 slot characters, since "|" and the programme follow. The
    // fields are read at offsets 0, 2, 4, 6, 9 and 11, skipping the colon of the time.
    if (identity.size() <= kSlotLength) {
        return std::nullopt;
    }
    int numbers[6] = {};
    const std::size_t starts[6] = {0, 2, 4, 6, 9, 11};
    const std::size_t lengths[6] = {2, 2, 2, 2, 2, 3};
    for (std::size_t field = 0; field < 6; ++field) {
        bool digits = false;
        // Leading spaces are allowed, so the right-aligned channel "  4" reads 4. A space after a
        // digit, any other character, or a field of spaces alone gives nothing.
        for (std::size_t at = starts[field]; at < starts[field] + lengths[field]; ++at) {
            const char c = identity[at];
            if (c >= '0' && c <= '9') {
                numbers[field] = numbers[field] * 10 + (c - '0');
                digits = true;
            } else if (c != ' ' || digits) {
                return std::nullopt;
            }
        }
        if (!digits) {
            return std::nullopt;
        }
    }
    return SlotNumber(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]);
}

// Wraps the text in curly quotes for Portuguese problem messages.
std::string Quoted(std::string_view text) {
    return "“" + std::string(text) + "”";
}

// What a title gives, worked out once per distinct title of the guide.
struct TitleFacts {
    guide::TitleParts parts;
    std::string listingTitle;  // Windows-1252
};

class Titles {
  public:
    // The cache is sized to the index's title count and never resized, so references returned by
    // Of stay valid. Each entry is filled by the first programme with that title and reused by
    // every later one.
    explicit Titles(const RuleIndex& index) : index_(index), facts_(index.TitleCount()) {}

    const TitleFacts& Of(std::uint32_t programme) {
        std::optional<TitleFacts>& facts = facts_[index_.TitleNumber(programme)];
        if (!facts) {
            const std::string_view text =
                index_.Guide().Text(index_.Guide().RecordAt(programme).title);
            facts = TitleFacts{guide::SplitTitle(text), guide::ListingTitle(text)};
        }
        return *facts;
    }

  private:
    const RuleIndex& index_;
    std::vector<std::optional<TitleFacts>> facts_;
};

// What tells one episode of a series from another.
struct EpisodeFacts {
    guide::EpisodeNumbers numbers;
    std::string subTitle;
    DescriptionPrint description;
};

// Unknown numbers stay at their default, so Known() on the result tells whether the guide gave
// any.
EpisodeFacts FactsOf(const guide::Programme& programme) {
    const guide::Episode episode = guide::EpisodeOf(programme);
    EpisodeFacts facts;
    if (episode.numbers.Known()) {
        facts.numbers = episode.numbers;
    }
    facts.subTitle = episode.subTitle;
    facts.description = DescriptionPrint::Of(programme.description);
    return facts;
}

// Asks one question only, in this order: numbers when both sides have them, else sub-titles when
// both have them, else whether the descriptions are almost the same. So equal numbers make one
// episode even when the sub-titles differ.
bool SameEpisodeFacts(const EpisodeFacts& a, const EpisodeFacts& b) {
    if (a.numbers.Known() && b.numbers.Known()) {
        return guide::SameEpisode(a.numbers, b.numbers);
    }
    if (!a.subTitle.empty() && !b.subTitle.empty()) {
        return a.subTitle == b.subTitle;
    }
    return AlmostSame(a.description, b.description);
}

// Whether a showing may be the episode that a record names: what both give
// (numbers, else sub-titles) agrees, or neither tells.
bool MayBeSameEpisode(const guide::EpisodeNumbers& numbers, std::string_view subTitle,
                      const EpisodeFacts& facts) {
    // Unlike SameEpisodeFacts, this compares no descriptions. When neither numbers nor sub-titles
    // are present on both sides, the answer is yes.
    if (numbers.Known() && facts.numbers.Known()) {
        return guide::SameEpisode(numbers, facts.numbers);
    }
    if (!subTitle.empty() && !facts.subTitle.empty()) {
        return subTitle == facts.subTitle;
    }
    return true;
}

bool SameChannel(std::optional<int> number, std::string_view guideChannel,
                 std::optional<int> otherNumber, std::string_view otherGuideChannel) {
    // Catalogue numbers decide when both sides have one. Otherwise only equal, non-empty guide
    // channel ids match, so a number on one side against only an id on the other matches only if
    // the ids agree.
    if (number && otherNumber) {
        return *number == *otherNumber;
    }
    return !guideChannel.empty() && guideChannel == otherGuideChannel;
}

// What the member has: the listing's entries and the history, looked up by
// slot, by series and by identity; and, apart, what the plan being made adds.
class Memory {
  public:
    // Built once per plan, or once per clock in a preview. Listing rows whose identity has no
    // readable slot are skipped entirely.
    Memory(const Listing& listing, const History& history, Instant now) {
        // Split titles are cached by programme text, since many rows repeat a title.
        std::unordered_map<std::string, guide::TitleParts> titles;
        for (std::size_t row = 0; row < listing.Size(); ++row) {
            std::string identity = EntryIdentity(listing.Key(row));
            const std::optional<std::uint64_t> slot = SlotOfIdentity(identity);
            if (!slot) {
                continue;
            }
            std::string programme = identity.substr(kSlotLength + 1);
            auto [title, added] = titles.try_emplace(programme);
            if (added) {
                title->second = guide::SplitTitle(win1252::ToUtf8(programme));
            }
            const guide::TitleParts& parts = title->second;
            // Listing rows add only their episode numbers to what is seen, as a key carries no
            // sub-title or description.
            if (!parts.seriesKey.empty()) {
                seen_[parts.seriesKey].push_back({parts.numbers, {}, {}});
            }
            slots_[*slot].push_back({parts.seriesKey, std::move(programme)});
            identities_.insert(std::move(identity));
        }
        // Every history record with a series counts as seen, deleted and past ones included.
        for (const HistoryRecord& record : history.Records()) {
            if (record.seriesKey.empty()) {
                continue;
            }
            seen_[record.seriesKey].push_back(
                {record.episode, record.subTitle, record.description});
            // A rule's entry that is no longer in the listing before its
            // time came was deleted, whether or not the deletion was noted.
            const bool vanished = record.origin == Origin::Rule && !record.entryKey.empty() &&
                                  record.start > now && !Listed(record.entryKey);
            // Records flagged deleted and rule entries that vanished both stop their showing from
            // being added again.
            if (record.deleted || vanished) {
                deleted_[record.seriesKey].push_back({record.channel, record.guideChannel,
                                                      record.start, record.episode,
                                                      record.subTitle});
            }
        }
    }

    // Compares by identity, so a key written with a next-year month above 12 still matches its
    // row.
    bool Listed(std::string_view key) const { return identities_.contains(EntryIdentity(key)); }

    // Whether the slot holds an entry with this programme text (Windows-1252,
    // any letter case), or of this series.
    bool Listed(std::uint64_t slot, std::string_view programme, std::string_view series) const {
        // The capitals are made at most once, and only when the slot holds something. Trailing
        // spaces are cut so that they compare with the identities' programme text.
        std::optional<std::string> capitals;
        for (const auto* slots : {&slots_, &plannedSlots_}) {
            const auto found = slots->find(slot);
            if (found == slots->end()) {
                continue;
            }
            if (!capitals) {
                capitals = win1252::ToUpper(programme);
                // A programme of spaces alone trims to empty, because npos plus one is zero.
                capitals->erase(capitals->find_last_not_of(' ') + 1);
            }
            for (const SlotEntry& entry : found->second) {
                // A different programme text still counts when both share a non-empty series, so
                // one slot takes at most one showing per series.
                if (entry.programme == *capitals || (!series.empty() && entry.series == series)) {
                    return true;
                }
            }
        }
        return false;
    }

    // Whether the member deleted this showing: the same series on the same
    // channel within kFollowedMove, and the same episode where both say
    // which. `facts` are asked for only when a deletion could be it.
    template <typename Facts>
    bool WasDeleted(std::string_view series, std::optional<int> channel,
                    std::string_view guideChannel, Instant start, Facts&& facts) const {
        // A showing without a series matches no deletion, and deletions are grouped by series.
        if (series.empty() || deleted_.empty()) {
            return false;
        }
        const auto found = deleted_.find(std::string(series));
        if (found == deleted_.end()) {
            return false;
        }
        // The facts callable runs only for a deletion already within kFollowedMove on the same
        // channel, because && stops at the first false test.
        return std::any_of(found->second.begin(), found->second.end(), [&](const Gone& gone) {
            // The distance has no sign, so a deletion ten minutes before or ten minutes after the
            // showing counts alike.
            const auto apart = gone.start > start ? gone.start - start : start - gone.start;
            return apart <= kFollowedMove &&
                   SameChannel(gone.channel, gone.guideChannel, channel, guideChannel) &&
                   MayBeSameEpisode(gone.numbers, gone.subTitle, facts());
        });
    }

    bool HasSeries(std::string_view series) const {
        return !series.empty() &&
               (seen_.contains(std::string(series)) || plannedSeen_.contains(std::string(series)));
    }

    // Looks both in what the member has seen and in what this plan already adds, so a second
    // showing of one episode in the same run is seen too.
    bool Seen(std::string_view series, const EpisodeFacts& facts) const {
        for (const auto* seen : {&seen_, &plannedSeen_}) {
            const auto found = seen->find(std::string(series));
            if (found != seen->end() && std::any_of(found->second.begin(), found->second.end(),
                                                    [&facts](const EpisodeFacts& other) {
                                                        return SameEpisodeFacts(facts, other);
                                                    })) {
                return true;
            }
        }
        return false;
    }

    // Slots are always noted. Episodes are noted only when facts are given and the series is
    // known, which in a preview happens only for rules asking for new episodes.
    void NoteAdded(std::uint64_t slot, std::string_view programme, const std::string& series,
                   const EpisodeFacts* facts) {
        std::string capitals = win1252::ToUpper(programme);
        capitals.erase(capitals.find_last_not_of(' ') + 1);
        plannedSlots_[slot].push_back({series, std::move(capitals)});
        if (facts != nullptr && !series.empty()) {
            plannedSeen_[series].push_back(*facts);
        }
    }

    // Called by the preview before each new refresh, so earlier previews' additions stop counting
    // as listed or seen.
    void ForgetPlanned() {
        plannedSlots_.clear();
        plannedSeen_.clear();
    }

  private:
    struct SlotEntry {
        std::string series;
        std::string programme;  // in capitals, as EntryIdentity writes it
    };
    struct Gone {
        std::optional<int> channel;
        std::string guideChannel;
        Instant start;
        guide::EpisodeNumbers numbers;
        std::string subTitle;
    };
    // Keyed by SlotNumber values of calendar months, whether the slot comes from a listing
    // identity or from MakeEntry.
    std::unordered_map<std::uint64_t, std::vector<SlotEntry>> slots_;
    std::unordered_set<std::string> identities_;
    std::unordered_map<std::string, std::vector<EpisodeFacts>> seen_;
    // Showings the member deleted, or whose rule entries vanished before their time, grouped by
    // series key.
    std::unordered_map<std::string, std::vector<Gone>> deleted_;
    std::unordered_map<std::uint64_t, std::vector<SlotEntry>> plannedSlots_;
    std::unordered_map<std::string, std::vector<EpisodeFacts>> plannedSeen_;
};

// The request of an entry for a showing at a wall-clock start, and its slot.
struct EntryOf {
    EntryRequest request;
    // Set for a date in the year after now's, which the key writes with its month plus 12.
    bool nextYear = false;
    int year = 0;
    std::uint64_t slot = 0;

    std::string Key() const {
        // Trace: February of next year gives key month 14, while `date` keeps month 2 and the real
        // year.
        const int keyMonth = nextYear ? request.month + 12 : request.month;
        const std::chrono::year_month_day date{chr::year(year), chr::month(unsigned(request.month)),
                                               chr::day(unsigned(request.day))};
        return MakeEntryKey({.keyMonth = keyMonth,
                             .day = request.day,
                             .hour = request.hour,
                             .minute = request.minute,
                             .channel = request.channel,
                             .programme = request.programme,
                             .date = date,
                             .kind = request.kind});
    }
};

std::optional<EntryOf> MakeEntry(LocalMinute start, int channel, const std::string& title,
                                 EntryKind kind, const DateTime& now) {
    // Only starts in now's year or the following year can be keyed. Any other year gives nothing,
    // which Judge reports as a past time and FollowEntries treats as no move.
    const DateTime at = FromLocalMinute(start);
    const int year = int(at.date.year());
    const int thisYear = int(now.date.year());
    if (year != thisYear && year != thisYear + 1) {
        return std::nullopt;
    }
    EntryOf entry;
    entry.nextYear = year == thisYear + 1;
    entry.year = year;
    const int month = int(unsigned(at.date.month()));
    entry.request = EntryRequest{.month = month,
                                 .day = int(unsigned(at.date.day())),
                                 .hour = at.hour,
                                 .minute = at.minute,
                                 .channel = channel,
                                 .programme = title,
                                 .kind = kind};
    // The slot uses the real year and calendar month, matching what SlotOfIdentity reads from a
    // listing identity.
    entry.slot = SlotNumber(year, month, entry.request.day, at.hour, at.minute, channel);
    return entry;
}

EntryKind KindOf(RuleAction action) {
    // Only AddSpecial makes a special entry. Every other action gives a normal one.
    return action == RuleAction::AddSpecial ? EntryKind::Special : EntryKind::Normal;
}

struct Follow {
    std::vector<PlannedMove> moves;
    std::vector<PlannedRefresh> refreshes;
    // Places and keys of records whose programme the covered guide no longer has.
    std::vector<PlannedFlag> gone;
    // Places of records flagged gone whose programme the guide shows again.
    std::vector<std::size_t> back;
    // The programmes that rules' entries follow.
    std::unordered_set<std::uint32_t> claimed;
};

// Where each entry that a rule made stands in the new guide.
Follow FollowEntries(const RuleInputs& inputs, RuleFinder& finder, Titles& titles,
                     const Memory& memory, const History& history, const DateTime& now,
                     Instant nowInstant) {
    // Records are followed in history order. A programme claimed by one record is skipped for all
    // later ones, so two entries never follow the same showing.
    Follow follow;
    const guide::Guide& guide = inputs.guide;
    // Several guide channels may share a catalogue number, so each number maps to all of them.
    std::unordered_map<int, std::vector<std::size_t>> byNumber;
    for (std::size_t channel = 0; channel < inputs.catalogueNumbers.size(); ++channel) {
        if (inputs.catalogueNumbers[channel]) {
            byNumber[*inputs.catalogueNumbers[channel]].push_back(channel);
        }
    }
    for (std::size_t place = 0; place < history.Size(); ++place) {
        const HistoryRecord& record = history.Records()[place];
        // Only rule-made, undeleted entries that are still in the listing and still to come are
        // followed.
        if (record.origin != Origin::Rule || record.deleted || record.entryKey.empty() ||
            record.start <= nowInstant || !memory.Listed(record.entryKey)) {
            continue;
        }
        std::vector<std::size_t> channels;
        // A record with a catalogue number searches every guide channel with that number. One
        // without a number searches only its own guide channel, and only if the guide still has
        // it.
        if (record.channel) {
            const auto found = byNumber.find(*record.channel);
            if (found != byNumber.end()) {
                channels = found->second;
            }
        } else if (const auto channel = guide.FindChannel(record.guideChannel)) {
            channels.push_back(*channel);
        }
        std::optional<std::uint32_t> best;
        chr::seconds bestApart{};
        for (const std::size_t channel : channels) {
            const std::span<const std::uint32_t> programmes = guide.ProgrammesOf(channel);
            // The binary search needs each channel's programmes ordered by start. It jumps to the
            // first start no earlier than kFollowedMove before the record's, and the loop stops
            // once past kFollowedMove after it.
            const std::int64_t earliest = (record.start - kFollowedMove).time_since_epoch().count();
            auto at = std::lower_bound(programmes.begin(), programmes.end(), earliest,
                                       [&guide](std::uint32_t programme, std::int64_t start) {
                                           return guide.RecordAt(programme).start < start;
                                       });
            for (; at != programmes.end(); ++at) {
                const guide::ProgrammeRecord& candidate = guide.RecordAt(*at);
                const Instant start{chr::seconds(candidate.start)};
                if (start > record.start + kFollowedMove) {
                    break;
                }
                if (follow.claimed.contains(*at)) {
                    continue;
                }
                const TitleFacts& title = titles.Of(*at);
                // A record without a series must match the start exactly. Otherwise the series
                // keys must agree, and the time may differ within the window.
                const bool sameSeries = record.seriesKey.empty()
                                            ? start == record.start
                                            : title.parts.seriesKey == record.seriesKey;
                if (!sameSeries) {
                    continue;
                }
                // The episode is checked only when the record names one. FactsOf is then worked
                // out for each candidate.
                if ((record.episode.Known() || !record.subTitle.empty()) &&
                    !MayBeSameEpisode(record.episode, record.subTitle,
                                      FactsOf(guide.ProgrammeAt(*at)))) {
                    continue;
                }
                const auto apart =
                    start > record.start ? start - record.start : record.start - start;
                // The closest start wins. On a tie, the first one found, in channel and time
                // order, stays.
                if (!best || apart < bestApart) {
                    best = *at;
                    bestApart = apart;
                }
            }
        }
        if (!best) {
            // With no match, the entry is flagged gone only when its start lies between the
            // index's first and last starts, so a showing beyond the guide's reach is left alone.
            // An entry already flagged is not flagged again.
            const bool covered = record.start >= inputs.index.FirstStart() &&
                                 record.start <= inputs.index.LastStart();
            if (covered && !record.goneFromGuide) {
                follow.gone.push_back({place, record.entryKey});
            }
            continue;
        }
        follow.claimed.insert(*best);
        const guide::ProgrammeRecord& found = guide.RecordAt(*best);
        const Instant start{chr::seconds(found.start)};
        const std::string& guideChannel = guide.Channels()[found.channel].id;
        // The found channel's catalogue number is preferred, and the record's own number is kept
        // when that channel has none.
        const std::optional<int> number = inputs.catalogueNumbers[found.channel]
                                              ? inputs.catalogueNumbers[found.channel]
                                              : record.channel;
        // The kind is read from the old key's last character, so a special entry stays special
        // when it moves.
        const EntryKind kind = record.entryKey.back() == static_cast<char>(EntryKind::Special)
                                   ? EntryKind::Special
                                   : EntryKind::Normal;
        std::optional<EntryOf> entry;
        if (number) {
            entry = MakeEntry(finder.LocalStart(*best), *number, titles.Of(*best).listingTitle,
                              kind, now);
        }
        // A record flagged gone that matches again is put back, whether it then moves or not.
        if (record.goneFromGuide) {
            follow.back.push_back(place);
        }
        // When no key can be made, or the new key has the old one's identity, the entry stays
        // where it is. Only a change of start or guide channel is then kept, as a refresh.
        if (!entry || EntryIdentity(entry->Key()) == EntryIdentity(record.entryKey)) {
            if (start != record.start || guideChannel != record.guideChannel) {
                follow.refreshes.push_back({place, start, guideChannel});
            }
            continue;
        }
        // A move keeps the old key so that ApplyPlan can find the row, and the new request so the
        // listing can check it.
        follow.moves.push_back(
            {place, record.entryKey, entry->request, entry->nextYear, *best, start, guideChannel});
    }
    return follow;
}

// Judges one rule's showings.
class Judge {
  public:
    Judge(const RuleInputs& inputs, RuleFinder& finder, Titles& titles, Memory& memory,
          const std::unordered_set<std::uint32_t>& claimed, const DateTime& now)
        : inputs_(inputs),
          finder_(finder),
          titles_(titles),
          memory_(memory),
          claimed_(claimed),
          now_(now),
          nowLocal_(ToLocalMinute(now)) {}

    // `withRecords`: fill each addition's history record, as a plan does.
    void Rule(std::size_t place, const rules::Rule& rule, const FoundShowings& found,
              bool withRecords, std::vector<PlannedShowing>& out, std::size_t& overLimit) {
        // The addition count starts at zero on every call, and overLimit counts the showings
        // refused for the limit.
        std::size_t additions = 0;
        overLimit = 0;
        out.reserve(out.size() + found.showings.size());
        for (const FoundShowing& showing : found.showings) {
            out.push_back(One(place, rule, showing, withRecords, additions));
            // Every found showing gets an entry in `out`, skipped or not, so previews can show why
            // each was passed over.
            if (out.back().reason == SkipReason::RuleLimit) {
                ++overLimit;
            }
        }
    }

  private:
    PlannedShowing One(std::size_t place, const rules::Rule& rule, const FoundShowing& found,
                       bool withRecord, std::size_t& additions) {
        const guide::Guide& guide = inputs_.guide;
        const guide::ProgrammeRecord& record = guide.RecordAt(found.programme);
        const TitleFacts& title = titles_.Of(found.programme);
        const std::string& series = title.parts.seriesKey;
        const std::string& guideChannel = guide.Channels()[record.channel].id;
        const Instant start{chr::seconds(record.start)};

        PlannedShowing showing;
        showing.rule = place;
        showing.programme = found.programme;
        showing.start = finder_.LocalStart(found.programme);
        showing.channel = inputs_.catalogueNumbers[record.channel];
        showing.title = title.listingTitle;
        const auto skip = [&showing](SkipReason reason) {
            showing.verdict = Verdict::Skip;
            showing.reason = reason;
            return showing;
        };
        // The first failing test in this order gives the reason: catalogue, past time, exclusion,
        // then for adding rules key, listing, deletion, seen episode and limit. A mark-only rule
        // needs no catalogue number, since it makes no entry.
        if (!showing.channel && rule.action != RuleAction::MarkOnly) {
            return skip(SkipReason::NotInCatalogue);
        }
        if (showing.start <= nowLocal_) {
            return skip(SkipReason::PastTime);
        }
        // An excluded showing matches by exact start and series, and by channel as SameChannel
        // judges it.
        const bool excluded =
            found.excludedByWords ||
            std::any_of(rule.excludedShowings.begin(), rule.excludedShowings.end(),
                        [&](const ExcludedShowing& other) {
                            return other.start == start && other.seriesKey == series &&
                                   SameChannel(other.channel, other.guideChannel, showing.channel,
                                               guideChannel);
                        });
        if (excluded) {
            return skip(SkipReason::Excluded);
        }
        if (rule.action == RuleAction::MarkOnly) {
            showing.verdict = Verdict::Mark;
            return showing;
        }
        // showing.channel is set here, because the only showings without one belong to MarkOnly
        // rules, which returned above.
        std::optional<EntryOf> entry = MakeEntry(showing.start, *showing.channel,
                                                 title.listingTitle, KindOf(rule.action), now_);
        // A start beyond next year cannot be keyed, and is reported as a past time.
        if (!entry) {
            return skip(SkipReason::PastTime);
        }
        // A programme that a followed entry claims counts as listed. So does any slot holding the
        // same programme text or series, this plan's additions included.
        if (claimed_.contains(found.programme) ||
            memory_.Listed(entry->slot, title.listingTitle, series)) {
            return skip(SkipReason::AlreadyListed);
        }
        std::optional<EpisodeFacts> facts;
        // Episode facts are worked out at most once per showing, and only when some test needs
        // them.
        const auto factsOf = [&]() -> const EpisodeFacts& {
            if (!facts) {
                facts = FactsOf(guide.ProgrammeAt(found.programme));
            }
            return *facts;
        };
        if (memory_.WasDeleted(series, showing.channel, guideChannel, start, factsOf)) {
            return skip(SkipReason::DeletedByMember);
        }
        const bool needsFacts = withRecord || rule.onlyNewEpisodes;
        // The seen test is skipped for a series the member has never had, so its first showing is
        // always new.
        if (rule.onlyNewEpisodes && memory_.HasSeries(series)) {
            if (memory_.Seen(series, factsOf())) {
                return skip(SkipReason::EpisodeSeen);
            }
        }
        // The limit counts only additions, so skipped showings never use it up.
        if (additions >= kMostAdditionsPerRule) {
            return skip(SkipReason::RuleLimit);
        }
        ++additions;
        // Facts are made before the addition is noted, so that the plan's seen list and the record
        // both get them. When withRecord is set, facts always exist below.
        if (needsFacts) {
            factsOf();
        }
        // Noting the addition makes later showings of this rule, and later rules, see its slot and
        // episode.
        memory_.NoteAdded(entry->slot, title.listingTitle, series, facts ? &*facts : nullptr);
        showing.verdict = Verdict::Add;
        showing.request = std::move(entry->request);
        showing.nextYear = entry->nextYear;
        if (withRecord) {
            HistoryRecord& kept = showing.record;
            kept.origin = Origin::Rule;
            kept.rule = rule.DisplayName();
            kept.start = start;
            kept.channel = showing.channel;
            kept.guideChannel = guideChannel;
            kept.seriesKey = series;
            kept.episode = facts->numbers;
            kept.subTitle = facts->subTitle;
            kept.description = facts->description;
        }
        return showing;
    }

    const RuleInputs& inputs_;
    RuleFinder& finder_;
    Titles& titles_;
    Memory& memory_;
    const std::unordered_set<std::uint32_t>& claimed_;
    DateTime now_;
    LocalMinute nowLocal_;
};

Instant StartOfToday(const DateTime& now, const ZoneRules& zone) {
    // Midnight of now's local date, as an instant in the zone.
    return ToInstant(LocalMinute(chr::local_days(now.date)), zone).instant;
}

std::string OverLimitProblem(std::size_t overLimit) {
    // The count is written by PortugueseNumber, with the singular for exactly one.
    return guide::PortugueseNumber(overLimit) +
           (overLimit == 1 ? " programa além do limite de " : " programas além do limite de ") +
           std::to_string(kMostAdditionsPerRule) + " por regra e guia";
}

std::optional<std::size_t> RowOf(const Listing& listing, std::string_view key) {
    // A linear scan by identity, where the first matching row wins. A key too short for an
    // identity finds nothing.
    const std::string identity = EntryIdentity(key);
    if (identity.empty()) {
        return std::nullopt;
    }
    for (std::size_t row = 0; row < listing.Size(); ++row) {
        if (EntryIdentity(listing.Key(row)) == identity) {
            return row;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view ReasonText(SkipReason reason) {
    // Short Portuguese texts for the planned showings. None gives an empty text, as does any value
    // outside the listed reasons.
    switch (reason) {
        case SkipReason::None:
            return "";
        case SkipReason::NotInCatalogue:
            return "canal fora da sua lista";
        case SkipReason::PastTime:
            return "horário passado";
        case SkipReason::Excluded:
            return "excluído";
        case SkipReason::AlreadyListed:
            return "já na listagem";
        case SkipReason::DeletedByMember:
            return "excluído da listagem";
        case SkipReason::EpisodeSeen:
            return "episódio já visto";
        case SkipReason::RuleLimit:
            return "limite da regra";
    }
    return "";
}

std::size_t Plan::Count(Verdict verdict) const {
    return std::size_t(std::count_if(
        showings.begin(), showings.end(),
        [verdict](const PlannedShowing& showing) { return showing.verdict == verdict; }));
}

Plan PlanRules(const std::vector<Rule>& rules, const RuleInputs& inputs, const Listing& listing,
               const History& history, const DateTime& now) {
    Plan plan;
    // now holds a local date and time. The instant is that minute read in the inputs' zone.
    const Instant nowInstant = ToInstant(ToLocalMinute(now), inputs.zone).instant;
    RuleFinder finder(inputs);
    Titles titles(inputs.index);
    Memory memory(listing, history, nowInstant);
    // Following runs before judging, so the Judge already knows which programmes the followed
    // entries claim.
    Follow follow = FollowEntries(inputs, finder, titles, memory, history, now, nowInstant);
    plan.moves = std::move(follow.moves);
    plan.refreshes = std::move(follow.refreshes);
    plan.gone = std::move(follow.gone);
    plan.back = std::move(follow.back);

    // Showings are looked for from the start of today until 1 January two years later: for a now
    // in 2026 that is 2028-01-01, the end of next year.
    const Instant from = StartOfToday(now, inputs.zone);
    // Nothing past next year: the listing keeps no later date.
    const Instant until =
        ToInstant(
            LocalMinute(chr::local_days(chr::year(int(now.date.year()) + 2) / chr::January / 1)),
            inputs.zone)
            .instant;
    Judge judge(inputs, finder, titles, memory, follow.claimed, now);
    // Rules are judged in their order and share one Memory, so an earlier rule's additions make
    // later rules report already listed.
    for (std::size_t place = 0; place < rules.size(); ++place) {
        const Rule& rule = rules[place];
        const FoundShowings found = finder.Find(rule, from, until);
        // A rule whose search fails adds one problem and no showings, and the remaining rules go
        // on.
        if (found.problem) {
            plan.problems.push_back("regra " + Quoted(rule.DisplayName()) + ": " + *found.problem);
            continue;
        }
        std::size_t overLimit = 0;
        judge.Rule(place, rule, found, true, plan.showings, overLimit);
        if (overLimit > 0) {
            plan.problems.push_back("regra " + Quoted(rule.DisplayName()) + ": " +
                                    OverLimitProblem(overLimit));
        }
    }
    return plan;
}

struct RulePreview::State {
    State(const RuleInputs& inputs, const Listing& listing, const History& history)
        : inputs(inputs),
          listing(listing),
          history(history),
          finder(inputs),
          titles(inputs.index) {}

    const RuleInputs& inputs;
    const Listing& listing;
    const History& history;
    // The finder and titles are built once per preview and reused by every refresh.
    RuleFinder finder;
    Titles titles;
    // The member's entries, and the programmes that rules' entries follow,
    // as of the clock of the last refresh.
    std::optional<Memory> memory;
    // Programmes claimed by followed entries, recomputed whenever memory is rebuilt.
    std::unordered_set<std::uint32_t> claimed;
    std::optional<DateTime> memoryAt;
    // The last refresh, for the rule as it looks for words (a space typed
    // after a word looks for the same words).
    std::optional<Rule> shownFor;
    // The number of days shown by the last refresh, which is part of the cache key.
    int shownDays = 0;
    Shown shown;
};

namespace {

// A rule as what it finds depends on it: its words and excluded words
// folded, as they are looked for.
Rule AsLookedFor(const Rule& rule) {
    Rule looked = rule;
    // A regular expression is compared as typed, since folding would change what it matches. Plain
    // words and excluded words are compared folded.
    if (!rule.regularExpression) {
        looked.words = guide::FoldedWords(rule.words);
    }
    looked.excludedWords = guide::FoldedWords(rule.excludedWords);
    return looked;
}

}  // namespace

RulePreview::RulePreview(const RuleInputs& inputs, const Listing& listing, const History& history)
    : state_(std::make_unique<State>(inputs, listing, history)) {}

RulePreview::~RulePreview() = default;

const RulePreview::Shown& RulePreview::Show(const Rule& rule, const DateTime& now, int days) {
    State& state = *state_;
    const Instant nowInstant = ToInstant(ToLocalMinute(now), state.inputs.zone).instant;
    Rule lookedFor = AsLookedFor(rule);
    // The cached result is given back only when the clock, the folded rule and the days are all
    // unchanged.
    if (state.memory && state.memoryAt == now && state.shownFor == lookedFor &&
        state.shownDays == days) {
        return state.shown;
    }
    // Memory and claimed programmes are rebuilt only when the clock changes. The listing and
    // history are held by reference and taken as unchanged between refreshes.
    if (!state.memory || state.memoryAt != now) {
        state.memory.emplace(state.listing, state.history, nowInstant);
        state.claimed = FollowEntries(state.inputs, state.finder, state.titles, *state.memory,
                                      state.history, now, nowInstant)
                            .claimed;
        state.memoryAt = now;
    }
    // Additions noted by the previous refresh are forgotten, so they do not block this rule's own
    // showings.
    state.memory->ForgetPlanned();
    state.shownFor = std::move(lookedFor);
    state.shownDays = days;
    Shown& shown = state.shown;
    shown.showings.clear();
    shown.problem.reset();
    const Instant from = StartOfToday(now, state.inputs.zone);
    // The window runs from today's local midnight for `days` days, so 7 days on the 4th ends at
    // the midnight that starts the 11th.
    const Instant until =
        ToInstant(LocalMinute(chr::local_days(now.date) + chr::days{days}), state.inputs.zone)
            .instant;
    // The rule is searched as given. The folded copy serves only as the cache key.
    const FoundShowings found = state.finder.Find(rule, from, until);
    if (found.problem) {
        shown.problem = found.problem;
        return shown;
    }
    Judge judge(state.inputs, state.finder, state.titles, *state.memory, state.claimed, now);
    std::size_t overLimit = 0;
    // Place 0 and no records: a preview judges one rule and fills in no history records.
    judge.Rule(0, rule, found, false, shown.showings, overLimit);
    if (overLimit > 0) {
        shown.problem = OverLimitProblem(overLimit);
    }
    return shown;
}

ExcludedShowing ExclusionFor(const RuleInputs& inputs, std::uint32_t programme) {
    const guide::ProgrammeRecord& record = inputs.guide.RecordAt(programme);
    ExcludedShowing showing;
    showing.channel = inputs.catalogueNumbers[record.channel];
    // The guide channel id is kept only when the channel has no catalogue number, matching
    // SameChannel, which compares numbers first.
    if (!showing.channel) {
        showing.guideChannel = inputs.guide.Channels()[record.channel].id;
    }
    showing.start = Instant(chr::seconds(record.start));
    showing.seriesKey = guide::SeriesKey(inputs.guide.Text(record.title));
    return showing;
}

AppliedPlan ApplyPlan(const Plan& plan, Listing& listing, History& history, const DateTime& now,
                      const ZoneRules& zone) {
    AppliedPlan applied;
    // Requests for next year go through CheckAsNextYear, and the others through Check, both
    // against now.
    const auto check = [&now](const EntryRequest& request, bool nextYear) {
        return nextYear ? Listing::CheckAsNextYear(request, now) : Listing::Check(request, now);
    };
    // Record places in the plan are indices into history. Additions only append and Prune runs
    // last, so every place stays valid while it is used.
    for (const PlannedMove& move : plan.moves) {
        // The old entry is found by identity. One the member removed since planning is skipped.
        const std::optional<std::size_t> row = RowOf(listing, move.oldKey);
        if (!row) {
            continue;
        }
        const EntryVerdict verdict = check(move.request, move.nextYear);
        if (verdict.kind != EntryVerdict::Kind::Accepted) {
            applied.refused.push_back({move.request, verdict.kind});
            continue;
        }
        const std::string oldKey = listing.Key(*row);
        // The old row is deleted only after the new request is accepted, so a refused move keeps
        // the old entry.
        listing.Delete(*row);
        const std::size_t added = listing.Add(*verdict.entry);
        HistoryRecord& record = history.At(move.record);
        record.start = move.start;
        record.guideChannel = move.guideChannel;
        // The key is taken as the listing wrote it, and At has already dropped the history's
        // identity map.
        record.entryKey = listing.Key(added);
        record.goneFromGuide = false;
        applied.moved.push_back({oldKey, record.entryKey});
        applied.historyChanged = true;
    }
    for (const PlannedRefresh& refresh : plan.refreshes) {
        HistoryRecord& record = history.At(refresh.record);
        record.start = refresh.start;
        record.guideChannel = refresh.guideChannel;
        applied.historyChanged = true;
    }
    // Back and gone flags never name the same record, since back needs a match and gone needs
    // none.
    for (const std::size_t place : plan.back) {
        history.At(place).goneFromGuide = false;
        applied.historyChanged = true;
    }
    for (const PlannedFlag& flag : plan.gone) {
        history.At(flag.record).goneFromGuide = true;
        applied.gone.push_back(flag.key);
        applied.historyChanged = true;
    }
    for (const PlannedShowing& showing : plan.showings) {
        if (showing.verdict != Verdict::Add) {
            continue;
        }
        // Each addition is checked again against the listing as it stands now, after the moves.
        const EntryVerdict verdict = check(showing.request, showing.nextYear);
        if (verdict.kind != EntryVerdict::Kind::Accepted) {
            applied.refused.push_back({showing.request, verdict.kind});
            continue;
        }
        const std::size_t row = listing.Add(*verdict.entry);
        // The plan's record is copied and given the key the listing wrote.
        HistoryRecord record = showing.record;
        record.entryKey = listing.Key(row);
        history.Add(std::move(record));
        applied.added.push_back({showing.rule, listing.Key(row)});
        applied.historyChanged = true;
    }
    // Pruning comes last so that it cannot shift the places used above. Its result also marks the
    // history as changed.
    if (history.Prune(ToInstant(ToLocalMinute(now), zone).instant)) {
        applied.historyChanged = true;
    }
    return applied;
}

}  // namespace rolmena::rules
