#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace rolmena::guide {

// Memory for a block of the guide, its pages made at once: a large guide
// fills tens of thousands of pages, and one request for each block costs far
// less than a fault for each page.
struct Unmap {
    std::size_t bytes = 0;
    void operator()(void* memory) const { ::munmap(memory, bytes); }
};
using PopulatedBlock = std::unique_ptr<void, Unmap>;

inline PopulatedBlock AllocatePopulated(std::size_t bytes) {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return PopulatedBlock(memory, Unmap{bytes});
}

// A growing array in fixed blocks: adding never copies what is there, and an
// element stays where it is, so the guide's records neither move nor double
// their memory while a large file is read.
template <typename T, std::size_t kBlockShift = 12>
class BlockVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    static constexpr std::size_t kBlock = std::size_t{1} << kBlockShift;

    void push_back(const T& value) {
        if ((size_ & (kBlock - 1)) == 0) {
            blocks_.push_back(AllocatePopulated(kBlock * sizeof(T)));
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

}  // namespace rolmena::guide
