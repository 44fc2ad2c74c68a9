#pragma once

#include <cstdint>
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
    WordTable() : starts_{0}, slots_(1024) {}

    // FNV-1a: words are short, and a byte loop beats anything cleverer on
    // them; a scanner can work it out as it goes (HashStep).
    static constexpr std::uint32_t kHashStart = 2166136261u;
    static std::uint32_t HashStep(std::uint32_t hash, unsigned char byte) {
        return (hash ^ byte) * 16777619u;
    }
    static std::uint32_t HashOf(std::string_view word) {
        std::uint32_t hash = kHashStart;
        for (const char c : word) {
            hash = HashStep(hash, static_cast<unsigned char>(c));
        }
        return hash;
    }

    // The word's number, adding it when new; `hash` is HashOf(word).
    std::uint32_t Intern(std::string_view word, std::uint32_t hash) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash & mask;
        for (;; slot = (slot + 1) & mask) {
            const Slot held = slots_[slot];
            if (held.number == 0) {
                break;
            }
            if (held.hash == hash && Holds(held.number - 1, word)) {
                return held.number - 1;
            }
        }
        const auto number = static_cast<std::uint32_t>(starts_.size() - 1);
        bytes_.append(word);
        starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        slots_[slot] = Slot{number + 1, hash};
        if (starts_.size() * 2 > slots_.size()) {
            Grow();
        }
        return number;
    }
    std::uint32_t Intern(std::string_view word) { return Intern(word, HashOf(word)); }

    std::optional<std::uint32_t> Find(std::string_view word) const {
        const std::uint32_t hash = HashOf(word);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const Slot held = slots_[slot];
            if (held.number == 0) {
                return std::nullopt;
            }
            if (held.hash == hash && Holds(held.number - 1, word)) {
                return held.number - 1;
            }
        }
    }

    std::string_view Word(std::uint32_t number) const {
        return std::string_view(bytes_.data() + starts_[number],
                                starts_[number + 1] - starts_[number]);
    }
    std::size_t Count() const { return starts_.size() - 1; }
    std::size_t BytesHeld() const {
        return bytes_.capacity() + starts_.capacity() * sizeof(std::uint32_t) +
               slots_.capacity() * sizeof(Slot);
    }

  private:
    struct Slot {
        std::uint32_t number = 0;  // the word's number + 1; 0 marks a free slot
        std::uint32_t hash = 0;
    };

    bool Holds(std::uint32_t number, std::string_view word) const {
        const std::uint32_t start = starts_[number];
        if (starts_[number + 1] - start != word.size()) {
            return false;
        }
        const char* held = bytes_.data() + start;
        for (std::size_t at = 0; at < word.size(); ++at) {
            if (held[at] != word[at]) {
                return false;
            }
        }
        return true;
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
    // Where each word starts in bytes_, and one more: the end of the last.
    std::vector<std::uint32_t> starts_;
    std::vector<Slot> slots_;
};

}  // namespace rolmena::rules
