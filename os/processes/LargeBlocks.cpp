#include "os/processes/LargeBlocks.h"

#include <cstdint>
#include <sys/mman.h>

namespace win {

void AdviseLargeBlock(void* data, std::size_t size) noexcept {
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t last = (begin + size) & ~(kLarge - 1);
    if (data == nullptr || last <= first) return;
    // Only advice: a host without large pages keeps the small ones.
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace win
