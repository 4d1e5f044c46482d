// The tooltip view on Qt: the size a tip needs, the window it shows and takes away, and pictures
// of a plain tip and a balloon under the build folder's snaps/.
#include "components/popups/ToolTipWindow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <thread>

#include "tests/support/QtTestApp.h"

namespace vantrell::popups {
namespace {

// Builds a look with black text on a pale yellow background, so the tests differ only in text,
// title, icon and balloon.
win::ToolTipLook Look(const std::string& text, const std::string& title, int icon, bool balloon) {
    win::ToolTipLook look;
    look.text = text;
    look.title = title;
    look.icon = icon;
    look.balloon = balloon;
    look.textColor = win::RGB(0, 0, 0);
    look.backColor = win::RGB(0xFF, 0xFF, 0xE1);
    return look;
}

TEST(ToolTipWindow, SizeFollowsTheTextTitleIconAndBalloon) {
    test::QtTestApp();
    const QSize plain = ToolTipWindow::SizeFor(Look("Helper object", "", win::TTI_NONE, false));
    const QSize longer = ToolTipWindow::SizeFor(Look("Helper object = C:\\Program Files\\Tool\\tool.dll", "", 0, false));
    const QSize lines = ToolTipWindow::SizeFor(Look("Helper object\nsecond line", "", 0, false));
    const QSize titled = ToolTipWindow::SizeFor(Look("Helper object", "Title", win::TTI_NONE, false));
    const QSize icon = ToolTipWindow::SizeFor(Look("x", "A rather long title line", win::TTI_ERROR, false));
    const QSize noIcon = ToolTipWindow::SizeFor(Look("x", "A rather long title line", win::TTI_NONE, false));
    const QSize balloon = ToolTipWindow::SizeFor(Look("Helper object", "", win::TTI_NONE, true));
    EXPECT_GT(longer.width(), plain.width());
    EXPECT_EQ(longer.height(), plain.height());
    EXPECT_GT(lines.height(), plain.height());
    EXPECT_GT(titled.height(), plain.height());
    EXPECT_GT(icon.width(), noIcon.width());
    // The balloon must grow by more than 10 pixels in height over the plain tip, and in width as
    // well.
    EXPECT_GT(balloon.height(), plain.height() + 10);
    EXPECT_GT(balloon.width(), plain.width());
}

TEST(ToolTipWindow, ViewShowsAWindowPerTipAndTakesItAway) {
    test::QtTestApp();
    QtToolTipView view;
    const win::ToolTipLook look = Look("Plain tip", "", win::TTI_NONE, false);
    // RECT is left, top, right, bottom, so {40, 50, 140, 72} becomes a window at (40,50) sized
    // 100x22.
    view.Show(7, look, win::RECT{40, 50, 140, 72});
    ToolTipWindow* window = view.Window(7);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(40, 50, 100, 22));
    EXPECT_EQ(view.Window(8), nullptr);
    // Another thread's tips are not Qt's to draw.
    std::thread([&] { view.Show(8, look, win::RECT{0, 0, 10, 10}); }).join();
    EXPECT_EQ(view.Window(8), nullptr);
    view.Hide(7);
    EXPECT_EQ(view.Window(7), nullptr);
    // A second Hide of the same id runs with no window left for it and must do nothing.
    view.Hide(7);
}

TEST(ToolTipWindow, PlainAndBalloonTipsArePictured) {
    test::QtTestApp();
    const char* build = std::getenv("VANTRELL_BUILD");
    // Pictures go under VANTRELL_BUILD when it is set, else under the current folder.
    const auto folder = std::filesystem::path(build != nullptr ? build : ".") / "snaps";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* file;
        win::ToolTipLook look;
    };
    Case cases[] = {
        {"tooltip-plain.png", Look("Vantrell = \"C:\\Program Files\\Vantrell\\Vantrell.exe\" /STARTUP", "", 0, false)},
        {"tooltip-warning.png", Look("The hosts file changed.\nBlocked changes are undone at once.", "Hosts shield",
                                     win::TTI_WARNING, true)},
    };
    // The warning balloon gets a white background instead of Look's pale yellow.
    cases[1].look.backColor = win::RGB(0xFF, 0xFF, 0xFF);
    for (Case& c : cases) {
        const QSize size = ToolTipWindow::SizeFor(c.look);
        // The anchor is set after SizeFor, so the size is measured without it; (120,100) lies on
        // the window's top edge, 20 pixels in from its corner at (100,100).
        c.look.anchor = win::POINT{100 + 20, 100};
        ToolTipWindow window;
        window.SetLook(c.look);
        window.setGeometry(100, 100, size.width(), size.height());
        // grab renders the widget without showing it, and the picture must be exactly the size
        // SizeFor gave.
        const QImage image = window.grab().toImage();
        EXPECT_EQ(image.size(), size);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / c.file).string()))) << c.file;
    }
}

}  // namespace
}  // namespace vantrell::popups
