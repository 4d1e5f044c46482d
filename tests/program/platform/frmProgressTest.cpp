#include "program/platform/frmProgress.h"

#include <gtest/gtest.h>

#include "tests/support/QtTestApp.h"

namespace vantrell::platform {
namespace {

TEST(frmProgress, LayoutFromTwipsCentredOnOwnerAndCloseMeParks) {
    test::QtTestApp();
    QWidget owner;
    ui::HostedWindow hostedOwner(&owner, "VantrellTestForm", 0, "Owner");
    win::MoveWindow(hostedOwner.Hwnd(), 100, 100, 640, 420, win::TRUE);
    frmProgress progress;
    EXPECT_EQ(progress.size(), QSize(409, 139));
    EXPECT_EQ(progress.lblTitle()->geometry(), QRect(19, 22, 342, 17));
    EXPECT_EQ(progress.ProgressBar1()->geometry(), QRect(21, 94, 369, 16));
    EXPECT_TRUE(progress.lblTitle()->text().isEmpty());
    EXPECT_TRUE(progress.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    progress.ShowOver(hostedOwner.Hwnd());
    EXPECT_EQ(progress.pos(), QPoint(100 + (640 - 409) / 2, 100 + (420 - 139) / 2));
    QWidget* parked = nullptr;
    progress.parkForUnload = [&](QWidget* w) { parked = w; };
    progress.CloseMe();
    EXPECT_EQ(parked, &progress);
}

}  // namespace
}  // namespace vantrell::platform
