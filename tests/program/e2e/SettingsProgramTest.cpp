// The installed program under offscreen Qt, driven by uictl: a setting changed on the settings
// page reaches the registry and is shown again after a restart.
#include <gtest/gtest.h>

#include "tests/program/RunningProgram.h"

namespace vantrell::test {
namespace {

using namespace std::chrono_literals;

// Waits for `what` to show in uictl's answer to `args`.
bool WaitFor(RunningProgram& program, const std::string& args, const std::string& what) {
    for (auto end = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < end;) {
        if (program.Ctl(args).out.find(what) != std::string::npos) return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

TEST(SettingsProgram, ASettingChangedOnThePageIsStoredAndShownAfterARestart) {
    TestMachine m;
    m.WriteFile("C:\\Program Files\\Vantrell\\AList.lst", "2|C:\\Program Files\\Tool\\tool.exe\r\n");
    {
        RunningProgram program(m);
        ASSERT_TRUE(program.Ready());
        ASSERT_TRUE(WaitFor(program, "var main ASLF", "1"));
        EXPECT_EQ(program.Ctl("var main NamesOfAllowedItems0").out, "C:\\Program Files\\Tool\\tool.exe\n");
        ASSERT_EQ(program.Ctl("menu mnuAlerts").code, 0);
        program.Ctl("snap '" + (SnapFolder() / "program-alerts.png").string() + "'");
        // The tray item shows the page; the movie's own command makes its form the active page.
        ASSERT_EQ(program.Ctl("menu mnuSettings").code, 0);
        ASSERT_EQ(program.Ctl("fscommand main IDC_FS_Settings").code, 0);
        ASSERT_EQ(program.Ctl("fscommand main 'IDC_FS_SaveGeneralOptions ' false,false,true,true,false").code, 0);
        // "Saved." comes after the save; its Ok lets the settings be applied.
        ASSERT_TRUE(WaitFor(program, "popups", "Saved."));
        program.Ctl("snap '" + (SnapFolder() / "program-settings-saved.png").string() + "'");
        const std::string popups = program.Ctl("popups").out;
        const auto start = popups.find("popup ") + 6;
        ASSERT_EQ(program.Ctl("click " + popups.substr(start, popups.find('\t', start) - start) + " Ok").code, 0);
        EXPECT_TRUE(WaitFor(program, "var main ASLF", "0"));
        EXPECT_EQ(program.Ctl("var main SM1").out, "1\n");
        const auto query = RunBuiltCommand(
            "reg", "query 'HKCU\\Software\\Vantrell\\Settings\\General Settings' /v 'Is Save Logs'", true);
        EXPECT_NE(query.out.find("REG_SZ    False"), std::string::npos) << query.out;
        program.Ctl("quit");
        EXPECT_TRUE(program.EndsWell());
    }
    RunningProgram again(m, {}, false);
    ASSERT_TRUE(again.Ready());
    EXPECT_TRUE(WaitFor(again, "var main SM1", "1"));
    EXPECT_EQ(again.Ctl("var main ASLF").out, "0\n");
    const auto run = RunBuiltCommand("reg", "query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run'", true);
    EXPECT_NE(run.out.find("\"C:\\Program Files\\Vantrell\\Vantrell.exe\" /STARTUP"), std::string::npos) << run.out;
    again.Ctl("quit");
    EXPECT_TRUE(again.EndsWell());
}

}  // namespace
}  // namespace vantrell::test
