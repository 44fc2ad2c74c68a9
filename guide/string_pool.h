#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "guide/block_vector.h"

namespace rolmena::guide {

// A text of the guide, by its number in the guide's pool. Equal texts share
// one number, so a title repeated a thousand times is kept once.
using TextId = std::uint32_t;
// The empty text.
inline constexpr TextId kNoText = 0;

// Texts kept once each, in large blocks that never move: a text's view stays
// valid for the pool's life, however much is added after it.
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
    std::string_view Text(TextId id) const {
        const Entry& entry = entries_[id];
        return {entry.data, entry.size};
    }
    // Makes the table ready for about this many texts.
    void Expect(std::size_t texts);
    // Distinct texts, the empty one included.
    std::size_t Count() const { return entries_.size(); }
    // Bytes held for the texts and their table.
    std::size_t BytesHeld() const;

  private:
    struct Entry {
        const char* data;
        std::size_t size;
    };
    const char* Store(std::string_view text);
    void GrowTable();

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
    std::vector<Slot> slots_;
};

}  // namespace rolmena::guide
