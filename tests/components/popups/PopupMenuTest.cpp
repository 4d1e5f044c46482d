#include "components/popups/PopupMenu.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "tests/support/QtTestApp.h"

namespace vantrell::popups {
namespace {

TEST(PopupMenu, SeparatorsCheckAndDisabledItems) {
    test::QtTestApp();
    PopupMenu menu;
    menu.AddItem("mnuOpen", "Open Vantrell");
    menu.AddSeparator();
    menu.AddItem("mnuShield", "Shield", true);
    menu.AddItem("mnuHijack", "Hijack shield", true);
    menu.SetEnabled("mnuHijack", false);
    menu.SetChecked("mnuShield", true);
    ASSERT_EQ(menu.Menu()->actions().size(), 4);
    EXPECT_TRUE(menu.Menu()->actions()[1]->isSeparator());
    EXPECT_FALSE(menu.Choose("mnuHijack"));
    EXPECT_FALSE(menu.Choose("mnuNothing"));

    std::vector<std::string> chosen;
    menu.onChosen = [&](const std::string& name) { chosen.push_back(name); };
    // Chosen while the menu runs its loop: the loop ends with that item. A picture of the open
    // menu, under the build folder, for a person to look at.
    QTimer::singleShot(50, [&] {
        const char* build = std::getenv("VANTRELL_BUILD");
        const std::filesystem::path snaps = std::filesystem::path(build != nullptr ? build : ".") / "snaps";
        std::filesystem::create_directories(snaps);
        EXPECT_TRUE(menu.Menu()->grab().save(QString::fromStdString((snaps / "tray-menu.png").string()), "PNG"));
        EXPECT_TRUE(menu.Choose("mnuShield"));
    });
    EXPECT_EQ(menu.Popup(QPoint(100, 100)), "mnuShield");
    EXPECT_FALSE(menu.IsChecked("mnuShield"));
    // Dismissed: nothing chosen.
    QTimer::singleShot(50, [&] { menu.Menu()->close(); });
    EXPECT_EQ(menu.Popup(QPoint(100, 100)), "");
    EXPECT_EQ(chosen, (std::vector<std::string>{"mnuShield"}));
}

// The menu takes the product's look, the movies' navy frame with light text, not the light stock
// menu.
TEST(PopupMenu, DrawnInTheProductsLook) {
    test::QtTestApp();
    PopupMenu menu;
    menu.AddItem("mnuOpen", "Open Vantrell");
    menu.AddItem("mnuExit", "Exit Vantrell");
    menu.Menu()->ensurePolished();
    menu.Menu()->adjustSize();
    const QImage picture = menu.Menu()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const QColor background = picture.pixelColor(picture.width() / 2, 3);
    EXPECT_EQ(background, QColor(0x17, 0x32, 0x4d)) << background.name().toStdString();
    int light = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y).lightness() > 180) ++light;
    EXPECT_GT(light, 20) << "light text";
    EXPECT_LT(light, picture.width() * picture.height() / 4) << "not a light menu";
}

}  // namespace
}  // namespace vantrell::popups
