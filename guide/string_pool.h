#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "guide/block_vector.h"

namespace rolmena::guide {

// A text of the guide, by its number in the guide's pool. Texts interned
// share one number when equal, so a title repeated a thousand times is kept
// once.
using TextId = std::uint32_t;
// The empty text.
inline constexpr TextId kNoText = 0;

// The guide's texts, in large blocks that never move: a text's view stays
// valid for the pool's life, however much is added after it. Short texts that
// repeat (titles, categories) are interned; long ones seldom repeated
// (descriptions) are added as they are.
class StringPool {
  public:
    StringPool();
    StringPool(StringPool&&) noexcept = default;
    StringPool& operator=(StringPool&&) noexcept = default;
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

    // The number of the text, adding it when it is new. Texts longer than
    // 4 GiB are not kept whole; the reader never hands in such a text.
    TextId Intern(std::string_view text);
    // The number of a text kept as it is, without looking for an equal one:
    // for long texts seldom repeated, where the look-up would cost a trip to
    // memory each and save little.
    TextId Add(std::string_view text);
    std::string_view Text(TextId id) const {
        const Entry& entry = entries_[id];
        return {entry.data, entry.size};
    }
    // Makes the table ready for about this many texts.
    void Expect(std::size_t texts);
    // Brings the table slot where the text would be looked up nearer, so
    // that interning it a little later does not wait for the memory.
    void Prefetch(std::string_view text) const {
        __builtin_prefetch(&slots_[HashOf(text) & (slots_.size() - 1)]);
    }
    // Distinct texts, the empty one included.
    std::size_t Count() const { return entries_.size(); }
    // Bytes held for the texts and their table.
    std::size_t BytesHeld() const;

  private:
    static std::uint32_t HashOf(std::string_view text);

    struct Entry {
        const char* data;
        std::size_t size;
    };
    const char* Store(std::string_view text);
    void GrowTable();
    void Rehash(std::size_t size);

    std::vector<PopulatedBlock> blocks_;
    std::size_t blockBytes_ = 0;
    char* free_ = nullptr;
    std::size_t left_ = 0;
    BlockVector<Entry> entries_;
    // Open addressing, a power of two long; 0 marks a free slot, since the
    // empty text (number 0) is never looked up through the table. Each slot
    // keeps its text's hash, so that a miss seldom looks at a text.
    struct Slot {
        TextId id;
        std::uint32_t hash;
    };
    FixedArray<Slot> slots_;
};

}  // namespace rolmena::guide
