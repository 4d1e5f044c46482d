/*
 * Tests win::MakeLargeBytes and win::LargeBlockAllocator. Every size must give a writable block,
 * sizes from half a large page upward must start on a page boundary, and standard containers must
 * keep their contents as they grow through the allocator.
 */
#include "os/processes/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// This is the large-page span: 2 << 20 bytes, or 2 MiB.
constexpr std::size_t kSpan = std::size_t{2} << 20;

TEST(LargeBlocks, EverySizeIsWritableAndLargeOnesSitOnWholeSpans) {
    struct Case {
        std::size_t bytes;
        bool aligned;  // whether the block starts a large page
    };
    // The alignment threshold is half a span: kSpan / 2 - 1 bytes need not be aligned, while kSpan
    // / 2 bytes and every larger size must be.
    const Case cases[] = {{0, false}, {1, false}, {kSpan / 2 - 1, false}, {kSpan / 2, true},
                          {kSpan, true}, {kSpan + 1, true}, {5 * kSpan + 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        win::LargeBytes block = win::MakeLargeBytes(c.bytes);
        ASSERT_NE(block.get(), nullptr);
        if (c.aligned) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % kSpan, 0u);
        }
        // A zero-byte request still gives a non-null pointer, but there is nothing to write.
        if (c.bytes == 0) continue;
        std::memset(block.get(), 0x5A, c.bytes);
        EXPECT_EQ(block[c.bytes - 1], 0x5A);
    }
}

TEST(LargeBlocks, ContainersKeepTheirContentsAsTheyGrowPastALargePage) {
    std::vector<std::uint32_t, win::LargeBlockAllocator<std::uint32_t>> numbers;
    std::basic_string<char, std::char_traits<char>, win::LargeBlockAllocator<char>> text;
    // 1 << 20 four-byte numbers make 4 MiB, which takes the vector past two spans while it
    // reallocates.
    for (std::uint32_t i = 0; i < 1u << 20; ++i) {
        numbers.push_back(i);
        text.push_back(static_cast<char>('a' + i % 26));
    }
    // A stride of 4099 samples indexes all through the grown buffers.
    for (std::uint32_t i = 0; i < numbers.size(); i += 4099) {
        ASSERT_EQ(numbers[i], i);
        ASSERT_EQ(text[i], static_cast<char>('a' + i % 26));
    }
    // The copy is made through the same allocator and must compare equal.
    auto copy = numbers;
    EXPECT_EQ(copy, numbers);
}

}  // namespace
