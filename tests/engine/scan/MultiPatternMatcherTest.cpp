#include "engine/scan/MultiPatternMatcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using vantrell::MultiPatternMatcher;

std::vector<std::uint32_t> Naive(const std::vector<std::string>& patterns, const std::string& text) {
    std::vector<std::uint32_t> found;
    for (std::uint32_t i = 0; i < patterns.size(); ++i)
        if (!patterns[i].empty() && text.find(patterns[i]) != std::string::npos) found.push_back(i);
    return found;
}

TEST(MultiPatternMatcherTest, FindsExactlyWhatASearchPerPatternFinds) {
    // A small alphabet makes overlaps, shared prefixes, suffix chains and duplicates common.
    std::mt19937 rng(3);
    auto word = [&](size_t max) {
        std::string s;
        for (size_t n = rng() % (max + 1); n > 0; --n) s += static_cast<char>('A' + rng() % 3);
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> patterns;
        for (size_t n = 1 + rng() % 12; n > 0; --n) patterns.push_back(word(5));
        MultiPatternMatcher matcher(patterns);
        std::vector<std::uint32_t> found;
        for (int t = 0; t < 20; ++t) {
            const std::string text = word(30);
            matcher.FindAll(text, found);
            ASSERT_EQ(found, Naive(patterns, text)) << "round " << round << " text " << text;
        }
    }
}

TEST(MultiPatternMatcherTest, EmptyPatternsAndTextsFindNothingAndBytesAreComparedExactly) {
    MultiPatternMatcher none({"", ""});
    EXPECT_TRUE(none.empty());
    std::vector<std::uint32_t> found{9};
    none.FindAll("anything", found);
    EXPECT_TRUE(found.empty());

    MultiPatternMatcher m({"EVIL", "", "evil", "\xE9T\xC9", "EVIL"});
    m.FindAll("C:\\EVIL\\\xE9T\xC9.DLL", found);
    EXPECT_EQ(found, (std::vector<std::uint32_t>{0, 3, 4}));
    m.FindAll("", found);
    EXPECT_TRUE(found.empty());
}

}  // namespace
