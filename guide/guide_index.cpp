#include "guide/guide_index.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "guide/block_vector.h"
#include "guide/listing_title.h"
#include "guide/text_fold.h"

// The index keeps words, not texts. A text is cut into words at white space,
// and each word is folded (case and accents) once, the first time it is met
// as written; after that the word as written leads straight to its number
// (a word with no capital and no accent is its own folding, and is looked up
// as it is).
// Every programme keeps the numbers of its words, and every word the numbers
// of its programmes. A search folds each typed word, finds the index's words
// that hold it by one pass over the words' bytes (tens of thousands of words
// against millions of bytes of descriptions), and then either looks the
// programmes up through those words, when they are few, or goes through the
// candidates' own words.
//
// Typed words hold no white space, and FoldText never turns a character into
// white space nor white space into anything else, so a typed word is found
// inside a folded text exactly when it is found inside one of the text's
// words: the search finds what looking through FoldedTexts would find.
namespace rolmena::guide {

namespace {

using std::chrono::local_days;

// A programme whose stop is unknown has ended once it began more than this
// long ago.
constexpr std::int64_t kUnknownStopLasts = 3600;
constexpr std::int64_t kDay = 86400;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

template <typename Each>
void ForEachWord(std::string_view text, Each&& each) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        while (at < end && IsSpace(*at)) {
            ++at;
        }
        const char* const begin = at;
        while (at < end && !IsSpace(*at)) {
            ++at;
        }
        if (at > begin) {
            each(std::string_view(begin, static_cast<std::size_t>(at - begin)));
        }
    }
}

// Each index and each change to one gets a number of its own, so that a
// search knows whether what it remembers was found in the same index as it
// stands.
std::uint64_t NextStamp() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Numbers as LEB128: seven bits a byte, low bits first.
constexpr std::size_t kMostVarintBytes = 5;

std::size_t PutVarint(std::uint8_t* out, std::uint32_t value) {
    std::size_t length = 0;
    while (value >= 0x80) {
        out[length++] = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    out[length++] = static_cast<std::uint8_t>(value);
    return length;
}

std::uint32_t GetVarint(const std::uint8_t*& in) {
    std::uint32_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *in++;
        value |= static_cast<std::uint32_t>(byte & 0x7f) << shift;
        if (byte < 0x80) {
            return value;
        }
    }
}

bool Marked(const std::uint64_t* marks, std::uint32_t at) {
    return ((marks[at >> 6] >> (at & 63)) & 1) != 0;
}

void Mark(std::uint64_t* marks, std::uint32_t at) {
    marks[at >> 6] |= std::uint64_t{1} << (at & 63);
}

std::size_t MarkWords(std::size_t count) {
    return (count + 63) / 64;
}

// Words are short: eight bytes at a time, mixed.
std::uint32_t HashOf(std::string_view word) {
    std::uint64_t hash = word.size() * 0x9e3779b97f4a7c15ULL;
    const char* at = word.data();
    std::size_t left = word.size();
    for (;; at += 8, left -= 8) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, at, std::min<std::size_t>(left, 8));
        hash = (hash ^ bytes) * 0xff51afd7ed558ccdULL;
        hash ^= hash >> 32;
        if (left <= 8) {
            break;
        }
    }
    hash *= 0xc4ceb9fe1a85ec53ULL;
    return static_cast<std::uint32_t>(hash >> 32);
}

// Distinct words, numbered in the order first met, kept one after another in
// one run of bytes, each followed by a space, and found again through an
// open-addressing table.
class WordList {
  public:
    // The word's number, adding it when new (`added` says so); `hash` is
    // HashOf(word).
    std::uint32_t Intern(std::string_view word, std::uint32_t hash, bool& added) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const Slot held = slots_[slot];
            if (held.number == 0) {
                break;
            }
            if (held.hash == hash && Word(held.number - 1) == word) {
                added = false;
                return held.number - 1;
            }
        }
        const auto number = static_cast<std::uint32_t>(starts_.size());
        starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        bytes_.append(word);
        bytes_.push_back(' ');
        Place(Slot{number + 1, hash});
        if (starts_.size() * 2 > slots_.size()) {
            Grow();
        }
        added = true;
        return number;
    }

    std::uint32_t Intern(std::string_view word, bool& added) {
        return Intern(word, HashOf(word), added);
    }
    // Brings the slot where the word of this hash is looked up nearer, so
    // that interning it a little later does not wait for the memory.
    void Prefetch(std::uint32_t hash) const {
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

    std::string_view Word(std::uint32_t number) const {
        const std::size_t start = starts_[number];
        const std::size_t end = number + 1 < starts_.size() ? starts_[number + 1] : bytes_.size();
        return std::string_view(bytes_).substr(start, end - start - 1);
    }
    std::size_t Count() const { return starts_.size(); }
    const std::string& Bytes() const { return bytes_; }
    const std::vector<std::uint32_t>& Starts() const { return starts_; }

    std::size_t BytesHeld() const {
        return bytes_.capacity() + starts_.capacity() * sizeof(std::uint32_t) +
               slots_.capacity() * sizeof(Slot);
    }

  private:
    struct Slot {
        std::uint32_t number = 0;  // the word's number + 1; 0 marks a free slot
        std::uint32_t hash = 0;
    };

    void Place(Slot slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = slot.hash & mask;
        while (slots_[at].number != 0) {
            at = (at + 1) & mask;
        }
        slots_[at] = slot;
    }
    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot slot : old) {
            if (slot.number != 0) {
                Place(slot);
            }
        }
    }

    std::string bytes_;
    std::vector<std::uint32_t> starts_;
    std::vector<Slot> slots_ = std::vector<Slot>(1024);
};

// Bytes in blocks that never move, handed out in runs one after another;
// what is handed out is zero until written.
class ByteArena {
  public:
    // At least `bytes` bytes, kept until Take says how many were used.
    std::uint8_t* Room(std::size_t bytes) {
        if (left_ < bytes) {
            const std::size_t size = std::max(kHugePage, bytes);
            // The first block fills as it is used, as the guide's own do.
            blocks_.push_back(AllocatePopulated(size, !blocks_.empty()));
            held_ += size;
            free_ = static_cast<std::uint8_t*>(blocks_.back().get());
            left_ = size;
        }
        return free_;
    }
    void Take(std::size_t bytes) {
        free_ += bytes;
        left_ -= bytes;
    }
    std::size_t BytesHeld() const { return held_ + blocks_.capacity() * sizeof(PopulatedBlock); }

  private:
    std::vector<PopulatedBlock> blocks_;
    std::size_t held_ = 0;
    std::uint8_t* free_ = nullptr;
    std::size_t left_ = 0;
};

// A word's programmes lie in chunks that double from 32 bytes up to 4 KiB,
// each ending in the place of the next, so that a long list is read mostly
// straight through and a short one takes little room. Chunks are placed by
// number in blocks of 2 MiB: four bytes where a pointer would take eight.
using ChunkPlace = std::uint32_t;
constexpr std::size_t kFirstChunk = 32 - sizeof(ChunkPlace);
constexpr std::size_t kLargestChunk = 4096 - sizeof(ChunkPlace);

std::size_t ChunkAfter(std::size_t chunk) {
    return std::min(2 * (chunk + sizeof(ChunkPlace)), kLargestChunk + sizeof(ChunkPlace)) -
           sizeof(ChunkPlace);
}

class ChunkArena {
  public:
    // A new chunk of `bytes` bytes (no more than 4 KiB), zero.
    ChunkPlace Place(std::size_t bytes) {
        if (kBlock - used_ < bytes) {
            if (blocks_.size() >= (std::size_t{1} << (32 - kBlockShift))) {
                throw std::length_error("guide index: more than 4 GiB of word lists");
            }
            blocks_.push_back(AllocatePopulated(kBlock, !blocks_.empty()));
            used_ = 0;
        }
        const auto place = static_cast<ChunkPlace>(((blocks_.size() - 1) << kBlockShift) | used_);
        used_ += bytes;
        return place;
    }
    std::uint8_t* At(ChunkPlace place) const {
        return static_cast<std::uint8_t*>(blocks_[place >> kBlockShift].get()) +
               (place & (kBlock - 1));
    }
    std::size_t BytesHeld() const {
        return blocks_.size() * kBlock + blocks_.capacity() * sizeof(PopulatedBlock);
    }

  private:
    static constexpr std::size_t kBlockShift = 21;
    static constexpr std::size_t kBlock = std::size_t{1} << kBlockShift;
    std::vector<PopulatedBlock> blocks_;
    std::size_t used_ = kBlock;
};

// A word that folding leaves as it is: ASCII with no capital.
bool IsFolded(std::string_view word) {
    for (const char c : word) {
        if ((static_cast<unsigned char>(c) & 0x80) != 0 || (c >= 'A' && c <= 'Z')) {
            return false;
        }
    }
    return true;
}

// Whether a (UTF-8) word is one character.
bool IsOneLetter(std::string_view word) {
    if (word.empty()) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(word.front());
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return word.size() == length;
}

// Whether a word of the texts is the typed one, punctuation around it aside:
// "(e)" and "2," are the words "e" and "2".
bool IsWholeWord(std::string_view held, std::string_view typed) {
    const auto isPunctuation = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && std::ispunct(byte) != 0;
    };
    while (!held.empty() && isPunctuation(held.front())) {
        held.remove_prefix(1);
    }
    while (!held.empty() && isPunctuation(held.back())) {
        held.remove_suffix(1);
    }
    return held == typed;
}

}  // namespace

struct GuideIndex::Data {
    std::uint64_t stamp = NextStamp();
    std::size_t indexed = 0;

    // By start: the programme numbers, and beside each its start and channel
    // as one number (KeyOf), so that merging reads no records.
    std::vector<std::uint32_t> byStart;
    std::vector<std::uint64_t> byStartKeys;

    // Per programme: the instant from which it has ended, and the local day
    // of its start (days since 1970-01-01).
    BlockVector<std::int64_t> ends;
    BlockVector<std::int32_t> days;
    // The most seconds from a programme's start to its end: what started
    // longer ago than that has ended.
    std::int64_t longest = 0;

    // The words, folded, and the words as written that folding changes, each
    // of those with the folded words it gives (one, but for a word whose
    // folding is empty).
    WordList words;
    WordList written;
    struct Folding {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    std::vector<Folding> foldings;
    std::vector<std::uint32_t> foldedWords;

    // Per programme, its distinct words: their count, then their numbers in
    // increasing order, each as the step from the one before, in LEB128.
    BlockVector<const std::uint8_t*> wordsOf;
    ByteArena wordSets;
    std::uint64_t wordEntries = 0;

    // Per word, its programmes in increasing order, each as the step from
    // the one before, in LEB128, in linked chunks (ChunkAfter); a zero byte
    // ends a chunk early (no step is zero).
    struct Postings {
        ChunkPlace first = 0;
        ChunkPlace last = 0;
        std::uint32_t lastProgramme = std::numeric_limits<std::uint32_t>::max();
        std::uint32_t count = 0;
        std::uint16_t lastSize = 0;
        std::uint16_t used = 0;
    };
    std::vector<Postings> postings;
    ChunkArena chunks;

    // Instants whose local day is known to be one day with one offset all
    // through: [from, to), sorted, apart.
    struct DaySpan {
        std::int64_t from;
        std::int64_t to;
        std::int32_t day;
    };
    std::vector<DaySpan> daySpans;

    // Room for Update.
    struct PendingWord {
        std::string_view text;
        std::uint32_t hash;
        bool folded;
    };
    std::vector<PendingWord> pending;
    std::vector<std::uint32_t> found;
    std::vector<std::uint32_t> scratch;
    std::vector<std::uint32_t> newOnChannel;
    std::vector<std::uint32_t> touched;

    static std::uint64_t KeyOf(const ProgrammeRecord& record);
    static std::int64_t StartOfKey(std::uint64_t key);
    static std::int64_t EndOf(const ProgrammeRecord& record);

    std::int32_t DayOfStart(std::int64_t start, const ZoneRules& zone);
    void TakeWords(const Guide& guide, const ProgrammeRecord& record, std::uint32_t programme);
    void AddWordsOf(std::string_view text, std::uint32_t programme);
    void AddPosting(std::uint32_t word, std::uint32_t programme);
    void RefreshEnds(const Guide& guide, std::size_t channel, std::size_t firstNew);
    void MergeByStart(const Guide& guide,
                      std::vector<std::pair<std::uint64_t, std::uint32_t>>& fresh);

    // For searches.
    std::size_t FirstFrom(std::int32_t day) const;
    std::uint64_t MarkWordsHolding(std::string_view typed, bool whole, std::uint64_t* marks) const;
    void MarkProgrammesOf(const std::uint64_t* wordMarks, std::uint64_t* programmeMarks) const;
    bool HasMarkedWord(std::uint32_t programme, const std::uint64_t* wordMarks) const;
};

// Starts as seconds fit 40 bits from year -15000 to 19000; a start outside
// is clamped, and equal keys are told apart by the records.
std::uint64_t GuideIndex::Data::KeyOf(const ProgrammeRecord& record) {
    constexpr std::int64_t kBias = std::int64_t{1} << 39;
    const std::int64_t start = std::clamp(record.start, -kBias, kBias - 1) + kBias;
    const std::uint64_t channel = std::min<std::uint64_t>(record.channel, (1u << 24) - 1);
    return (static_cast<std::uint64_t>(start) << 24) | channel;
}

std::int64_t GuideIndex::Data::StartOfKey(std::uint64_t key) {
    return static_cast<std::int64_t>(key >> 24) - (std::int64_t{1} << 39);
}

std::int64_t GuideIndex::Data::EndOf(const ProgrammeRecord& record) {
    if (record.stopKind == StopKind::Unknown) {
        return record.start + kUnknownStopLasts + 1;
    }
    // A stop before the start, from a damaged file, ends the programme as it
    // starts.
    return std::max(record.stop, record.start);
}

std::int32_t GuideIndex::Data::DayOfStart(std::int64_t start, const ZoneRules& zone) {
    auto after =
        std::upper_bound(daySpans.begin(), daySpans.end(), start,
                         [](std::int64_t at, const DaySpan& span) { return at < span.from; });
    if (after != daySpans.begin() && start < std::prev(after)->to) {
        return std::prev(after)->day;
    }
    // As ToWallClock reads it, remembering the day when the clocks do not
    // change in it.
    const auto offsetAt = [&zone](std::int64_t at) {
        return zone.OffsetAt(Instant(std::chrono::seconds(at))).count();
    };
    const std::int64_t offset = offsetAt(start);
    const std::int64_t local = start + offset;
    const std::int64_t day = local / kDay - (local % kDay < 0 ? 1 : 0);
    const std::int64_t from = day * kDay - offset;
    if (offsetAt(from) == offset && offsetAt(from + kDay - 1) == offset) {
        daySpans.insert(after, DaySpan{from, from + kDay, static_cast<std::int32_t>(day)});
    }
    return static_cast<std::int32_t>(day);
}

// Adds the programme to the lists of the text's words, and the words it was
// not in yet to `scratch`.
void GuideIndex::Data::AddWordsOf(std::string_view text, std::uint32_t programme) {
    // In three passes, each asking the memory early for what the next one
    // reads: the tables are larger than the processor's caches in a guide
    // of many words.
    pending.clear();
    ForEachWord(text, [this](std::string_view word) {
        const bool folded = IsFolded(word);
        const std::uint32_t hash = HashOf(word);
        (folded ? words : written).Prefetch(hash);
        pending.push_back(PendingWord{word, hash, folded});
    });
    found.clear();
    for (const PendingWord& word : pending) {
        bool added = false;
        if (word.folded) {
            found.push_back(words.Intern(word.text, word.hash, added));
            if (added) {
                postings.emplace_back();
            }
            __builtin_prefetch(&postings[found.back()]);
            continue;
        }
        const std::uint32_t number = written.Intern(word.text, word.hash, added);
        if (added) {
            Folding folding{static_cast<std::uint32_t>(foldedWords.size()), 0};
            const auto take = [&](std::string_view folded) {
                bool addedFolded = false;
                foldedWords.push_back(words.Intern(folded, addedFolded));
                if (addedFolded) {
                    postings.emplace_back();
                }
                ++folding.count;
            };
            ForEachWord(FoldText(word.text), take);
            // A word in another script is also found as the rows show it.
            ForEachWord(FoldText(LatinForm(word.text)), take);
            foldings.push_back(folding);
        }
        const Folding folding = foldings[number];
        for (std::uint32_t at = folding.first; at < folding.first + folding.count; ++at) {
            found.push_back(foldedWords[at]);
            __builtin_prefetch(&postings[found.back()]);
        }
    }
    for (const std::uint32_t word : found) {
        if (postings[word].lastProgramme != programme) {
            AddPosting(word, programme);
            scratch.push_back(word);
        }
    }
}

void GuideIndex::Data::AddPosting(std::uint32_t word, std::uint32_t programme) {
    Postings& list = postings[word];
    std::uint8_t step[kMostVarintBytes];
    // The first step is from -1, so that none is zero.
    const std::size_t length = PutVarint(step, programme - list.lastProgramme);
    if (list.count == 0 || list.used + length > list.lastSize) {
        const std::size_t size = list.count == 0 ? kFirstChunk : ChunkAfter(list.lastSize);
        const ChunkPlace chunk = chunks.Place(size + sizeof(ChunkPlace));
        if (list.count == 0) {
            list.first = chunk;
        } else {
            std::memcpy(chunks.At(list.last) + list.lastSize, &chunk, sizeof chunk);
        }
        list.last = chunk;
        list.lastSize = static_cast<std::uint16_t>(size);
        list.used = 0;
    }
    std::memcpy(chunks.At(list.last) + list.used, step, length);
    list.used = static_cast<std::uint16_t>(list.used + length);
    list.lastProgramme = programme;
    ++list.count;
}

void GuideIndex::Data::TakeWords(const Guide& guide, const ProgrammeRecord& record,
                                 std::uint32_t programme) {
    scratch.clear();
    AddWordsOf(guide.Text(record.title), programme);
    AddWordsOf(guide.Text(record.subTitle), programme);
    AddWordsOf(guide.Text(record.description), programme);
    std::sort(scratch.begin(), scratch.end());

    std::uint8_t* const start = wordSets.Room((scratch.size() + 1) * kMostVarintBytes);
    std::uint8_t* out = start;
    out += PutVarint(out, static_cast<std::uint32_t>(scratch.size()));
    std::uint32_t previous = 0;
    for (const std::uint32_t word : scratch) {
        out += PutVarint(out, word - previous);
        previous = word;
    }
    wordSets.Take(static_cast<std::size_t>(out - start));
    wordsOf.push_back(start);
    wordEntries += scratch.size();
}

// The channel's new programmes are the last of its list when it came in
// order: then only they and the programmes of the start before the first of
// them, which may have taken its start for their stop, are looked at again.
// Out of order, the whole list is.
void GuideIndex::Data::RefreshEnds(const Guide& guide, std::size_t channel, std::size_t firstNew) {
    const std::span<const std::uint32_t> list = guide.ProgrammesOf(channel);
    std::size_t tail = 0;
    while (tail < list.size() && list[list.size() - 1 - tail] >= firstNew) {
        ++tail;
    }
    std::size_t from = 0;
    if (tail == newOnChannel[channel]) {
        from = list.size() - tail;
        const auto startAt = [&](std::size_t at) { return guide.RecordAt(list[at]).start; };
        if (from > 0) {
            const std::int64_t newStart = startAt(from);
            while (from > 0 && startAt(from - 1) == newStart) {
                --from;
            }
        }
        if (from > 0) {
            const std::int64_t before = startAt(from - 1);
            while (from > 0 && startAt(from - 1) == before) {
                --from;
            }
        }
    }
    newOnChannel[channel] = 0;
    for (std::size_t at = from; at < list.size(); ++at) {
        const std::uint32_t programme = list[at];
        const ProgrammeRecord& record = guide.RecordAt(programme);
        const std::int64_t end = EndOf(record);
        ends[programme] = end;
        longest = std::max(longest, end - record.start);
    }
}

void GuideIndex::Data::MergeByStart(const Guide& guide,
                                    std::vector<std::pair<std::uint64_t, std::uint32_t>>& fresh) {
    // Equal keys are rare (one channel, one start): the records tell them
    // apart.
    const auto before = [&guide](std::uint64_t keyA, std::uint32_t a, std::uint64_t keyB,
                                 std::uint32_t b) {
        if (keyA != keyB) {
            return keyA < keyB;
        }
        const ProgrammeRecord& recordA = guide.RecordAt(a);
        const ProgrammeRecord& recordB = guide.RecordAt(b);
        if (recordA.start != recordB.start) {
            return recordA.start < recordB.start;
        }
        if (recordA.channel != recordB.channel) {
            return recordA.channel < recordB.channel;
        }
        return a < b;
    };
    std::sort(fresh.begin(), fresh.end(), [&before](const auto& a, const auto& b) {
        return before(a.first, a.second, b.first, b.second);
    });
    // From the back, each slot taking the later of the two: what comes
    // before the first new programme's place stays where it is.
    std::size_t old = byStart.size();
    std::size_t taken = fresh.size();
    byStart.resize(old + taken);
    byStartKeys.resize(old + taken);
    std::size_t write = old + taken;
    while (taken > 0) {
        const auto& next = fresh[taken - 1];
        --write;
        if (old > 0 && before(next.first, next.second, byStartKeys[old - 1], byStart[old - 1])) {
            --old;
            byStart[write] = byStart[old];
            byStartKeys[write] = byStartKeys[old];
        } else {
            --taken;
            byStart[write] = next.second;
            byStartKeys[write] = next.first;
        }
    }
}

std::size_t GuideIndex::Data::FirstFrom(std::int32_t day) const {
    // Local days follow the starts' order (but where a zone's clocks go back
    // over midnight, which hardly any zone's do).
    return static_cast<std::size_t>(std::partition_point(byStart.begin(), byStart.end(),
                                                         [this, day](std::uint32_t programme) {
                                                             return days[programme] < day;
                                                         }) -
                                    byStart.begin());
}

// Marks the words that hold `typed` (or are it, when `whole`), and gives how
// many programmes they are in together (counting a programme once for each of
// its words).
std::uint64_t GuideIndex::Data::MarkWordsHolding(std::string_view typed, bool whole,
                                                 std::uint64_t* marks) const {
    const std::string& bytes = words.Bytes();
    const std::vector<std::uint32_t>& starts = words.Starts();
    std::fill(marks, marks + MarkWords(starts.size()), 0);
    std::uint64_t programmes = 0;
    if (whole) {
        for (std::uint32_t word = 0; word < starts.size(); ++word) {
            if (IsWholeWord(words.Word(word), typed)) {
                Mark(marks, word);
                programmes += postings[word].count;
            }
        }
        return programmes;
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        const void* hit =
            ::memmem(bytes.data() + at, bytes.size() - at, typed.data(), typed.size());
        if (hit == nullptr) {
            break;
        }
        const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
        // The word the hit lies in: words hold no space, so it lies in one.
        const auto word = static_cast<std::uint32_t>(
            std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
        Mark(marks, word);
        programmes += postings[word].count;
        at = word + 1 < starts.size() ? starts[word + 1] : bytes.size();
    }
    return programmes;
}

void GuideIndex::Data::MarkProgrammesOf(const std::uint64_t* wordMarks,
                                        std::uint64_t* programmeMarks) const {
    std::fill(programmeMarks, programmeMarks + MarkWords(indexed), 0);
    const std::size_t blocks = MarkWords(words.Count());
    for (std::size_t block = 0; block < blocks; ++block) {
        for (std::uint64_t bits = wordMarks[block]; bits != 0; bits &= bits - 1) {
            const auto word = static_cast<std::uint32_t>(block * 64 + std::countr_zero(bits));
            const Postings& list = postings[word];
            std::uint32_t programme = std::numeric_limits<std::uint32_t>::max();
            ChunkPlace chunk = list.first;
            for (std::size_t size = kFirstChunk;; size = ChunkAfter(size)) {
                const std::uint8_t* in = chunks.At(chunk);
                const std::uint8_t* const end = in + (chunk == list.last ? list.used : size);
                while (in < end && *in != 0) {
                    programme += GetVarint(in);
                    Mark(programmeMarks, programme);
                }
                if (chunk == list.last) {
                    break;
                }
                std::memcpy(&chunk, end, sizeof chunk);
            }
        }
    }
}

bool GuideIndex::Data::HasMarkedWord(std::uint32_t programme,
                                     const std::uint64_t* wordMarks) const {
    const std::uint8_t* in = wordsOf[programme];
    const std::uint32_t count = GetVarint(in);
    std::uint32_t word = 0;
    for (std::uint32_t at = 0; at < count; ++at) {
        word += GetVarint(in);
        if (Marked(wordMarks, word)) {
            return true;
        }
    }
    return false;
}

GuideIndex::GuideIndex(const ZoneRules& zone) : zone_(&zone), data_(std::make_unique<Data>()) {}
GuideIndex::~GuideIndex() = default;
GuideIndex::GuideIndex(GuideIndex&&) noexcept = default;
GuideIndex& GuideIndex::operator=(GuideIndex&&) noexcept = default;

void GuideIndex::Update(const Guide& guide) {
    Data& data = *data_;
    const std::size_t count = guide.ProgrammeCount();
    const std::size_t first = data.indexed;
    if (count <= first) {
        return;
    }
    data.newOnChannel.resize(guide.Channels().size(), 0);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> fresh;
    fresh.reserve(count - first);
    for (std::size_t at = first; at < count; ++at) {
        const auto programme = static_cast<std::uint32_t>(at);
        const ProgrammeRecord& record = guide.RecordAt(at);
        data.TakeWords(guide, record, programme);
        data.days.push_back(data.DayOfStart(record.start, *zone_));
        data.ends.push_back(0);
        if (data.newOnChannel[record.channel]++ == 0) {
            data.touched.push_back(record.channel);
        }
        fresh.emplace_back(Data::KeyOf(record), programme);
    }
    for (const std::uint32_t channel : data.touched) {
        data.RefreshEnds(guide, channel, first);
    }
    data.touched.clear();
    data.MergeByStart(guide, fresh);
    data.indexed = count;
    data.stamp = NextStamp();
}

std::size_t GuideIndex::Indexed() const {
    return data_->indexed;
}

const std::vector<std::uint32_t>& GuideIndex::ByStart() const {
    return data_->byStart;
}

std::string GuideIndex::FoldedTexts(const Guide& guide, std::uint32_t programme) {
    const ProgrammeRecord& record = guide.RecordAt(programme);
    const std::string_view parts[] = {guide.Text(record.title), guide.Text(record.subTitle),
                                      guide.Text(record.description)};
    std::string texts = FoldText(parts[0]);
    texts += '\n';
    texts += FoldText(parts[1]);
    texts += '\n';
    texts += FoldText(parts[2]);
    for (const std::string_view part : parts) {
        ForEachWord(part, [&texts](std::string_view word) {
            if (const std::string latin = LatinForm(word); !latin.empty()) {
                texts += '\n';
                texts += FoldText(latin);
            }
        });
    }
    return texts;
}

bool GuideIndex::Holds(std::string_view foldedTexts, std::string_view typed) {
    const std::vector<GuideSearch::Word> words = GuideSearch::WordsTyped(typed);
    return std::all_of(words.begin(), words.end(), [foldedTexts](const GuideSearch::Word& word) {
        if (!word.whole) {
            return foldedTexts.find(word.text) != std::string_view::npos;
        }
        bool found = false;
        ForEachWord(foldedTexts,
                    [&](std::string_view held) { found = found || IsWholeWord(held, word.text); });
        return found;
    });
}

local_days GuideIndex::DayOf(std::uint32_t programme) const {
    return local_days(std::chrono::days(data_->days[programme]));
}

std::vector<local_days> GuideIndex::Days(Instant now) const {
    const Data& data = *data_;
    std::vector<local_days> days;
    if (data.byStart.empty()) {
        return days;
    }
    const auto today = static_cast<std::int32_t>(
        std::chrono::floor<std::chrono::days>(ToWallClock(now, *zone_)).time_since_epoch().count());
    if (data.days[data.byStart.back()] < today) {
        return days;
    }
    // Today, then each later day a programme starts on: a far date in a
    // damaged file adds one day, not every day up to it.
    for (std::int32_t day = today;;) {
        days.emplace_back(std::chrono::days(day));
        const std::size_t next = data.FirstFrom(day + 1);
        if (next == data.byStart.size()) {
            break;
        }
        day = data.days[data.byStart[next]];
    }
    return days;
}

bool GuideIndex::HasEnded(std::uint32_t programme, Instant now) const {
    return now.time_since_epoch().count() >= data_->ends[programme];
}

std::size_t GuideIndex::BytesHeld() const {
    const Data& data = *data_;
    return sizeof(Data) + data.byStart.capacity() * sizeof(std::uint32_t) +
           data.byStartKeys.capacity() * sizeof(std::uint64_t) + data.ends.BytesHeld() +
           data.days.BytesHeld() + data.words.BytesHeld() + data.written.BytesHeld() +
           data.foldings.capacity() * sizeof(Data::Folding) +
           data.foldedWords.capacity() * sizeof(std::uint32_t) + data.wordsOf.BytesHeld() +
           data.wordSets.BytesHeld() + data.postings.capacity() * sizeof(Data::Postings) +
           data.chunks.BytesHeld() + data.daySpans.capacity() * sizeof(Data::DaySpan) +
           data.scratch.capacity() * sizeof(std::uint32_t) +
           (data.newOnChannel.capacity() + data.touched.capacity()) * sizeof(std::uint32_t);
}

namespace {

// Whether the new words find no more than the last ones did: each last word
// lies inside the new word in its place (or is it, for a whole word), and
// any new words come after.
bool Narrows(const std::vector<GuideSearch::Word>& last,
             const std::vector<GuideSearch::Word>& now) {
    if (now.size() < last.size()) {
        return false;
    }
    for (std::size_t at = 0; at < last.size(); ++at) {
        if (last[at].whole ? now[at] != last[at]
                           : now[at].text.find(last[at].text) == std::string::npos) {
            return false;
        }
    }
    return true;
}

// From how many candidates on they are gone through in order of number.
constexpr std::size_t kInNumberOrderFrom = 1024;

}  // namespace

std::vector<GuideSearch::Word> GuideSearch::WordsTyped(std::string_view typed) {
    const std::string folded = FoldText(typed);
    std::vector<Word> words;
    ForEachWord(folded, [&](std::string_view word) {
        // Finished when anything follows it: only spaces can.
        const bool finished = word.data() + word.size() < folded.data() + folded.size();
        words.push_back(Word{std::string(word), finished && IsOneLetter(word)});
    });
    return words;
}

const std::vector<std::uint32_t>& GuideSearch::Find(const Guide& guide, const GuideIndex& index,
                                                    const GuideQuery& query) {
    const GuideIndex::Data& data = *index.data_;
    const std::int64_t now = query.now.time_since_epoch().count();
    std::vector<Word> words = WordsTyped(query.words);
    const auto ended = [&data, now](std::uint32_t programme) {
        return data.ends[programme] <= now;
    };
    std::vector<std::size_t> channels;
    if (query.channel) {
        channels.push_back(*query.channel);
        for (const std::size_t more : query.moreChannels) {
            if (std::find(channels.begin(), channels.end(), more) == channels.end()) {
                channels.push_back(more);
            }
        }
    }

    std::vector<const Word*> sought;
    if (remembered_ && stamp_ == data.stamp && channels_ == channels && day_ == query.day &&
        query.now >= now_ && Narrows(words_, words)) {
        if (query.now > now_) {
            std::erase_if(answer_, ended);
        }
        // Every programme of the last answer holds each of the last words.
        for (const Word& word : words) {
            if (std::find(words_.begin(), words_.end(), word) == words_.end()) {
                sought.push_back(&word);
            }
        }
    } else {
        answer_.clear();
        if (!channels.empty()) {
            for (const std::size_t channel : channels) {
                if (channel >= guide.Channels().size()) {
                    continue;
                }
                // The channel's list is by start, then by number, as ByStart
                // is among one channel's programmes.
                for (const std::uint32_t programme : guide.ProgrammesOf(channel)) {
                    if (programme < data.indexed && !ended(programme) &&
                        (!query.day ||
                         data.days[programme] == query.day->time_since_epoch().count())) {
                        answer_.push_back(programme);
                    }
                }
            }
            if (channels.size() > 1) {
                // In ByStart's order: by start, then channel, then number.
                std::sort(answer_.begin(), answer_.end(),
                          [&guide](std::uint32_t a, std::uint32_t b) {
                              const ProgrammeRecord& recordA = guide.RecordAt(a);
                              const ProgrammeRecord& recordB = guide.RecordAt(b);
                              return std::tie(recordA.start, recordA.channel, a) <
                                     std::tie(recordB.start, recordB.channel, b);
                          });
            }
        } else {
            std::size_t from = 0;
            std::size_t to = data.byStart.size();
            const std::int32_t day =
                query.day ? static_cast<std::int32_t>(query.day->time_since_epoch().count()) : 0;
            if (query.day) {
                from = data.FirstFrom(day);
                to = data.FirstFrom(day + 1);
            }
            // What started `longest` or more before now has ended.
            std::int64_t bound = 0;
            if (__builtin_sub_overflow(now, data.longest, &bound)) {
                bound = std::numeric_limits<std::int64_t>::min();
            }
            // The first position in ByStart whose programme starts after `at`.
            const auto startingAfter = [&data](std::int64_t at) {
                return static_cast<std::size_t>(
                    std::partition_point(data.byStartKeys.begin(), data.byStartKeys.end(),
                                         [at](std::uint64_t key) {
                                             return GuideIndex::Data::StartOfKey(key) <= at;
                                         }) -
                    data.byStartKeys.begin());
            };
            const std::size_t unended = startingAfter(bound);
            // What starts after now has not ended (no programme ends before
            // it starts): only those before need their ends looked up, which
            // lie all over memory in a large guide.
            const std::size_t future = startingAfter(now);
            const std::size_t first = std::max(from, unended);
            const std::size_t checkedTo = std::min(to, std::max(first, future));
            for (std::size_t at = first; at < checkedTo; ++at) {
                const std::uint32_t programme = data.byStart[at];
                // The day again, for a zone whose clocks would go back over
                // midnight.
                if (!ended(programme) && (!query.day || data.days[programme] == day)) {
                    answer_.push_back(programme);
                }
            }
            if (!query.day) {
                answer_.insert(answer_.end(),
                               data.byStart.begin() + static_cast<std::ptrdiff_t>(checkedTo),
                               data.byStart.begin() + static_cast<std::ptrdiff_t>(to));
            } else {
                for (std::size_t at = checkedTo; at < to; ++at) {
                    if (data.days[data.byStart[at]] == day) {
                        answer_.push_back(data.byStart[at]);
                    }
                }
            }
        }
        for (const Word& word : words) {
            sought.push_back(&word);
        }
    }

    if (!sought.empty() && !answer_.empty()) {
        // Each word's marks, then the words that narrow most first.
        const std::size_t stride = MarkWords(data.words.Count());
        wordMarks_.resize(stride * sought.size());
        std::vector<std::pair<std::uint64_t, std::size_t>> order;
        for (std::size_t at = 0; at < sought.size(); ++at) {
            order.emplace_back(data.MarkWordsHolding(sought[at]->text, sought[at]->whole,
                                                     wordMarks_.data() + at * stride),
                               at);
        }
        std::sort(order.begin(), order.end());
        const double wordsPerProgramme = data.indexed == 0 ? 0.0
                                                           : static_cast<double>(data.wordEntries) /
                                                                 static_cast<double>(data.indexed);
        for (const auto& [programmes, at] : order) {
            const std::uint64_t* marks = wordMarks_.data() + at * stride;
            // Going through the candidates' words stops at the first marked
            // one: about one word in `wordEntries / programmes` is.
            const double wordsLookedAt = std::min(
                wordsPerProgramme, static_cast<double>(data.wordEntries) /
                                       static_cast<double>(std::max<std::uint64_t>(programmes, 1)));
            if (programmes == 0) {
                answer_.clear();
            } else if (static_cast<double>(programmes) <
                       static_cast<double>(answer_.size()) * wordsLookedAt) {
                // Fewer programmes through the words than words through the
                // programmes.
                programmeMarks_.resize(MarkWords(data.indexed));
                data.MarkProgrammesOf(marks, programmeMarks_.data());
                std::erase_if(answer_, [this](std::uint32_t programme) {
                    return !Marked(programmeMarks_.data(), programme);
                });
            } else if (answer_.size() < kInNumberOrderFrom) {
                std::erase_if(answer_, [&data, marks](std::uint32_t programme) {
                    return !data.HasMarkedWord(programme, marks);
                });
            } else {
                // Many programmes: looked at in order of number, which is
                // the order their words lie in memory.
                programmeMarks_.assign(MarkWords(data.indexed), 0);
                for (const std::uint32_t programme : answer_) {
                    Mark(programmeMarks_.data(), programme);
                }
                for (std::size_t block = 0; block < programmeMarks_.size(); ++block) {
                    for (std::uint64_t bits = programmeMarks_[block]; bits != 0; bits &= bits - 1) {
                        const auto programme =
                            static_cast<std::uint32_t>(block * 64 + std::countr_zero(bits));
                        if (!data.HasMarkedWord(programme, marks)) {
                            programmeMarks_[block] &= ~(std::uint64_t{1} << (programme & 63));
                        }
                    }
                }
                std::erase_if(answer_, [this](std::uint32_t programme) {
                    return !Marked(programmeMarks_.data(), programme);
                });
            }
            if (answer_.empty()) {
                break;
            }
        }
    }

    remembered_ = true;
    stamp_ = data.stamp;
    words_ = std::move(words);
    channels_ = std::move(channels);
    day_ = query.day;
    now_ = query.now;
    return answer_;
}

void GuideSearch::Forget() {
    remembered_ = false;
    answer_.clear();
    words_.clear();
}

}  // namespace rolmena::guide
