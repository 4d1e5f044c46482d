/*
 * Checks Skin::Parse on skin text: section lookup ignores case, a section's rect, round and
 * ellipse lines join into one region, every bad line is counted in Problems(), and neither noise
 * nor a missing file makes Parse or Load fail.
 */
#include "components/popups/Skin.h"

#include <gtest/gtest.h>

namespace vantrell::popups {
namespace {

TEST(Skin, ParsesRegionsAndReportsWhatItSkips) {
    const Skin skin = Skin::Parse(
        "; comment\n"
        "[Message_Mask]\n"
        "rect=0,0,10,10\r\n"
        "rect=20,0,10,10\n"
        "[Round]\n"
        "round=0,0,100,50,8\n"
        "ellipse=0,0,40,20\n"
        "[Broken]\n"
        "rect=1,2,3\n"
        "rect=a,b,c,d\n"
        "rect=0,0,-5,5\n"
        "circle=1,2,3\n"
        "[unterminated\n"
        "rect=0,0,1,1\n"
        "orphan line\n");
    const auto message = skin.Region("MESSAGE_MASK");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->contains(QPoint(5, 5)));
    // The two rects cover x 0..9 and 20..29, so (15,5) falls in the gap; the CRLF ending on the
    // first rect line still parses.
    EXPECT_FALSE(message->contains(QPoint(15, 5)));
    EXPECT_TRUE(message->contains(QPoint(25, 5)));
    const auto round = skin.Region("Round");
    ASSERT_TRUE(round);
    // The 100x50 round rect has radius 8, so its corner pixel (0,49) is cut away while the centre
    // (50,25) is inside.
    EXPECT_FALSE(round->contains(QPoint(0, 49)));
    EXPECT_TRUE(round->contains(QPoint(50, 25)));
    EXPECT_FALSE(skin.Region("Broken"));
    EXPECT_FALSE(skin.Region("Missing"));
    // Seven: the four bad lines under [Broken], the unterminated header, and the two lines after
    // it that belong to no section.
    EXPECT_EQ(skin.Problems().size(), 7u);
}

TEST(Skin, HostileTextNeverFails) {
    std::string noise;
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 37) % 256);
    // The oversized coordinate leaves [x] with no region.
    const Skin skin = Skin::Parse(noise + "\n[x]\nrect=99999999999,0,1,1\n");
    EXPECT_FALSE(skin.Region("x"));
    EXPECT_FALSE(Skin::Load("/nonexistent/Main.skn"));
}

}  // namespace
}  // namespace vantrell::popups
