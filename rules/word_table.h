#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Distinct words, numbered in the order first met: their bytes one after
// another in one run, found again through an open-addressing table that keeps
// each word's hash, so that a miss seldom compares any bytes.
namespace rolmena::rules {

class WordTable {
  public:
    WordTable() : slots_(1024) {}

    // The word's number, adding it when new.
    std::uint32_t Intern(std::string_view word) {
        const std::uint32_t hash = HashOf(word);
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash & mask;
        for (;; slot = (slot + 1) & mask) {
            const Slot held = slots_[slot];
            if (held.number == 0) {
                break;
            }
            if (held.hash == hash && Word(held.number - 1) == word) {
                return held.number - 1;
            }
        }
        const auto number = static_cast<std::uint32_t>(starts_.size());
        starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        bytes_.append(word);
        slots_[slot] = Slot{number + 1, hash};
        if (starts_.size() * 2 > slots_.size()) {
            Grow();
        }
        return number;
    }

    std::optional<std::uint32_t> Find(std::string_view word) const {
        const std::uint32_t hash = HashOf(word);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const Slot held = slots_[slot];
            if (held.number == 0) {
                return std::nullopt;
            }
            if (held.hash == hash && Word(held.number - 1) == word) {
                return held.number - 1;
            }
        }
    }

    std::string_view Word(std::uint32_t number) const {
        const std::size_t start = starts_[number];
        const std::size_t end = number + 1 < starts_.size() ? starts_[number + 1] : bytes_.size();
        return std::string_view(bytes_).substr(start, end - start);
    }
    std::size_t Count() const { return starts_.size(); }
    std::size_t BytesHeld() const {
        return bytes_.capacity() + starts_.capacity() * sizeof(std::uint32_t) +
               slots_.capacity() * sizeof(Slot);
    }

  private:
    struct Slot {
        std::uint32_t number = 0;  // the word's number + 1; 0 marks a free slot
        std::uint32_t hash = 0;
    };

    // Words are short: eight bytes at a time, mixed.
    static std::uint32_t HashOf(std::string_view word) {
        std::uint64_t hash = word.size() * 0x9e3779b97f4a7c15ULL;
        const char* at = word.data();
        std::size_t left = word.size();
        while (true) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, at, left < 8 ? left : 8);
            hash = (hash ^ bytes) * 0xff51afd7ed558ccdULL;
            hash ^= hash >> 32;
            if (left <= 8) {
                break;
            }
            at += 8;
            left -= 8;
        }
        hash *= 0xc4ceb9fe1a85ec53ULL;
        return static_cast<std::uint32_t>(hash >> 32);
    }

    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot slot : old) {
            if (slot.number == 0) {
                continue;
            }
            std::size_t at = slot.hash & mask;
            while (slots_[at].number != 0) {
                at = (at + 1) & mask;
            }
            slots_[at] = slot;
        }
    }

    std::string bytes_;
    std::vector<std::uint32_t> starts_;
    std::vector<Slot> slots_;
};

}  // namespace rolmena::rules
