/*
 * Checks frmTooltip placement on a 1024 by 768 screen. The tip appears near the cursor and is
 * pulled back inside at the right and bottom edges. Shown again while visible it stays put, and
 * close hides it. The bold font and margin settings stick.
 */
#include "program/platform/frmTooltip.h"

#include <gtest/gtest.h>

#include "tests/support/QtTestApp.h"

namespace vantrell::platform {
namespace {

TEST(frmTooltip, ShowTipPlacesAtCursorAndPullsInsideRightAndBottom) {
    test::QtTestApp();
    win::SetScreenSize(1024, 768);
    frmTooltip tip;
    EXPECT_EQ(tip.Margin(), 3);
    tip.ShowTip();
    EXPECT_FALSE(tip.isVisible());  // no text

    tip.SetText("Startup entry: C:\\WINDOWS\\system32\\thing.exe");
    struct Case {
        int x, y;
        bool pulledRight, pulledDown;
    };
    const Case cases[] = {{100, 100, false, false}, {1020, 100, true, false}, {100, 760, false, true}, {0, 0, false, false}};
    for (const Case& c : cases) {
        win::SetCursorPos(c.x, c.y);
        tip.ShowTip();
        ASSERT_TRUE(tip.isVisible());
        // When not pulled in, the tip sits 2 left of and 18 below the cursor, so (100, 100) gives
        // (98, 118). At x 1020 its right edge is put on 1024 instead.
        EXPECT_EQ(tip.x(), c.pulledRight ? 1024 - tip.width() : c.x - 2) << c.x << "," << c.y;
        EXPECT_EQ(tip.y(), c.pulledDown ? 768 - tip.height() : c.y + 18) << c.x << "," << c.y;
        // Shown again while visible: it stays where it is.
        win::SetCursorPos(c.x + 50 > 1023 ? c.x - 50 : c.x + 50, c.y);
        const QPoint before = tip.pos();
        tip.ShowTip();
        EXPECT_EQ(tip.pos(), before);
        tip.close();  // an unload only hides it
        EXPECT_FALSE(tip.isVisible());
    }
    tip.SetToolFontBold(true);
    tip.SetMargin(5);
    tip.ShowTip();
    EXPECT_TRUE(tip.ToolFontBold());
    EXPECT_EQ(tip.Margin(), 5);
}

}  // namespace
}  // namespace vantrell::platform
