#include "engine/scan/MultiPatternMatcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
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
        // The same texts as views of one buffer, which is overwritten once the matcher is built.
        std::string buffer;
        for (const std::string& p : patterns) buffer += p;
        std::vector<std::string_view> views;
        for (size_t at = 0; const std::string& p : patterns) {
            views.emplace_back(buffer.data() + at, p.size());
            at += p.size();
        }
        MultiPatternMatcher viewed(views);
        buffer.assign(buffer.size(), '\0');
        std::vector<std::uint32_t> found;
        for (int t = 0; t < 20; ++t) {
            const std::string text = word(30);
            matcher.FindAll(text, found);
            ASSERT_EQ(found, Naive(patterns, text)) << "round " << round << " text " << text;
            viewed.FindAll(text, found);
            ASSERT_EQ(found, Naive(patterns, text)) << "views, round " << round << " text " << text;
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

// Thousands of texts as a database holds them (class ids, names sharing their start): the build
// lets its caller's loop run between steps, and what it finds in a table of entries is what a
// search per text finds.
TEST(MultiPatternMatcherTest, ABigTableIsBuiltInStepsAndFindsWhatASearchPerPatternFinds) {
    std::mt19937 rng(43);
    std::vector<std::string> patterns;
    for (int i = 0; i < 3000; ++i) {
        char text[64];
        if (i % 2 == 0)
            std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012X}", static_cast<unsigned>(rng()),
                          static_cast<unsigned>(rng() & 0xFFFF), static_cast<unsigned>(rng() & 0xFFFF),
                          static_cast<unsigned>(rng() & 0xFFFF), static_cast<unsigned>(rng() & 0xFFFFFF));
        else
            std::snprintf(text, sizeof text, "TOOLBAR%d SEARCH", i % 700);  // duplicates too
        patterns.push_back(text);
    }
    patterns.push_back("");
    patterns.push_back("A");
    patterns.push_back("SEARCH");
    int steps = 0;
    MultiPatternMatcher matcher(patterns, [&] { ++steps; });
    EXPECT_GE(steps, 10);
    const std::vector<std::string> texts{
        "",
        "C:\\PROGRAM FILES\\TOOLBAR12 SEARCH\\TB.DLL",
        "TOOLBAR1 SEARCH TOOLBAR699 SEARCHTOOLBAR70 SEARCH",
        patterns[0] + patterns[2] + "X" + patterns[4].substr(0, 20),
        "HKEY_CLASSES_ROOT\\CLSID\\" + patterns[1000] + "\\INPROCSERVER32",
        "NOTHING HERE AT ALL",
        "TOOLBAR7 SEARC",
    };
    std::vector<std::uint32_t> found;
    for (const std::string& text : texts) {
        matcher.FindAll(text, found);
        EXPECT_EQ(found, Naive(patterns, text)) << text;
    }
}

}  // namespace

// One text of 100,000 bytes is a chain of as many nodes. Linking each node to what it outputs reads
// a node far from it, as costly a pass as the build: both let the caller's loop run every few
// thousand nodes (24 steps each), and the table still finds the text and the piece of it.
TEST(MultiPatternMatcherTest, TheBuildStepsWhileItLinksTheNodesAsWhileItMakesThem) {
    std::mt19937 rng(100000);
    std::string text;
    for (int i = 0; i < 100000; ++i) text += static_cast<char>('A' + rng() % 26);
    const std::vector<std::string> patterns{text, text.substr(50000, 4)};
    int steps = 0;
    MultiPatternMatcher matcher(patterns, [&] { ++steps; });
    EXPECT_GE(steps, 2 * 24);
    std::vector<std::uint32_t> found;
    matcher.FindAll(text, found);
    EXPECT_EQ(found, (std::vector<std::uint32_t>{0, 1}));
    matcher.FindAll(text.substr(1), found);
    EXPECT_EQ(found, std::vector<std::uint32_t>{1});
}

// Putting the texts in order compares two texts far apart in memory each time: tens of thousands
// of them take a while though they make few nodes, and that too is done in steps. Every copy of a
// text is still found, once.
TEST(MultiPatternMatcherTest, ManyCopiesOfFewTextsAreSortedInStepsAndEveryCopyIsFound) {
    const std::vector<std::string> texts{"SEARCH", "TOOLBAR", "BAR", "{0A1B2C3D}", "TOOL"};
    std::vector<std::string> patterns;
    for (int i = 0; i < 60000; ++i) patterns.push_back(texts[static_cast<size_t>(i * 7) % texts.size()]);
    int steps = 0;
    MultiPatternMatcher matcher(patterns, [&] { ++steps; });
    EXPECT_GE(steps, 60000 / 1024);
    std::vector<std::uint32_t> found;
    for (const std::string& text : {std::string("MY TOOLBAR"), std::string("{0A1B2C3D}SEARCH"), std::string("NONE")}) {
        matcher.FindAll(text, found);
        EXPECT_EQ(found, Naive(patterns, text)) << text;
    }
}
