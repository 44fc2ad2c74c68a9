/*
 * Puts several origins' guides into one and measures how many whole hours a channel's times sit
 * from the same channel in another guide. MergeGuides groups every origin's channels by
 * MergeKeyOf, chooses one source per key, gives it an id no other merged channel holds, then
 * either takes the first guide over whole or copies each chosen channel's programmes through
 * CopyProgramme with its offset, and settles the result once at the end. PairChannels matches
 * channels by catalogue entry, then id, then a name unique on both sides. CommonDifference and
 * AsWholeHours turn each pair's same-titled starts into an offset, which FindWholeHourOffsets
 * gathers with the origins' offsets already applied.
 */
#include "guide/guide_merge.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_set>

#include "guide/channel_match.h"

namespace rolmena::guide {

namespace {

using std::chrono::seconds;

constexpr std::int64_t kHour = 3600;
// Same-titled starts further apart than 14 hours are taken as different airings, not the same one.
constexpr std::int64_t kNearest = 14 * kHour;
// Fewer than 3 programmes with a near same-titled start give no answer, however well they agree.
constexpr std::size_t kFewestMatched = 3;

// A channel's own offset, found by its id, takes the place of the origin's; either is clamped, so
// 20 hours becomes 14.
seconds OffsetOfChannel(const MergeOrigin& origin, std::size_t channel) {
    const auto found = origin.channelOffsets.find(origin.guide->Channels()[channel].id);
    return BoundedOffset(found != origin.channelOffsets.end() ? found->second : origin.offset);
}

// A channel past the end of catalogueEntries (an empty vector included) has no entry and is known
// by its id.
std::optional<std::size_t> EntryOf(const MergeOrigin& origin, std::size_t channel) {
    return channel < origin.catalogueEntries.size() ? origin.catalogueEntries[channel]
                                                    : std::nullopt;
}

// Where a merged channel's programmes come from.
struct Source {
    std::size_t origin = 0;
    std::size_t channel = 0;
};

struct Candidates {
    std::vector<Source> sources;  // in the list's order
};

// Each judged programme votes once for every distinct difference (reference start minus judged
// start, in seconds, shifts applied) to a same-titled reference start within 14 hours; the
// difference held by more than half the voting programmes is returned.
std::optional<std::int64_t> CommonDifference(const Guide& judged, std::size_t channel,
                                             seconds judgedShift, const Guide& reference,
                                             std::size_t referenceChannel, seconds referenceShift) {
    // The reference channel's starts by title.
    std::unordered_map<std::string_view, std::vector<std::int64_t>> startsByTitle;
    // A title may air several times, so every start of it is kept.
    for (const std::uint32_t number : reference.ProgrammesOf(referenceChannel)) {
        const ProgrammeRecord& record = reference.RecordAt(number);
        startsByTitle[reference.Text(record.title)].push_back(record.start +
                                                              referenceShift.count());
    }
    std::map<std::int64_t, std::size_t> holding;  // difference → programmes it holds for
    std::size_t matched = 0;
    std::vector<std::int64_t> differences;
    for (const std::uint32_t number : judged.ProgrammesOf(channel)) {
        const ProgrammeRecord& record = judged.RecordAt(number);
        const auto found = startsByTitle.find(judged.Text(record.title));
        if (found == startsByTitle.end()) {
            continue;
        }
        const std::int64_t start = record.start + judgedShift.count();
        differences.clear();
        for (const std::int64_t other : found->second) {
            if (other - start >= -kNearest && other - start <= kNearest) {
                differences.push_back(other - start);
            }
        }
        if (differences.empty()) {
            continue;
        }
        ++matched;
        std::sort(differences.begin(), differences.end());
        // Duplicates are removed so that a programme whose title the reference gives twice at one
        // moment still counts once for that difference.
        differences.erase(std::unique(differences.begin(), differences.end()), differences.end());
        for (const std::int64_t difference : differences) {
            ++holding[difference];
        }
    }
    if (matched < kFewestMatched) {
        return std::nullopt;
    }
    // Map order is ascending and max_element keeps the first of equal counts, so a tie goes to the
    // smallest difference.
    const auto most =
        std::max_element(holding.begin(), holding.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    // With 4 programmes matched, a difference held by 2 fails (2*2 <= 4) and one held by 3 wins (6
    // > 4).
    if (most == holding.end() || most->second * 2 <= matched) {
        return std::nullopt;
    }
    return most->first;
}

std::optional<std::chrono::hours> AsWholeHours(std::optional<std::int64_t> difference) {
    // 10800 gives 3 hours; 5400 is not whole and 0 moves nothing, so both give no answer.
    if (!difference || *difference == 0 || *difference % kHour != 0) {
        return std::nullopt;
    }
    return std::chrono::hours(*difference / kHour);
}

}  // namespace

seconds BoundedOffset(seconds offset) {
    return std::clamp(offset, kMostOffsetBack, kMostOffsetAhead);
}

bool CopyProgramme(const Guide& from, std::size_t number, Guide& to, seconds offset,
                   std::string_view channelId) {
    const Programme programme = from.ProgrammeAt(number);
    NewProgramme copy;
    // An empty channelId keeps the programme on its own channel's id.
    copy.channelId =
        channelId.empty() ? std::string_view(from.Channels()[programme.channel].id) : channelId;
    copy.start = programme.start + offset;
    // Only a given stop is moved; any other kind stays unset so that `to` works it out when it
    // settles.
    if (programme.stopKind == StopKind::Given && programme.stop) {
        copy.stop = *programme.stop + offset;
    }
    copy.title = programme.title;
    copy.subTitle = programme.subTitle;
    copy.description = programme.description;
    copy.episode = programme.episode;
    copy.categories = programme.categories;
    copy.credits = programme.credits;
    copy.date = programme.date;
    copy.ratings = programme.ratings;
    copy.starRatings = programme.starRatings;
    copy.length = programme.length;
    copy.isNew = programme.isNew;
    copy.previouslyShown = programme.previouslyShown;
    copy.premiere = programme.premiere;
    copy.episodeOnScreen = programme.episodeOnScreen;
    copy.episodeXmltvNs = programme.episodeXmltvNs;
    return to.AddProgramme(copy);
}

std::string MergeKeyOf(const MergeOrigin& origin, std::size_t channel) {
    // The entry comes before the id, so two origins' channels of one catalogue entry share a key
    // whatever their ids.
    if (const std::optional<std::size_t> entry = EntryOf(origin, channel)) {
        return "entry:" + std::to_string(*entry);
    }
    return "id:" + origin.guide->Channels()[channel].id;
}

MergedGuide MergeGuides(std::span<const MergeOrigin> origins, const PreferredOrigins& preferred,
                        Guide* takeFirst) {
    // Each merged channel, in the order first met, with every origin's
    // channel that is the same.
    std::vector<std::string> keys;
    std::unordered_map<std::string, Candidates> byKey;
    std::size_t expected = 0;
    for (std::size_t at = 0; at < origins.size(); ++at) {
        const Guide& guide = *origins[at].guide;
        // The total of every origin's programmes, an upper bound on what is copied, since only
        // chosen channels are.
        expected += guide.ProgrammeCount();
        for (std::size_t channel = 0; channel < guide.Channels().size(); ++channel) {
            std::string key = MergeKeyOf(origins[at], channel);
            // try_emplace keeps keys in the order first met, so channels follow the list and each
            // origin's own order; sources follow the list too.
            auto [place, added] = byKey.try_emplace(key);
            if (added) {
                keys.push_back(std::move(key));
            }
            place->second.sources.push_back({at, channel});
        }
    }

    // Where each merged channel comes from, its id and its names.
    struct Choice {
        Source source;
        std::string id;
        const Channel* described = nullptr;
    };
    std::vector<Choice> choices;
    choices.reserve(keys.size());
    std::unordered_set<std::string> idsTaken;
    // Taking the first guide whole needs it handed over and a zero offset for the origin and for
    // every one of its single channels.
    bool firstWhole = takeFirst != nullptr && !origins.empty() && takeFirst == origins[0].guide &&
                      BoundedOffset(origins[0].offset) == seconds(0);
    for (const auto& [id, offset] :
         origins.empty() ? decltype(MergeOrigin::channelOffsets){} : origins[0].channelOffsets) {
        firstWhole = firstWhole && BoundedOffset(offset) == seconds(0);
    }
    for (const std::string& key : keys) {
        const std::vector<Source>& sources = byKey[key].sources;
        const auto hasProgrammes = [&](const Source& source) {
            return !origins[source.origin].guide->ProgrammesOf(source.channel).empty();
        };
        const Source* chosen = nullptr;
        // The preferred origin counts only when it has programmes for this channel; otherwise the
        // list's order decides.
        if (const auto wanted = preferred.find(key); wanted != preferred.end()) {
            for (const Source& source : sources) {
                if (source.origin == wanted->second && hasProgrammes(source)) {
                    chosen = &source;
                    break;
                }
            }
        }
        if (chosen == nullptr) {
            const auto first = std::find_if(sources.begin(), sources.end(), hasProgrammes);
            // sources is never empty, since each key was made by pushing a source, so front() is
            // always there when none has programmes.
            chosen = first != sources.end() ? &*first : &sources.front();
        }
        // The first origin is taken whole only when each of its channels is
        // a channel of its own in the merged guide, taken from it.
        const auto fromFirst =
            std::count_if(sources.begin(), sources.end(),
                          [](const Source& source) { return source.origin == 0; });
        // Two first-origin channels folded into one key, or its channel taken from another origin,
        // would break the one channel to one channel match that taking it whole depends on.
        if (fromFirst > 1 || (fromFirst == 1 && chosen->origin != 0)) {
            firstWhole = false;
        }
        const Channel& channel = origins[chosen->origin].guide->Channels()[chosen->channel];
        std::string id = channel.id;
        // Two keys whose chosen channels are both "globo.br", the second taken from origin 2, give
        // "globo.br" and "globo.br@2".
        if (!idsTaken.insert(id).second) {
            id += '@';
            id += std::to_string(chosen->origin);
            idsTaken.insert(id);
        }
        // Names from the origin chosen, else from another that describes it.
        const Channel* described = &channel;
        // The chosen channel is looked at first, then every source in list order, stopping at the
        // first that describes it.
        for (auto source = sources.begin(); !described->described && source != sources.end();
             ++source) {
            described = &origins[source->origin].guide->Channels()[source->channel];
        }
        choices.push_back({*chosen, std::move(id), described->described ? described : nullptr});
    }

    MergedGuide merged;
    // When taken whole, the first origin's keys come first and one to one, so merged channel
    // indices equal its channel indices, which is why choice.source.channel indexes merged.guide
    // below.
    if (firstWhole) {
        merged.guide = std::move(*takeFirst);
        *takeFirst = Guide();  // a moved-from guide's counts are not to be trusted
    } else {
        merged.guide.Expect(expected);
    }
    for (const Choice& choice : choices) {
        merged.originOf.push_back(choice.source.origin);
        // These programmes are already in the moved guide; copying them would only find them
        // there.
        if (firstWhole && choice.source.origin == 0) {
            // Already there with its programmes; names another origin gives
            // a channel the first one only names by its id.
            if (choice.described != nullptr &&
                !merged.guide.Channels()[choice.source.channel].described) {
                merged.guide.DescribeChannel(choice.id, choice.described->displayNames);
            }
            continue;
        }
        if (choice.described != nullptr) {
            merged.guide.DescribeChannel(choice.id, choice.described->displayNames);
        }
        const MergeOrigin& origin = origins[choice.source.origin];
        const seconds offset = OffsetOfChannel(origin, choice.source.channel);
        for (const std::uint32_t number : origin.guide->ProgrammesOf(choice.source.channel)) {
            // A false return means the merged guide already has that programme (same channel,
            // start and title) and it is kept once.
            CopyProgramme(*origin.guide, number, merged.guide, offset, choice.id);
        }
    }
    // Settled only after every channel is added, so stops left out are worked out over the whole
    // merged guide.
    merged.guide.Settle();
    return merged;
}

std::vector<ChannelPair> PairChannels(const MergeOrigin& judged, const MergeOrigin& reference) {
    const std::vector<Channel>& judgedChannels = judged.guide->Channels();
    const std::vector<Channel>& referenceChannels = reference.guide->Channels();
    std::unordered_map<std::size_t, std::size_t> referenceByEntry;
    std::unordered_map<std::string_view, std::size_t> referenceById;
    // An empty optional marks a name given by two reference channels.
    std::unordered_map<std::string, std::optional<std::size_t>> referenceByName;
    for (std::size_t channel = 0; channel < referenceChannels.size(); ++channel) {
        if (const std::optional<std::size_t> entry = EntryOf(reference, channel)) {
            referenceByEntry.emplace(*entry, channel);
        }
        referenceById.emplace(referenceChannels[channel].id, channel);
        auto [place, added] =
            referenceByName.try_emplace(ChannelKey(referenceChannels[channel].Name()), channel);
        if (!added) {
            place->second.reset();  // a name two channels share tells nothing
        }
    }
    // Counted so a name that two judged channels share never pairs either of them.
    std::unordered_map<std::string, std::size_t> judgedNames;
    for (const Channel& channel : judgedChannels) {
        ++judgedNames[ChannelKey(channel.Name())];
    }
    std::vector<ChannelPair> pairs;
    for (std::size_t channel = 0; channel < judgedChannels.size(); ++channel) {
        std::optional<std::size_t> match;
        const std::optional<std::size_t> entry = EntryOf(judged, channel);
        if (entry) {
            if (const auto found = referenceByEntry.find(*entry); found != referenceByEntry.end()) {
                match = found->second;
            }
        }
        if (!match) {
            if (const auto found = referenceById.find(judgedChannels[channel].id);
                found != referenceById.end() && !(entry && EntryOf(reference, found->second))) {
                match = found->second;
            }
        }
        if (!match) {
            const std::string name = ChannelKey(judgedChannels[channel].Name());
            // An empty name never pairs, nor does a name shared on either side or one whose
            // reference channel has an entry when the judged one has too.
            if (const auto found = referenceByName.find(name);
                !name.empty() && found != referenceByName.end() && found->second &&
                judgedNames[name] == 1 && !(entry && EntryOf(reference, *found->second))) {
                match = found->second;
            }
        }
        if (match) {
            pairs.push_back({channel, *match});
        }
    }
    return pairs;
}

std::optional<std::chrono::hours> WholeHoursOffset(const Guide& judged, std::size_t channel,
                                                   const Guide& reference,
                                                   std::size_t referenceChannel) {
    // No offsets are applied, so the answer is measured on the guides' own times.
    return AsWholeHours(
        CommonDifference(judged, channel, seconds(0), reference, referenceChannel, seconds(0)));
}

std::vector<OffsetFinding> FindWholeHourOffsets(const MergeOrigin& judged,
                                                const MergeOrigin& reference) {
    std::vector<OffsetFinding> findings;
    for (const ChannelPair& pair : PairChannels(judged, reference)) {
        // Each side's present offsets are applied first, so a finding is what to add on top of the
        // channel's current offset.
        const std::optional<std::chrono::hours> offset = AsWholeHours(CommonDifference(
            *judged.guide, pair.channel, OffsetOfChannel(judged, pair.channel), *reference.guide,
            pair.reference, OffsetOfChannel(reference, pair.reference)));
        if (offset) {
            findings.push_back({pair, *offset});
        }
    }
    return findings;
}

}  // namespace rolmena::guide
