/*
 * Checks where SplashWindow gets its picture. With no splash.spl in the program folder, or one
 * that is not an image, FromFile is false and a pixmap is still drawn. A real PNG there is loaded,
 * and its 120 by 60 size comes through.
 */
#include "program/platform/SplashWindow.h"

#include <gtest/gtest.h>

#include <QImage>

#include "os/machine/Paths.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"
#include "os/road/internal/Road.h"

namespace vantrell::platform {
namespace {

TEST(SplashWindow, PictureFromFileOrDrawnWhenMissingOrBroken) {
    test::QtTestApp();
    test::TestMachine machine;
    EXPECT_FALSE(SplashWindow("C:\\Program Files\\Vantrell").FromFile());
    machine.WriteFile("C:\\Program Files\\Vantrell\\splash.spl", "not a picture");
    SplashWindow broken("C:\\Program Files\\Vantrell");
    EXPECT_FALSE(broken.FromFile());
    EXPECT_FALSE(broken.pixmap().isNull());
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The PNG is saved to the host file behind the Windows path, so the next SplashWindow built on
    // that folder finds it.
    ASSERT_TRUE(image.save(QString::fromStdString(win::HostPath("C:\\Program Files\\Vantrell\\splash.spl")->string()), "PNG"));
    SplashWindow picture("C:\\Program Files\\Vantrell");
    EXPECT_TRUE(picture.FromFile());
    EXPECT_EQ(picture.pixmap().size(), QSize(120, 60));
}

}  // namespace
}  // namespace vantrell::platform
