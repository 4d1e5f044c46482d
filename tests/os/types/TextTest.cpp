/*
 * Tests the text helpers: trimming with a given or a default blank set, case folding that touches
 * only ASCII letters, and SplitInto reusing one vector while matching Split.
 */
#include "os/types/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Only characters in the blank set are taken off, so "\r" stays unless it is listed. Text made
// only of blanks, and empty text, both trim to empty.
TEST(TextTest, TrimBlanksTakesOffTheBlanksAtBothEndsOnly) {
    const struct {
        std::string_view text;
        std::string_view blanks;
        std::string_view trimmed;
    } cases[] = {
        {"  a b \t", " \t", "a b"},
        {"\ta\t", " \t", "a"},
        {"a\r", " \t", "a\r"},
        {" a\r", " \t\r", "a"},
        {" \t ", " \t", ""},
        {"", " \t", ""},
        {"a", " \t", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(win::TrimBlanks(c.text, c.blanks), c.trimmed) << "[" << c.text << "]";
    EXPECT_EQ(win::TrimBlanks(" x\t"), "x") << "blanks and tabs by default";
}

TEST(TextTest, CaseFoldsAsciiOnly) {
    // Bytes outside ASCII pass through unchanged in both directions.
    EXPECT_EQ(win::ToLower("EDIT Class\xC4"), "edit class\xC4");
    EXPECT_EQ(win::ToUpper("edit\xE4"), "EDIT\xE4");
}

TEST(TextTest, SplitIntoAReusedListGivesWhatSplitGivesWithNothingLeftOver) {
    // One list through every case, as a loop reuses it: parts of a longer text before must not stay.
    std::vector<std::string> parts;
    // A long split is followed by shorter ones, so any entry left over from a longer text would
    // make the vectors differ.
    for (const std::string_view text : {"a|b|c|d|e", "", "a", "|", "a||b|", "long part one|x", "|lead", "a|b|c|d|e|f"}) {
        win::SplitInto(text, '|', parts);
        EXPECT_EQ(parts, win::Split(text, '|')) << "[" << text << "]";
    }
}

}  // namespace
