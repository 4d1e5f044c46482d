// Settings as a person changes them: a box ticked and saved survives a restart; a privacy box
// saved on a fresh machine.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vantrell::test
