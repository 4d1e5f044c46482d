/*
 * Tests the tray menu controller. It builds the tray item list, sends mouse buttons and item
 * clicks to a recording main window, and keeps check marks in line with the settings store. It
 * also toggles shields through the fake engine and saves every setting to the registry. The
 * fixture loads settings before the menu. The Window host reads the shared visible flag and
 * appends each call it gets to the shared calls vector, so most routing checks compare that vector
 * against an expected order.
 */
#include "program/shell/frmMenu.h"

#include <gtest/gtest.h>

#include "program/modules/CRegister.h"
#include "tests/program/shell/ShellSettingsStore.h"
#include "os/registry/Registry.h"
#include "tests/program/shell/ShellFixture.h"

namespace vantrell::test {
namespace {

// The tray menu on the settings store the shell keeps, with a recording engine.
class frmMenuTest : public ::testing::Test {
protected:
    // Settings must be loaded before Load builds the items from them. Load(false) is the ordinary
    // path; the Windows 9x test calls Load(true) on a menu of its own.
    void SetUp() override {
        store.LoadSettings(true);
        menu.Load(false);
    }
    // Reads one value under the System Shields key of the current user, or an empty string when it
    // is absent, so tests can check what a toggle saved.
    std::string Stored(const char* value) {
        return CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Settings\\System Shields", value, "");
    }

    TestMachine m;
    FakeEngine engine;
    // Members are built in declaration order, so the engine exists before the store takes it.
    // 0x4001 is 16385, the number that shows up in the engine's Start and Stop calls below.
    shell::ShellSettingsStore store{engine, 0x4001};
    shell::TrayMenuModel tray;
    std::vector<std::string> calls;
    // Shared with Window: tests set visible before a click and read calls after it.
    bool visible = false;
    // The main window as the menu sees it: its visibility, and the calls in order.
    struct Window : shell::MenuHost {
        explicit Window(frmMenuTest& t) : test(t) {}
        bool IsVisible() override { return test.visible; }
        void Show() override {
            test.visible = true;
            test.calls.push_back("Show");
        }
        void SetForeground() override { test.calls.push_back("Foreground"); }
        void ArmQuickScan() override { test.calls.push_back("QuickScan"); }
        void ArmEnd() override { test.calls.push_back("End"); }
        void ShowAlerts() override { test.calls.push_back("Alerts"); }
        void ShowSettings() override { test.calls.push_back("Settings"); }
        void Notify(const std::string& text) override { test.calls.push_back("Notify " + text); }
        frmMenuTest& test;
    } mainWindow{*this};
    // Declared last because it holds the tray, the store and mainWindow, which must already be
    // built.
    shell::frmMenu menu{tray, store, store.Lang(), mainWindow};
};

TEST_F(frmMenuTest, TheMenuHoldsItsItemsInOrder) {
    std::vector<std::string> names;
    for (const auto& item : tray.items) names.push_back(item.name + (item.separator ? "" : "=" + item.caption));
    EXPECT_EQ(names, (std::vector<std::string>{"mnuVantrell=Vantrell", "mnuSep1", "mnuQuickScan=Quick Scan Now",
                                               "mnuAlerts=Alerts", "mnuSettings=Settings", "mnuSep2",
                                               "mnuEnableMemoryShield=Enable Memory Process Shield",
                                               "mnuEnableStartupSheild=Enable StartUp Shield",
                                               "mnuEnableHijackShield=Enable Hijacker Shield",
                                               "mnuEnableIEFavShield=Enable IE Favorites Shield", "mnuSep4",
                                               "mnuExit=Exit Vantrell"}));
    // On the ordinary load, the hijacker item stays clickable; the 9x test checks the opposite.
    EXPECT_TRUE(tray.Find("mnuEnableHijackShield")->enabled);
}

TEST_F(frmMenuTest, TheMouseButtonsAndTheItemsRouteToTheMainWindow) {
    const struct {
        const char* what;
        bool visibleBefore;
        std::vector<std::string> calls;
    } cases[] = {
        {"left", false, {"Show"}},
        {"left", true, {}},
        {"right", false, {"Foreground"}},
        {"mnuVantrell", true, {"Show"}},
        {"mnuQuickScan", false, {"Show", "QuickScan"}},
        {"mnuAlerts", false, {"Show", "Alerts"}},
        {"mnuAlerts", true, {"Alerts"}},
        {"mnuSettings", false, {"Show", "Settings"}},
        {"mnuExit", true, {"End"}},
    };
    // Each case starts from an empty call list and its own visibility. So a left click on a shown
    // window must record nothing, and a menu item clicked while hidden must Show before acting.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        visible = c.visibleBefore;
        const std::string what = c.what;
        if (what == "left") {
            menu.SysTray_RestoreClick(1);
            menu.SysTray_MenuClick(1);  // the menu wants the right button
        } else if (what == "right") {
            // With the right button, RestoreClick does nothing. MenuClick brings the window
            // forward, and since no nextChoice is set here, no item runs.
            menu.SysTray_RestoreClick(2);
            menu.SysTray_MenuClick(2);
        } else {
            EXPECT_TRUE(menu.Click(what));
        }
        EXPECT_EQ(calls, c.calls);
    }
    // Separators and unknown names are not handled and report false.
    EXPECT_FALSE(menu.Click("mnuSep1"));
    EXPECT_FALSE(menu.Click("nothing"));
}

// MenuClick(2) sets the marks, pops the menu once and then runs tray.nextChoice. So the first
// popup shows the startup shield unchecked, and only the second popup shows the setting the choice
// switched on.
TEST_F(frmMenuTest, TheCheckMarksFollowTheSettingsAndTheChosenItemRuns) {
    tray.nextChoice = "mnuEnableStartupSheild";
    menu.SysTray_MenuClick(2);
    EXPECT_EQ(tray.popups, 1);
    EXPECT_FALSE(tray.Find("mnuEnableStartupSheild")->checked);  // the mark shows the setting before the choice
    EXPECT_TRUE(tray.Find("mnuEnableHijackShield")->checked);
    EXPECT_TRUE(store.ProgramSettings().IsStartUpShieldEnabled);
    menu.SysTray_MenuClick(2);
    EXPECT_TRUE(tray.Find("mnuEnableStartupSheild")->checked);
}

TEST_F(frmMenuTest, AShieldToggleStartsOrStopsTheEngineShieldAndSavesEverySetting) {
    ASSERT_TRUE(menu.Click("mnuEnableStartupSheild"));
    ASSERT_TRUE(menu.Click("mnuEnableIEFavShield"));
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"Start 0 16385"}));  // favourites was on, not running
    EXPECT_EQ(Stored("Is StartUp Shield Enabled"), "True");
    EXPECT_EQ(Stored("Is Favorites Shield Enabled"), "False");
    // Every value is written, not only the one switched.
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Settings\\Status", "Last System Scan", ""),
              "Not Yet!.");
    // The first startup click started shield 0, and the favourites click stopped nothing because
    // that shield was not running. This second startup click stops it, leaving exactly two engine
    // calls.
    ASSERT_TRUE(menu.Click("mnuEnableStartupSheild"));
    EXPECT_EQ(engine.calls.back(), "Stop 0 16385");
    EXPECT_FALSE(store.ShieldRunning().StartUp);
    EXPECT_EQ(engine.calls.size(), 2u);
}

// The memory item is greyed but still shows its setting. Neither a direct Click nor choosing it
// from the popup changes the setting or calls the engine.
TEST_F(frmMenuTest, TheMemoryShieldItemIsGreyedKeepsItsMarkAndChangesNothing) {
    EXPECT_FALSE(tray.Find("mnuEnableMemoryShield")->enabled);
    menu.SetCheckMarks();
    EXPECT_TRUE(tray.Find("mnuEnableMemoryShield")->checked);
    EXPECT_FALSE(menu.Click("mnuEnableMemoryShield"));
    tray.nextChoice = "mnuEnableMemoryShield";
    menu.SysTray_MenuClick(2);
    EXPECT_TRUE(store.ProgramSettings().IsMemoryShieldEnabled);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(frmMenuTest, AFailingToggleIsLoggedRevertedAndTold) {
    std::vector<std::string> errors;
    // Collects each report as the method name and error number, such as "mnuEnableStartupSheild
    // Click 5".
    SetErrorReporter([&](const win::RuntimeError& e, const std::string& method, const std::string&) {
        errors.push_back(method + " " + std::to_string(e.Number));
    });
    // Makes the engine fail the shield with first argument 0, the one the startup toggle starts.
    // The toggle is then undone in memory and in the registry, and the user gets one Notify naming
    // the item's caption.
    engine.failShield = {0};
    ASSERT_TRUE(menu.Click("mnuEnableStartupSheild"));
    // Cleared before the checks, because the reporter captures the local errors vector by
    // reference.
    SetErrorReporter(nullptr);
    EXPECT_FALSE(store.ProgramSettings().IsStartUpShieldEnabled);
    EXPECT_FALSE(store.ShieldRunning().StartUp);
    EXPECT_EQ(Stored("Is StartUp Shield Enabled"), "False");
    EXPECT_EQ(errors, std::vector<std::string>{"mnuEnableStartupSheild Click 5"});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("Notify ", 0), 0u);
    EXPECT_NE(calls[0].find("Enable StartUp Shield"), std::string::npos);
}

TEST_F(frmMenuTest, OnWindows9xTheHijackerItemIsGreyedButKeepsItsMark) {
    shell::TrayMenuModel tray9x;
    visible = true;
    // Uses its own tray so the 9x load does not disturb the fixture's menu.
    shell::frmMenu menu9x{tray9x, store, store.Lang(), mainWindow};
    menu9x.Load(true);
    EXPECT_FALSE(tray9x.Find("mnuEnableHijackShield")->enabled);
    EXPECT_TRUE(tray9x.Find("mnuEnableIEFavShield")->enabled);
    menu9x.SetCheckMarks();
    EXPECT_TRUE(tray9x.Find("mnuEnableHijackShield")->checked);
    EXPECT_FALSE(menu9x.Click("mnuEnableHijackShield"));
    tray9x.nextChoice = "mnuEnableHijackShield";
    menu9x.SysTray_MenuClick(2);
    EXPECT_TRUE(store.ProgramSettings().IsHijackShieldEnabled);
    EXPECT_TRUE(engine.calls.empty());
}

}  // namespace
}  // namespace vantrell::test
