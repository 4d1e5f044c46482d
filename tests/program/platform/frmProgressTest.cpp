/*
 * Checks the frmProgress form: its fixed size and control geometry, empty title and stay-on-top
 * flag. It also checks centring over an owner window, CloseMe handing the form to parkForUnload,
 * and the fill colour of a full bar.
 */
#include "program/platform/frmProgress.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProgressBar>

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
    // Centred on the 640 by 420 owner at (100, 100) with integer halves: x = 100 + 231/2 = 215 and
    // y = 100 + 281/2 = 240.
    EXPECT_EQ(progress.pos(), QPoint(100 + (640 - 409) / 2, 100 + (420 - 139) / 2));
    QWidget* parked = nullptr;
    // The parking hook is replaced so the test can see which widget CloseMe hands over.
    progress.parkForUnload = [&](QWidget* w) { parked = w; };
    progress.CloseMe();
    EXPECT_EQ(parked, &progress);
}

// The bar fills in the product's accent (the movies' teal), on the light card.
TEST(frmProgress, TheBarFillsInTheProductsAccent) {
    test::QtTestApp();
    frmProgress progress;
    QProgressBar* bar = progress.ProgressBar1();
    bar->setRange(0, 100);
    bar->setValue(100);
    const QImage picture = bar->grab().toImage();
    // Sampled at the centre of a full bar, where only the fill shows.
    const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
    EXPECT_EQ(QColor(middle), QColor(0x13, 0xa8, 0x9e)) << QColor(middle).name().toStdString();
}

}  // namespace
}  // namespace vantrell::platform
