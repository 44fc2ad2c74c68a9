#include "guide/string_pool.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace rolmena::guide {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::size_t kFirstSlots = 1024;

std::uint32_t HashOf(std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>{}(text);
    // A zero hash never marks anything, but the lower bits pick the slot.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

StringPool::StringPool() : entries_{Entry{"", 0, 0}}, slots_(kFirstSlots, 0) {}

std::size_t StringPool::BytesHeld() const {
    return blockBytes_ + entries_.capacity() * sizeof(Entry) + slots_.capacity() * sizeof(TextId) +
           blocks_.capacity() * sizeof(blocks_[0]);
}

const char* StringPool::Store(std::string_view text) {
    // A text longer than a quarter block gets a block of its own, so that
    // blocks waste little at their ends.
    if (text.size() > kBlockSize / 4) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
        blockBytes_ += text.size();
        std::memcpy(blocks_.back().get(), text.data(), text.size());
        return blocks_.back().get();
    }
    if (text.size() > left_) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        blockBytes_ += kBlockSize;
        free_ = blocks_.back().get();
        left_ = kBlockSize;
    }
    char* stored = free_;
    std::memcpy(stored, text.data(), text.size());
    free_ += text.size();
    left_ -= text.size();
    return stored;
}

TextId StringPool::Intern(std::string_view text) {
    if (text.empty()) {
        return kNoText;
    }
    text = text.substr(0, std::numeric_limits<std::uint32_t>::max());
    const std::uint32_t hash = HashOf(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const TextId id = slots_[slot];
        if (id == kNoText) {
            const auto newId = static_cast<TextId>(entries_.size());
            entries_.push_back(Entry{Store(text), static_cast<std::uint32_t>(text.size()), hash});
            slots_[slot] = newId;
            // At most half full, so that a miss ends soon.
            if (entries_.size() * 2 > slots_.size()) {
                GrowTable();
            }
            return newId;
        }
        const Entry& entry = entries_[id];
        if (entry.hash == hash && entry.size == text.size() &&
            std::memcmp(entry.data, text.data(), text.size()) == 0) {
            return id;
        }
    }
}

void StringPool::GrowTable() {
    std::vector<TextId> slots(slots_.size() * 2, kNoText);
    const std::size_t mask = slots.size() - 1;
    for (TextId id = 1; id < entries_.size(); ++id) {
        std::size_t slot = entries_[id].hash & mask;
        while (slots[slot] != kNoText) {
            slot = (slot + 1) & mask;
        }
        slots[slot] = id;
    }
    slots_ = std::move(slots);
}

}  // namespace rolmena::guide
