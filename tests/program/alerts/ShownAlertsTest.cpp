/*
 * Checks the shared list of shown alert texts: an add fills the lowest empty slot or else appends,
 * a removal blanks every equal slot without shrinking the list, and lookups are case-sensitive and
 * never match a free slot.
 */
#include "program/alerts/ShownAlerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Slots = std::vector<std::string>;

TEST(ShownAlerts, SlotsAreReusedFromTheLowestAndEqualTextsHeldTwice) {
    auto& shown = modSheilds::ShownAlerts();
    // The list outlives each test, so it is cleared both first and last.
    shown.clear();
    EXPECT_FALSE(modSheilds::IsInShownAlerts("A"));
    modSheilds::RemoveFromShownAlerts("A");

    modSheilds::Add2ShownAlerts("A");
    modSheilds::Add2ShownAlerts("B");
    modSheilds::RemoveFromShownAlerts("A");
    modSheilds::Add2ShownAlerts("C");
    // A and B fill slots 0 and 1; removing A frees slot 0, which C then takes.
    EXPECT_EQ(shown, (Slots{"C", "B"}));

    modSheilds::Add2ShownAlerts("A");
    modSheilds::Add2ShownAlerts("A");
    EXPECT_EQ(shown, (Slots{"C", "B", "A", "A"}));
    modSheilds::RemoveFromShownAlerts("A");
    EXPECT_EQ(shown, (Slots{"C", "B", "", ""})) << "one removal frees both";
    EXPECT_FALSE(modSheilds::IsInShownAlerts("A"));
    EXPECT_FALSE(modSheilds::IsInShownAlerts("")) << "a free slot is no window";
    EXPECT_TRUE(modSheilds::IsInShownAlerts("B"));
    EXPECT_FALSE(modSheilds::IsInShownAlerts("b")) << "case counts";
    shown.clear();
}

}  // namespace
