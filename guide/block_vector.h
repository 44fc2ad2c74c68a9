#pragma once

#include <sys/mman.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace rolmena::guide {

// Memory for a block of the guide, zeroed, its pages made at once: a large
// guide fills tens of thousands of pages, and one request for each block
// costs far less than a fault for each page. Blocks of 2 MiB and more sit on
// huge pages where the system offers them (transparent huge pages on
// request), since looking texts up at random over a hundred megabytes
// otherwise spends its time walking page tables.
struct Unmap {
    std::size_t bytes = 0;
    void operator()(void* memory) const { ::munmap(memory, bytes); }
};
using PopulatedBlock = std::unique_ptr<void, Unmap>;

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// `eager` asks for the pages at once, on huge pages where it can; a block
// asked for lazily gets its pages as they are first touched, so that a small
// guide costs only what it uses.
inline PopulatedBlock AllocatePopulated(std::size_t bytes, bool eager = true) {
    if (!eager) {
        void* memory =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return PopulatedBlock(memory, Unmap{bytes});
    }
    if (bytes < kHugePage / 2) {
        void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return PopulatedBlock(memory, Unmap{bytes});
    }
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = ::mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    // Keep the aligned part only.
    auto* start = static_cast<char*>(memory);
    char* aligned = reinterpret_cast<char*>(
        (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned != start) {
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    }
    const std::size_t after = kHugePage - static_cast<std::size_t>(aligned - start);
    if (after != 0) {
        ::munmap(aligned + rounded, after);
    }
    ::madvise(aligned, rounded, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    ::madvise(aligned, rounded, MADV_POPULATE_WRITE);
#endif
    return PopulatedBlock(aligned, Unmap{rounded});
}

// A fixed number of zeroed elements in one populated block.
template <typename T>
class FixedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    explicit FixedArray(std::size_t size = 0)
        : block_(size == 0 ? PopulatedBlock(nullptr, Unmap{})
                           : AllocatePopulated(size * sizeof(T))),
          size_(size) {}
    T& operator[](std::size_t index) { return Data()[index]; }
    const T& operator[](std::size_t index) const { return Data()[index]; }
    std::size_t size() const { return size_; }
    std::size_t BytesHeld() const { return size_ * sizeof(T); }
    T* begin() { return Data(); }
    T* end() { return Data() + size_; }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + size_; }

  private:
    T* Data() const { return std::launder(static_cast<T*>(block_.get())); }

    PopulatedBlock block_;
    std::size_t size_ = 0;
};

// A growing array in fixed blocks: adding never copies what is there, and an
// element stays where it is, so the guide's records neither move nor double
// their memory while a large file is read.
// Blocks of about 2 MiB, on huge pages where the system offers them.
template <typename T, std::size_t kBlockShift = std::bit_width(kHugePage / sizeof(T)) - 1>
class BlockVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    static constexpr std::size_t kBlock = std::size_t{1} << kBlockShift;

    void push_back(const T& value) {
        if ((size_ & (kBlock - 1)) == 0) {
            // The first block fills as it is used; a guide that needs a second
            // is a large one.
            blocks_.push_back(AllocatePopulated(kBlock * sizeof(T), !blocks_.empty()));
        }
        ::new (Block(size_) + (size_ & (kBlock - 1))) T(value);
        ++size_;
    }
    T& operator[](std::size_t index) { return Block(index)[index & (kBlock - 1)]; }
    const T& operator[](std::size_t index) const { return Block(index)[index & (kBlock - 1)]; }
    std::size_t size() const { return size_; }
    std::size_t BytesHeld() const {
        return blocks_.size() * kBlock * sizeof(T) + blocks_.capacity() * sizeof(blocks_[0]);
    }

  private:
    T* Block(std::size_t index) const {
        return std::launder(static_cast<T*>(blocks_[index >> kBlockShift].get()));
    }

    std::vector<PopulatedBlock> blocks_;
    std::size_t size_ = 0;
};

// Runs of bytes one after another in blocks of 2 MiB that never move, each
// found by its place: a run never straddles two blocks, so it reads as one
// piece of memory for the blocks' life.
class ByteBlocks {
  public:
    static constexpr std::size_t kBlock = kHugePage;

    // Copies `size` bytes, at most kBlock, and gives their place.
    std::size_t Append(const char* bytes, std::size_t size) {
        if (size > kBlock - (size_ & (kBlock - 1)) || (size_ & (kBlock - 1)) == 0) {
            // What is left of the last block stays unused.
            size_ = blocks_.size() * kBlock;
            blocks_.push_back(AllocatePopulated(kBlock, !blocks_.empty()));
        }
        const std::size_t place = size_;
        std::memcpy(At(place), bytes, size);
        size_ += size;
        return place;
    }
    const char* At(std::size_t place) const {
        return static_cast<const char*>(blocks_[place / kBlock].get()) + place % kBlock;
    }
    // The place the next run would start at, when it fits the last block.
    std::size_t size() const { return size_; }
    std::size_t BytesHeld() const {
        return blocks_.size() * kBlock + blocks_.capacity() * sizeof(blocks_[0]);
    }

  private:
    char* At(std::size_t place) {
        return static_cast<char*>(blocks_[place / kBlock].get()) + place % kBlock;
    }

    std::vector<PopulatedBlock> blocks_;
    std::size_t size_ = 0;
};

}  // namespace rolmena::guide
