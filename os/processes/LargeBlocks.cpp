#include "os/processes/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace win {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// From half a large page on: below it the heap's pages cost less than the span left unused.
constexpr std::size_t kLargeFrom = kLargePage / 2;

std::size_t Spans(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
    if (bytes < kLargeFrom) {
        void* block = std::malloc(bytes == 0 ? 1 : bytes);
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    if (bytes > static_cast<std::size_t>(-1) - 2 * kLargePage) throw std::bad_alloc();
    const std::size_t size = Spans(bytes);
    // Mapped a span longer, then cut to the aligned spans inside.
    void* mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (begin + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > begin) munmap(mapped, aligned - begin);
    munmap(reinterpret_cast<void*>(aligned + size), begin + kLargePage - aligned);
    // Only advice: a host without large pages keeps the small ones.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes < kLargeFrom) {
        std::free(block);
        return;
    }
    munmap(block, Spans(bytes));
}

std::size_t LargePagesBelow(std::size_t bytes, std::size_t upTo) {
    if (bytes < kLargeFrom) return 0;
    return (upTo < bytes ? upTo : bytes) / kLargePage * kLargePage;
}

void DiscardLargePages(void* block, std::size_t from, std::size_t to) noexcept {
    if (block == nullptr || to <= from) return;
    madvise(static_cast<char*>(block) + from, to - from, MADV_DONTNEED);
}

LargeBytes MakeLargeBytes(std::size_t bytes) {
    return LargeBytes(static_cast<char*>(AllocateLargeBlock(bytes)), LargeBlockFree{bytes});
}

}  // namespace win
