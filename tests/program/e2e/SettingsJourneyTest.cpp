// Settings as a person changes them: a box ticked and saved survives a restart; a privacy box
// saved on a fresh machine; the folder picker as the boxes are.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/program/e2e/UserRoad.h"
#include "tests/support/RegistrySteps.h"

namespace vantrell::test {
namespace {


class SettingsJourney : public e2e::Journey {};

TEST_F(SettingsJourney, ASavedSettingSurvivesARestart) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "General"));
    ASSERT_EQ(user.Var("main", "_root.SMFAF"), "0");
    ASSERT_TRUE(user.Press("main", "Shred removed files"));
    ASSERT_TRUE(user.Press("main", "Save"));
    ASSERT_TRUE(user.Answer("Vantrell.", "Ok"));
    user.Snap("settings-saved");
    Quit();

    ASSERT_TRUE(Start(false));
    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "General"));
    EXPECT_TRUE(user.WaitVar("main", "_root.SMFAF", "1"));
    user.Snap("settings-after-restart");
    // Unticked and saved again, it stays unticked.
    ASSERT_TRUE(user.Press("main", "Shred removed files"));
    ASSERT_TRUE(user.Press("main", "Save"));
    ASSERT_TRUE(user.Answer("Vantrell.", "Ok"));
    EXPECT_TRUE(user.WaitVar("main", "_root.SMFAF", "0"));
    Quit();
}

// On a fresh machine some of the browser's settings keys are missing, and their boxes read as
// ticked. One other box ticked and saved: the save says it saved, the box stays ticked, and its
// setting is in the registry; the rows the user left alone are not written.
TEST_F(SettingsJourney, APrivacySaveOnAFreshMachine) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Privacy"));
    ASSERT_TRUE(user.WaitPage("Privacy", false));
    ASSERT_TRUE(user.Press("main", "Browser"));
    ASSERT_EQ(user.Var("main", "_root.autoUpdate_B"), "0");
    ASSERT_EQ(user.Var("main", "_root.autoSuggest_B"), "1");  // its key is missing
    ASSERT_TRUE(user.Press("main", "Do not look for newer versions of Internet Explorer"));
    ASSERT_TRUE(user.Press("main", "Save"));
    const e2e::Popup told = user.WaitPopup("Vantrell.");
    EXPECT_EQ(told.message.find("Not saved"), std::string::npos) << told.message;
    user.Snap("privacy-saved");
    ASSERT_TRUE(user.Press(told.id, "Ok"));
    ASSERT_TRUE(user.WaitClosed(told));
    EXPECT_TRUE(user.WaitVar("main", "_root.autoUpdate_B", "1"));
    EXPECT_EQ(user.Var("main", "_root.autoSuggest_B"), "1");
    const std::string stored = TypedValueText("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", "NoUpdateCheck");
    EXPECT_EQ(stored, "4:" + std::string("\x01\0\0\0", 4)) << stored;
    EXPECT_FALSE(KeyThere("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoComplete"));
    Quit();
}

// The picker's window on the screen, found by its title: its place and size, empty until it shows.
QRect PickerPlace(const VirtualDisplay& screen, const std::string& title) {
    std::istringstream ids(e2e::XDo(screen, "search --onlyvisible --name " + e2e::Quote(title)));
    std::string id;
    if (!std::getline(ids, id) || id.empty()) return {};
    return e2e::WindowRect(screen, id);
}

// The log folder's picker, opened by a real click on its Browse..., is drawn as the program's boxes
// are (without a window manager too): its own navy title bar with its title in it, the light card
// and the filled default button, no stock icons on its buttons. Escape closes it and gives the
// keyboard back to the window: a real Return then presses Browse... again.
TEST_F(SettingsJourney, TheFolderPickerIsTitledLikeTheBoxesAndGivesTheKeysBackAfterEscape) {
    const std::string title = "Choose the logs folder:";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "General"));
    QPoint at;
    ASSERT_TRUE(user.Until([&] { return user.Where("main", "Browse\u2026", at, 2); },
                           "the log folder's Browse... taking clicks"));
    ASSERT_TRUE(e2e::ClickAt(screen, at));
    QRect place;
    ASSERT_TRUE(user.Until([&] { return !(place = PickerPlace(screen, title)).isEmpty(); }, "the picker on the screen"));

    // Drawn: the server's own picture of the screen, once the picker has come to rest on it.
    QImage picker;
    std::string missing = "no picture";
    user.Until([&] {
        picker = e2e::ScreenMemory(screen).copy(place);
        missing = e2e::DrawnBox(picker);
        return missing.empty();
    }, "the picker drawn");
    picker.save(QString::fromStdString((SnapFolder() / "e2e-folder-picker-screen.png").string()), "PNG");
    EXPECT_EQ(missing, "");
    // Its title, light on the navy bar; and the buttons' row holds no stock icon (a red cross on
    // Cancel, a coloured one on OK).
    int titleText = 0, red = 0;
    for (int row = 6; row < 22 && row < picker.height(); ++row)
        for (int col = 8; col < picker.width() - 8; ++col)
            if (qGray(picker.pixel(col, row)) > 200) ++titleText;
    for (int row = std::max(0, picker.height() - 44); row < picker.height() - 4; ++row)
        for (int col = 0; col < picker.width(); ++col) {
            const QRgb p = picker.pixel(col, row);
            if (qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110) ++red;
        }
    EXPECT_GT(titleText, 40) << "the title on the picker's title bar";
    EXPECT_EQ(red, 0) << "a stock icon on the picker's buttons";

    e2e::XDo(screen, "key Escape");
    ASSERT_TRUE(user.Until([&] { return PickerPlace(screen, title).isEmpty(); }, "the picker closed by Escape"));
    e2e::XDo(screen, "key Return");
    EXPECT_TRUE(user.Until([&] { return !PickerPlace(screen, title).isEmpty(); }, "Return pressing Browse... again"));
    e2e::XDo(screen, "key Escape");
    EXPECT_TRUE(user.Until([&] { return PickerPlace(screen, title).isEmpty(); }, "the picker closed again"));
    Quit();
}

}  // namespace
}  // namespace vantrell::test
