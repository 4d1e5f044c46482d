#pragma once
// Large blocks filled in one go (a file read whole, the tables of a whole definitions load): on a
// host that maps memory page by page, each page of 4 KB first touched costs tens of microseconds,
// and a load of megabytes spent most of its time there. Such blocks are taken in whole, aligned
// spans of 2 MB with large pages asked for; smaller ones come from the ordinary heap.
#include <cstddef>
#include <memory>
#include <new>

namespace win {

// At least `bytes` bytes; never null (throws std::bad_alloc). Freed by FreeLargeBlock with the
// same size. Nothing is committed that is not written.
void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* block, std::size_t bytes) noexcept;

// Frees a block of bytes taken with AllocateLargeBlock(bytes).
struct LargeBlockFree {
    std::size_t bytes = 0;
    void operator()(char* block) const noexcept { FreeLargeBlock(block, bytes); }
};
using LargeBytes = std::unique_ptr<char[], LargeBlockFree>;
LargeBytes MakeLargeBytes(std::size_t bytes);

// A block read through once need not stay whole until it is freed. LargePagesBelow: the end of the
// whole large pages below offset `upTo` of a block of `bytes` bytes (0 for a block of the ordinary
// heap). DiscardLargePages gives such pages [from, to) back: they read as zeros after.
std::size_t LargePagesBelow(std::size_t bytes, std::size_t upTo);
void DiscardLargePages(void* block, std::size_t from, std::size_t to) noexcept;

// For the containers of such tables.
template <class T>
struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}  // NOLINT: rebinding
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeLargeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace win
