#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "guide/guide.h"

// Several guides made into one: a household may take its Portuguese channels
// from a grabber and its Brazilian ones from an address. Each guide is read
// from its own origin; this puts them together, moved by the time offsets the
// user gave, and says which origin each channel came from. Standard C++ only.
//
// How the feed is to use it: it keeps the guide read from each origin (in the
// order of the user's list) and, whenever one of them is replaced, merges
// them again on its reading thread and hands the merged guide over as a new
// version. The origin box stores, per origin, an offset and the offsets of
// single channels (by channel id), and, per channel (by MergeKeyOf), the
// origin preferred to the list's order; the window shows
// MergedGuide::originOf beside each channel.
namespace rolmena::guide {

// The offsets a guide's times may be moved by: from 12 hours back to 14
// ahead, as far as the world's zones lie from UTC.
inline constexpr std::chrono::seconds kMostOffsetBack = std::chrono::hours(-12);
inline constexpr std::chrono::seconds kMostOffsetAhead = std::chrono::hours(14);
// The offset kept within those bounds.
std::chrono::seconds BoundedOffset(std::chrono::seconds offset);

// Adds programme `number` of `from` to `to`, with everything it holds
// (texts, categories, credits, ratings, star ratings, date, length, marks,
// episode numbers), its start and given stop moved by `offset`, on the
// channel of `to` whose id is `channelId` (the programme's own channel id
// when empty; a channel `to` lacks is added, undescribed). A stop the file
// left out is left out again: `to` works it out anew when it settles. False
// when `to` already has the programme (same channel, start and title).
bool CopyProgramme(const Guide& from, std::size_t number, Guide& to,
                   std::chrono::seconds offset = {}, std::string_view channelId = {});

// One origin's guide as the merge takes it.
struct MergeOrigin {
    const Guide* guide = nullptr;
    // Moves every time of the guide; kept within the bounds above.
    std::chrono::seconds offset{0};
    // By channel id: an offset that takes the place of the origin's for that
    // channel alone; kept within the bounds above.
    std::unordered_map<std::string, std::chrono::seconds> channelOffsets;
    // Per channel of the guide (by index), when the caller knows it: the
    // entry of the user's channel catalogue it is (guide/channel_match.h).
    // Two origins' channels of the same entry are one channel, whatever
    // their ids; a channel without one is known by its id.
    std::vector<std::optional<std::size_t>> catalogueEntries;
};

// What makes channel `channel` of the origin the same as one of another
// origin, as a text the settings can keep: "entry:13" for a catalogue
// entry, "id:globo.br" otherwise.
std::string MergeKeyOf(const MergeOrigin& origin, std::size_t channel);

// By MergeKeyOf: the origin (its place in the list) to take a channel from
// before the list's order. An origin that has no programmes for it, or that
// is not in the list, leaves the list's order.
using PreferredOrigins = std::unordered_map<std::string, std::size_t>;

struct MergedGuide {
    Guide guide;
    // Per channel of `guide`: the origin (its place in the list) its
    // programmes came from.
    std::vector<std::size_t> originOf;
};

// Merges the origins' guides: each channel is taken whole from one origin,
// the preferred one when it has programmes for it, else the first in the list
// that has, else (no origin has any) the first that describes it. The
// channel keeps that origin's id and names; should another channel of the
// merged guide hold the id already, "@n" (n the origin's place) is added to
// it. Offsets are applied before anything else, so a programme given by two
// origins at the same moment once the offsets are applied is one programme;
// and as ever, a channel's programme given twice (same start and title) is
// kept once. Channels come in the order of the list, each origin's in its
// own order.
//
// `takeFirst`, when given, is the first origin's guide (origins[0].guide)
// handed over: when that origin is used whole (no offset, and every channel
// of it a channel of its own taken from it, which is the usual case), the
// merged guide takes its programmes over instead of copying them, which
// leaves it empty; otherwise it is left as it was. The feed hands over a
// guide it keeps nowhere else. The merged guide is the same either way but
// for the programmes' numbers.
MergedGuide MergeGuides(std::span<const MergeOrigin> origins,
                        const PreferredOrigins& preferred = {}, Guide* takeFirst = nullptr);

// Two origins' channels that are the same channel: the same catalogue entry
// when both are known, else the same id, else the same name (ChannelKey of
// Name), when that name is the name of one channel alone on each side.
struct ChannelPair {
    std::size_t channel = 0;    // in the guide judged
    std::size_t reference = 0;  // in the guide it is judged against
};
std::vector<ChannelPair> PairChannels(const MergeOrigin& judged, const MergeOrigin& reference);

// How far a channel's times sit from the same channel's in another guide, in
// whole hours, when they sit so (a zone written as +0000 in summer, a
// Brazilian guide "off 3 hours"): the starts of the programmes of the same
// title on both, within 14 hours of each other, are compared, and the most
// usual difference is the answer when it is a whole number of hours other
// than 0, and holds for more than half of the programmes of `channel` that
// have a programme of the same title near them on `referenceChannel` (at
// least 3 of them). The answer is what to add to `channel`'s times.
std::optional<std::chrono::hours> WholeHoursOffset(const Guide& judged, std::size_t channel,
                                                   const Guide& reference,
                                                   std::size_t referenceChannel);

struct OffsetFinding {
    ChannelPair pair;
    std::chrono::hours offset{0};
};
// Every paired channel of `judged` that sits whole hours away from its pair
// in `reference`, in the order of `judged`'s channels, each origin's offsets
// applied first: the offset found is what to add to the one the channel has
// now. The origin box points each one out once, offering it.
std::vector<OffsetFinding> FindWholeHourOffsets(const MergeOrigin& judged,
                                                const MergeOrigin& reference);

}  // namespace rolmena::guide
