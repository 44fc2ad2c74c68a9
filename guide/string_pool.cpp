/*
 * Keeps the guide's texts in large blocks that are not moved or freed while the pool lives, and
 * hands out a number for each text. Add and Intern both copy the bytes through Store and record a
 * pointer and size in entries_, whose index is the number; entry 0 is the empty text, set up by
 * the constructor. Only Intern uses slots_, an open-addressing table that Rehash rebuilds from the
 * hashes the slots keep, without reading any text again.
 */
#include "guide/string_pool.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace rolmena::guide {

namespace {

constexpr std::size_t kBlockSize = kHugePage;
// This must be a power of two, because Intern and Rehash mask the hash with size minus one; Expect
// and GrowTable only double it.
constexpr std::size_t kFirstSlots = 1024;

}  // namespace

std::uint32_t StringPool::HashOf(std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>{}(text);
    // Folds the upper bits of the hash into the lower 32, so that the slot mask, which keeps only
    // low bits, still depends on the whole hash.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

StringPool::StringPool() : slots_(kFirstSlots) {
    // Number 0 is the empty text, so kNoText reads back as an empty view and can also mark free
    // slots in the table.
    entries_.push_back(Entry{"", 0});
}

std::size_t StringPool::BytesHeld() const {
    // Blocks are counted as allocated, not as filled, so the unused tail of each block is
    // included.
    return blockBytes_ + entries_.BytesHeld() + slots_.BytesHeld() +
           blocks_.capacity() * sizeof(blocks_[0]);
}

const char* StringPool::Store(std::string_view text) {
    // A text longer than a quarter block gets a block of its own, so that
    // blocks waste little at their ends.
    if (text.size() > kBlockSize / 4) {
        blocks_.push_back(AllocatePopulated(text.size()));
        blockBytes_ += text.size();
        // A long text in its own block leaves free_ and left_ untouched, so later short texts keep
        // filling the current block.
        auto* stored = static_cast<char*>(blocks_.back().get());
        std::memcpy(stored, text.data(), text.size());
        return stored;
    }
    // free_ and left_ start empty, so the first short text opens a block; a text that does not fit
    // what is left opens a new block, and the old block's tail stays unused.
    if (text.size() > left_) {
        blocks_.push_back(AllocatePopulated(kBlockSize, !blocks_.empty()));
        blockBytes_ += kBlockSize;
        free_ = static_cast<char*>(blocks_.back().get());
        left_ = kBlockSize;
    }
    char* stored = free_;
    std::memcpy(stored, text.data(), text.size());
    free_ += text.size();
    left_ -= text.size();
    return stored;
}

TextId StringPool::Add(std::string_view text) {
    if (text.empty()) {
        return kNoText;
    }
    // The text is cut to what a uint32 can count, so only that prefix is stored and later returned
    // by Text.
    text = text.substr(0, std::numeric_limits<std::uint32_t>::max());
    // A number is an entry's index, so numbers run from 1 in the order texts arrive; Add gives an
    // equal text a new number each time.
    const auto id = static_cast<TextId>(entries_.size());
    entries_.push_back(Entry{Store(text), text.size()});
    return id;
}

TextId StringPool::Intern(std::string_view text) {
    if (text.empty()) {
        return kNoText;
    }
    text = text.substr(0, std::numeric_limits<std::uint32_t>::max());
    const std::uint32_t hash = HashOf(text);
    const std::size_t mask = slots_.size() - 1;
    // Linear probing from the hash's low bits. The loop ends because the table is kept at most
    // half full, so a free slot is always reached.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot held = slots_[slot];
        if (held.id == kNoText) {
            const auto newId = static_cast<TextId>(entries_.size());
            entries_.push_back(Entry{Store(text), text.size()});
            slots_[slot] = Slot{newId, hash};
            // At most half full, so that a miss ends soon.
            if (entries_.size() * 2 > slots_.size()) {
                GrowTable();
            }
            return newId;
        }
        // The stored hash is compared first, so most colliding slots are passed without reading
        // the entry's bytes.
        if (held.hash == hash) {
            const Entry& entry = entries_[held.id];
            if (entry.size == text.size() &&
                std::memcmp(entry.data, text.data(), text.size()) == 0) {
                return held.id;
            }
        }
    }
}

void StringPool::Expect(std::size_t texts) {
    std::size_t size = slots_.size();
    // Doubles until the table holds at least twice the expected count and never shrinks it. From
    // 1024 slots, 3000 texts give 8192.
    while (size < texts * 2) {
        size *= 2;
    }
    if (size != slots_.size()) {
        Rehash(size);
    }
}

void StringPool::GrowTable() {
    Rehash(slots_.size() * 2);
}

void StringPool::Rehash(std::size_t size) {
    // Every entry is placed again by its stored hash with the same probing. Any order of the old
    // slots works, because the new table starts empty.
    FixedArray<Slot> slots(size);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& held : slots_) {
        if (held.id == kNoText) {
            continue;
        }
        std::size_t slot = held.hash & mask;
        while (slots[slot].id != kNoText) {
            slot = (slot + 1) & mask;
        }
        slots[slot] = held;
    }
    slots_ = std::move(slots);
}

}  // namespace rolmena::guide
