/*
 * Keeps a guide's programmes as compact records, with their texts in a pool and each channel's
 * programmes listed by number. AddProgramme interns the title and rejects a repeat of channel,
 * start and title. It then packs the seldom shown fields into a byte run in extras_ and appends
 * the number to its channel's list, noting whether that list fell out of order. Settle must run
 * before the lists are read in order: it sorts the changed lists and gives each programme without
 * a stop the next later start. Duplicates are found at a list's tail while a channel arrives in
 * order, and through an open-addressing table once it does not. ProgrammeAt turns a record back
 * into views over the pool and the extras.
 */
#include "guide/guide.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace rolmena::guide {

// A large guide holds hundreds of thousands of these: the marks and the
// extras' place fill what was padding.
static_assert(sizeof(ProgrammeRecord) == 48);

namespace {

// Xor-shift and multiply rounds spread the input over all 64 bits, so both the low bits (the table
// slot) and the upper 32 bits (the check kept in the slot) depend on the whole input.
std::uint64_t Mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

// The title's mix is shifted by one so that a channel and a title with the same number do not
// cancel each other out in the xor.
std::uint64_t DuplicateKey(const ProgrammeRecord& record) {
    return Mix(static_cast<std::uint64_t>(record.start) ^ Mix(record.channel) ^
               (Mix(record.title) << 1));
}

Instant AsInstant(std::int64_t seconds) {
    return Instant(std::chrono::seconds(seconds));
}

// Only spaces are trimmed; a tab or other white space stays part of the name.
std::string_view TrimmedName(std::string_view name) {
    while (!name.empty() && name.front() == ' ') {
        name.remove_prefix(1);
    }
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    return name;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A programme's extras are a run of entries, each a byte of kind (and, for a
// credit, the part in its upper half), then what it holds; texts are written
// as their length and bytes, or by their number in the guide's texts where
// nearly every programme repeats them (rating systems, parts the format does
// not name). Names are written out: looking each one up in the table of
// texts costs a tenth of the reading, for a few bytes each. A 0 ends the run.
enum ExtraKind : std::uint8_t {
    kExtrasEnd = 0,
    kExtraCredit,
    kExtraDate,
    kExtraRating,
    kExtraStarRating,
    kExtraLength,
    kExtraEpisodeOnScreen,
    kExtraEpisodeXmltvNs,
};

// The parts the format names, by their number in a credit's kind byte; 0 is
// any other, whose name follows.
constexpr std::array<std::string_view, 11> kRoles = {
    "",         "director", "actor",     "writer",      "adapter", "producer",
    "composer", "editor",   "presenter", "commentator", "guest",
};

// Seven bits a byte, low bits first, the high bit set while more follow: 0 takes one byte, and 300
// is written 0xAC 0x02.
void PutNumber(std::string& packed, std::uint64_t value) {
    do {
        packed += static_cast<char>((value & 0x7F) | (value > 0x7F ? 0x80 : 0));
        value >>= 7;
    } while (value != 0);
}

// Advances `at` past the number, reading until a byte without its high bit.
std::uint64_t TakeNumber(const char*& at) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
}

void PutText(std::string& packed, std::string_view text) {
    PutNumber(packed, text.size());
    packed += text;
}

// The view points into the packed bytes, so it lasts as long as the guide keeps them.
std::string_view TakeText(const char*& at) {
    const std::size_t size = TakeNumber(at);
    const std::string_view text(at, size);
    at += size;
    return text;
}

// An id is written as its raw bytes, always sizeof(TextId) of them, and TakeId reads back the same
// count.
void PutId(std::string& packed, TextId id) {
    char bytes[sizeof id];
    std::memcpy(bytes, &id, sizeof id);
    packed.append(bytes, sizeof id);
}

TextId TakeId(const char*& at) {
    TextId id = kNoText;
    std::memcpy(&id, at, sizeof id);
    at += sizeof id;
    return id;
}

}  // namespace

// Two passes, so that a name that is a number alone wins over a number leading an earlier name:
// {"5 SIC", "13"} gives 13. The five-digit limit keeps stoi within int.
std::optional<int> NumberFromDisplayNames(const std::vector<std::string>& displayNames) {
    constexpr std::size_t kMostDigits = 5;
    for (const std::string& displayName : displayNames) {
        const std::string_view name = TrimmedName(displayName);
        if (!name.empty() && name.size() <= kMostDigits &&
            std::all_of(name.begin(), name.end(), IsDigit)) {
            return std::stoi(std::string(name));
        }
    }
    // A leading number needs at least one separator and something after it: "5 SIC" gives digits 1
    // and separators 2, below the size 5, so 5. "5-" trims to no text after the separator, and
    // "SIC 5" has no digits first.
    for (const std::string& displayName : displayNames) {
        const std::string_view name = TrimmedName(displayName);
        std::size_t digits = 0;
        while (digits < name.size() && IsDigit(name[digits])) {
            ++digits;
        }
        std::size_t separators = digits;
        while (separators < name.size() &&
               std::string_view(" .:-").find(name[separators]) != std::string_view::npos) {
            ++separators;
        }
        if (digits > 0 && digits <= kMostDigits && separators > digits &&
            separators < name.size()) {
            return std::stoi(std::string(name.substr(0, digits)));
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> Guide::FindChannel(std::string_view id) const {
    const auto found = channelIndex_.find(std::string(id));
    if (found == channelIndex_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// A new id takes the next index, and every per-channel vector grows by one here, so each stays
// aligned with channels_.
std::size_t Guide::ChannelFor(std::string_view id) {
    const auto [where, added] = channelIndex_.try_emplace(std::string(id), channels_.size());
    if (added) {
        channels_.push_back(Channel{std::string(id), {}, std::nullopt, false});
        byChannel_.emplace_back();
        unsorted_.push_back(false);
        touched_.push_back(false);
        hashed_.push_back(false);
        settled_.push_back(0);
    }
    return where->second;
}

// The number comes from the first description that yields one and is never replaced. Names are cut
// to the limit before the number is sought, and a repeated name is kept once.
std::size_t Guide::DescribeChannel(std::string_view id, std::vector<std::string> displayNames) {
    const std::size_t index = ChannelFor(id);
    Channel& channel = channels_[index];
    channel.described = true;
    // A channel described again and again costs nothing once its names are
    // full, and a name is compared with a few dozen at most.
    if (channel.displayNames.size() >= kMostDisplayNames) {
        return index;
    }
    if (displayNames.size() > kMostDisplayNames) {
        displayNames.resize(kMostDisplayNames);
    }
    if (!channel.number) {
        channel.number = NumberFromDisplayNames(displayNames);
    }
    for (std::string& name : displayNames) {
        if (channel.displayNames.size() >= kMostDisplayNames) {
            break;
        }
        if (std::find(channel.displayNames.begin(), channel.displayNames.end(), name) ==
            channel.displayNames.end()) {
            channel.displayNames.push_back(std::move(name));
        }
    }
    return index;
}

// While the channel's list is in order, a new record can only repeat one of the same start at its
// tail. A later start is new at once; an equal start is checked against at most 16 of that start
// from the back. An earlier start, or 16 alike without a match, moves the channel to the table for
// good: its whole list is added to the table, and AddProgramme adds each later programme of it.
bool Guide::IsDuplicate(const ProgrammeRecord& record) {
    // The most programmes of one start looked through at the end of a list;
    // past that, the table is quicker.
    constexpr std::size_t kMostAlike = 16;
    const std::size_t channel = record.channel;
    const std::vector<std::uint32_t>& list = byChannel_[channel];
    if (!hashed_[channel]) {
        if (list.empty() || record.start > programmes_[list.back()].start) {
            return false;
        }
        if (record.start == programmes_[list.back()].start) {
            std::size_t looked = 0;
            for (auto at = list.rbegin(); at != list.rend() && looked < kMostAlike;
                 ++at, ++looked) {
                const ProgrammeRecord& other = programmes_[*at];
                if (other.start != record.start) {
                    return false;
                }
                if (other.title == record.title) {
                    return true;
                }
            }
            if (looked < kMostAlike) {
                return false;
            }
        }
        hashed_[channel] = true;
        for (const std::uint32_t index : list) {
            RememberForDuplicates(index);
        }
    }
    return InDuplicateTable(record);
}

// Linear probing from the key's low bits, ending at a free slot. The table is grown past half
// full, so a free slot is always reached. The upper 32 bits screen out most slots before a record
// is read.
bool Guide::InDuplicateTable(const ProgrammeRecord& record) const {
    const std::uint64_t key = DuplicateKey(record);
    const auto upper = static_cast<std::uint32_t>(key >> 32);
    const std::size_t mask = duplicateSlots_.size() - 1;
    for (std::size_t slot = key & mask;; slot = (slot + 1) & mask) {
        const DuplicateSlot held = duplicateSlots_[slot];
        if (held.programme == 0) {
            return false;
        }
        if (held.key != upper) {
            continue;
        }
        const ProgrammeRecord& other = programmes_[held.programme - 1];
        if (other.start == record.start && other.channel == record.channel &&
            other.title == record.title) {
            return true;
        }
    }
}

// Numbers are stored + 1 so that 0 marks a free slot. The table doubles once more than half of it
// is taken: at 1024 slots, on the 513th entry.
void Guide::RememberForDuplicates(std::uint32_t index) {
    const std::uint64_t key = DuplicateKey(programmes_[index]);
    const std::size_t mask = duplicateSlots_.size() - 1;
    std::size_t slot = key & mask;
    while (duplicateSlots_[slot].programme != 0) {
        slot = (slot + 1) & mask;
    }
    duplicateSlots_[slot] = DuplicateSlot{index + 1, static_cast<std::uint32_t>(key >> 32)};
    if (++duplicateCount_ * 2 > duplicateSlots_.size()) {
        GrowDuplicateTable();
    }
}

// Slots hold only the key's upper bits, so each key is worked out again from its record. Doubling
// keeps the size a power of two, which the mask needs.
void Guide::GrowDuplicateTable() {
    FixedArray<DuplicateSlot> slots(duplicateSlots_.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const DuplicateSlot& held : duplicateSlots_) {
        if (held.programme == 0) {
            continue;
        }
        std::size_t slot = DuplicateKey(programmes_[held.programme - 1]) & mask;
        while (slots[slot].programme != 0) {
            slot = (slot + 1) & mask;
        }
        slots[slot] = held;
    }
    duplicateSlots_ = std::move(slots);
}

// The title is interned before the check because the check compares text ids, and equal texts get
// equal ids. Everything else is stored only after the check, so a rejected programme adds nothing
// but its title to the pool.
bool Guide::AddProgramme(const NewProgramme& programme) {
    ProgrammeRecord record;
    record.channel = static_cast<std::uint32_t>(ChannelFor(programme.channelId));
    record.start = programme.start.time_since_epoch().count();
    record.title = texts_.Intern(programme.title);
    if (IsDuplicate(record)) {
        return false;
    }
    if (programme.stop) {
        record.stop = programme.stop->time_since_epoch().count();
        record.stopKind = StopKind::Given;
    }
    record.subTitle = texts_.Add(programme.subTitle);
    record.description = texts_.Add(programme.description);
    record.episode = texts_.Intern(programme.episode);
    record.marks = static_cast<std::uint8_t>(
        (programme.isNew ? kMarkNew : 0) | (programme.previouslyShown ? kMarkPreviouslyShown : 0) |
        (programme.premiere ? kMarkPremiere : 0));
    // An onscreen episode equal to the episode is kept as a mark bit instead of a second copy in
    // the extras; ProgrammeAt copies the episode back.
    if (!programme.episodeOnScreen.empty() && programme.episodeOnScreen == programme.episode) {
        record.marks |= kMarkEpisodeOnScreen;
    }
    record.extras = KeepExtras(programme, (record.marks & kMarkEpisodeOnScreen) != 0);
    // A programme's categories lie together in categories_, from firstCategory on; past 65535, the
    // rest are dropped.
    record.firstCategory = static_cast<std::uint32_t>(categories_.size());
    const std::size_t categoryCount = std::min<std::size_t>(
        programme.categories.size(), std::numeric_limits<std::uint16_t>::max());
    record.categoryCount = static_cast<std::uint16_t>(categoryCount);
    for (std::size_t at = 0; at < categoryCount; ++at) {
        categories_.push_back(texts_.Intern(programme.categories[at]));
    }

    const auto index = static_cast<std::uint32_t>(programmes_.size());
    programmes_.push_back(record);
    // A channel still in order is checked through its list's tail, so only a channel on the table
    // adds its new programmes to it.
    if (hashed_[record.channel]) {
        RememberForDuplicates(index);
    }

    std::vector<std::uint32_t>& list = byChannel_[record.channel];
    // Only a strictly earlier start breaks the order: equal starts stay in the order read, which
    // Settle's sort keeps too.
    if (!list.empty() && programmes_[list.back()].start > record.start) {
        unsorted_[record.channel] = true;
    }
    // touched_ puts each channel into changed_ once until the next Settle.
    if (!touched_[record.channel]) {
        touched_[record.channel] = true;
        changed_.push_back(record.channel);
    }
    list.push_back(index);
    return true;
}

// After a sort positions have moved, so the whole list is settled again from 0.
void Guide::Settle() {
    for (const std::size_t channel : changed_) {
        touched_[channel] = false;
        std::vector<std::uint32_t>& list = byChannel_[channel];
        std::size_t from = settled_[channel];
        if (unsorted_[channel]) {
            // Programme numbers follow the order read, so this keeps equal
            // starts in that order.
            std::sort(list.begin(), list.end(), [this](std::uint32_t a, std::uint32_t b) {
                const std::int64_t startA = programmes_[a].start;
                const std::int64_t startB = programmes_[b].start;
                return startA != startB ? startA < startB : a < b;
            });
            unsorted_[channel] = false;
            from = 0;
        }
        // From the end back: a programme without a stop ends when the next
        // later start begins. The programmes of the last start have none yet;
        // they are looked at again when more come.
        std::optional<std::int64_t> laterStart;
        std::size_t lastGroup = list.size();
        // Starts 10, 10, 20 with no stops: position 2 has no later start and stays Unknown, with
        // lastGroup 2. Position 1 sees 20 and takes it as its Implied stop. Position 0 sees an
        // equal start and keeps 20. settled_ becomes 2.
        for (std::size_t at = list.size(); at-- > from;) {
            ProgrammeRecord& record = programmes_[list[at]];
            if (at + 1 < list.size() && programmes_[list[at + 1]].start > record.start) {
                laterStart = programmes_[list[at + 1]].start;
            }
            if (!laterStart) {
                lastGroup = at;
            }
            // A Given stop is never changed, and an Unknown one is stored as 0.
            if (record.stopKind != StopKind::Given) {
                record.stopKind = laterStart ? StopKind::Implied : StopKind::Unknown;
                record.stop = laterStart.value_or(0);
            }
        }
        settled_[channel] = lastGroup;
    }
    changed_.clear();
}

// The role is looked for from index 1, so an empty role counts as unnamed and is interned with its
// id. A named part sits in the kind's upper half: "actor" is 2, so the byte is 0x21. The ten named
// parts fit in four bits.
std::uint32_t Guide::KeepExtras(const NewProgramme& programme, bool episodeOnScreenKept) {
    std::string& packed = packing_;
    packed.clear();
    for (const Credit& credit : programme.credits) {
        const auto role = static_cast<std::uint8_t>(
            std::find(kRoles.begin() + 1, kRoles.end(), credit.role) - kRoles.begin());
        if (role < kRoles.size()) {
            packed += static_cast<char>(kExtraCredit | role << 4);
        } else {
            packed += static_cast<char>(kExtraCredit);
            PutId(packed, texts_.Intern(credit.role));
        }
        PutText(packed, credit.name);
    }
    if (!programme.date.empty()) {
        packed += static_cast<char>(kExtraDate);
        PutText(packed, programme.date);
    }
    for (const Rating& rating : programme.ratings) {
        // A guide rates nearly all its programmes under one system.
        if (rating.system != texts_.Text(lastRatingSystem_)) {
            lastRatingSystem_ = texts_.Intern(rating.system);
        }
        packed += static_cast<char>(kExtraRating);
        PutId(packed, lastRatingSystem_);
        PutText(packed, rating.value);
    }
    for (const std::string_view stars : programme.starRatings) {
        packed += static_cast<char>(kExtraStarRating);
        PutText(packed, stars);
    }
    if (programme.length) {
        packed += static_cast<char>(kExtraLength);
        // A negative length is kept as 0, since numbers are written unsigned.
        PutNumber(packed,
                  static_cast<std::uint64_t>(std::max<std::int64_t>(programme.length->count(), 0)));
    }
    // Written only when not already kept as a mark.
    if (!programme.episodeOnScreen.empty() && !episodeOnScreenKept) {
        packed += static_cast<char>(kExtraEpisodeOnScreen);
        PutText(packed, programme.episodeOnScreen);
    }
    if (!programme.episodeXmltvNs.empty()) {
        packed += static_cast<char>(kExtraEpisodeXmltvNs);
        PutText(packed, programme.episodeXmltvNs);
    }
    // A programme with no extras takes no bytes, not even the end byte.
    if (packed.empty()) {
        return 0;
    }
    packed += static_cast<char>(kExtrasEnd);
    // Places are kept in 32 bits: a guide with more than 4 GiB of extras
    // (none has a hundredth of it) keeps the rest without theirs.
    if (packed.size() > ByteBlocks::kBlock ||
        extras_.size() + ByteBlocks::kBlock >= std::numeric_limits<std::uint32_t>::max()) {
        return 0;
    }
    // Place + 1, so that 0 can stand for no extras.
    return static_cast<std::uint32_t>(extras_.Append(packed.data(), packed.size()) + 1);
}

void Guide::ReadExtras(const ProgrammeRecord& record, Programme& programme) const {
    if (record.extras == 0) {
        return;
    }
    // Entries are read in the order KeepExtras wrote them: the low four bits give the kind.
    // kExtrasEnd, like any unknown kind, ends the loop.
    const char* at = extras_.At(record.extras - 1);
    for (;;) {
        const auto kind = static_cast<std::uint8_t>(*at++);
        switch (kind & 0x0F) {
            case kExtraCredit: {
                const std::size_t role = kind >> 4;
                // For an unnamed part the role's id lies before the name, so it is read in its own
                // statement first.
                const std::string_view roleName =
                    role != 0 && role < kRoles.size() ? kRoles[role] : texts_.Text(TakeId(at));
                programme.credits.push_back(Credit{roleName, TakeText(at)});
                break;
            }
            case kExtraDate:
                programme.date = TakeText(at);
                break;
            case kExtraRating: {
                // The system's id lies before the value, so it is taken first.
                const std::string_view system = texts_.Text(TakeId(at));
                programme.ratings.push_back(Rating{system, TakeText(at)});
                break;
            }
            case kExtraStarRating:
                programme.starRatings.push_back(TakeText(at));
                break;
            case kExtraLength:
                programme.length = std::chrono::minutes(TakeNumber(at));
                break;
            case kExtraEpisodeOnScreen:
                programme.episodeOnScreen = TakeText(at);
                break;
            case kExtraEpisodeXmltvNs:
                programme.episodeXmltvNs = TakeText(at);
                break;
            default:
                return;
        }
    }
}

std::optional<Programme> Guide::FindProgramme(std::size_t index) const {
    if (index >= programmes_.size()) {
        return std::nullopt;
    }
    return ProgrammeAt(index);
}

// The stop is left empty when it is Unknown. All the views point into the guide's texts and
// extras.
Programme Guide::ProgrammeAt(std::size_t index) const {
    const ProgrammeRecord& record = RecordAt(index);
    Programme programme;
    programme.channel = record.channel;
    programme.start = AsInstant(record.start);
    programme.stopKind = record.stopKind;
    if (record.stopKind != StopKind::Unknown) {
        programme.stop = AsInstant(record.stop);
    }
    programme.title = texts_.Text(record.title);
    programme.subTitle = texts_.Text(record.subTitle);
    programme.description = texts_.Text(record.description);
    programme.episode = texts_.Text(record.episode);
    for (std::size_t at = 0; at < record.categoryCount; ++at) {
        programme.categories.push_back(texts_.Text(CategoryAt(record, at)));
    }
    programme.isNew = (record.marks & kMarkNew) != 0;
    programme.previouslyShown = (record.marks & kMarkPreviouslyShown) != 0;
    programme.premiere = (record.marks & kMarkPremiere) != 0;
    if ((record.marks & kMarkEpisodeOnScreen) != 0) {
        programme.episodeOnScreen = programme.episode;
    }
    ReadExtras(record, programme);
    return programme;
}

// Positions come from ProgrammesOf, so the list must have been settled. upper_bound finds the
// first programme starting strictly after `at`. With starts 10, 20, 30 and `at` 20, next is
// position 2, and position 1 is now if its stop is past 20 or unknown. Of several programmes
// sharing a start, only the last is looked at.
Guide::NowAndNext Guide::NowAndNextOn(std::size_t channel, Instant at) const {
    const std::vector<std::uint32_t>& list = byChannel_[channel];
    const std::int64_t when = at.time_since_epoch().count();
    const auto after = std::upper_bound(list.begin(), list.end(), when,
                                        [this](std::int64_t value, std::uint32_t programme) {
                                            return value < programmes_[programme].start;
                                        });
    NowAndNext answer;
    if (after != list.end()) {
        answer.next = static_cast<std::size_t>(after - list.begin());
    }
    if (after != list.begin()) {
        const ProgrammeRecord& last = programmes_[*(after - 1)];
        // A programme whose end nobody knows is taken to be on until another
        // begins.
        if (last.stopKind == StopKind::Unknown || last.stop > when) {
            answer.now = static_cast<std::size_t>(after - list.begin()) - 1;
        }
    }
    return answer;
}

// A quarter of the programme count is taken as the number of distinct texts to make room for.
void Guide::Expect(std::size_t programmes) {
    // Titles, episodes and categories are looked up; a guide repeats them
    // often, so there are a few for each programme at most.
    texts_.Expect(programmes / 4);
}

// Capacities are counted, not sizes, so room reserved but not yet used counts as held.
std::size_t Guide::BytesHeld() const {
    std::size_t bytes = texts_.BytesHeld() + programmes_.BytesHeld() + categories_.BytesHeld() +
                        extras_.BytesHeld() + duplicateSlots_.BytesHeld();
    for (const std::vector<std::uint32_t>& list : byChannel_) {
        bytes += sizeof(list) + list.capacity() * sizeof(std::uint32_t);
    }
    for (const Channel& channel : channels_) {
        bytes += sizeof(Channel) + channel.id.capacity();
        for (const std::string& name : channel.displayNames) {
            bytes += sizeof(name) + name.capacity();
        }
    }
    return bytes;
}

}  // namespace rolmena::guide
