// The shell in the real program: start-up to the home page, a message box, a second start that
// hands over "SCAN_DEEP", the tray and its menu, and the orderly exit, driven by uictl under
// Qt's offscreen platform. The pictures go to the build folder's snaps/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "os/registry/Registry.h"
#include "program/modules/CRegister.h"
#include "tests/program/RunningProgram.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first popup line's ID and title, waiting for one to be open.
bool WaitPopup(RunningProgram& program, std::string& id, std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string out = program.Ctl("popups").out;
        if (out.rfind("popup ", 0) == 0) {
            std::istringstream line(out.substr(6));
            std::string kind, modal;
            std::getline(line, id, '\t');
            std::getline(line, kind, '\t');
            std::getline(line, modal, '\t');
            std::getline(line, title, '\t');
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

bool WaitWindows(RunningProgram& program, const std::string& needle) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (program.Ctl("windows").out.find(needle) != std::string::npos) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

std::string Setting(const char* section, const char* value) {
    return CRegister().REGGetSetting(win::HKEY_CURRENT_USER, std::string("Software\\Vantrell\\Settings") + section, value, "");
}

TEST(ShellProgram, StartsAtHomeHandsOverASecondStartAndEndsInOrder) {
    TestMachine machine;
    RunningProgram program(machine);
    ASSERT_TRUE(program.Ready());
    ASSERT_TRUE(WaitWindows(program, "\tVantrellMainForm\tVantrell\tvisible\n"));

    // The home page's figures.
    EXPECT_EQ(program.Ctl("wait main _root.NumOfScans_N 0").code, 0);
    EXPECT_EQ(program.Ctl("var main _root.LastScan_D").out, "Not Yet!.\n");
    EXPECT_NE(program.Ctl("var main _root.DefFile_N").out, "\n");
    EXPECT_EQ(program.Ctl("var main _root.Version").out, "1.0.0.0\n");
    EXPECT_EQ(program.Ctl("popups").out, "");
    EXPECT_EQ(program.Ctl("snap " + (SnapFolder() / "shell-home.png").string()).code, 0);

    // The quit dialog, answered with Cancel: nothing changes.
    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_Close").code, 0);
    std::string id, title;
    ASSERT_TRUE(WaitPopup(program, id, title));
    EXPECT_EQ(title, "Really Quit?");
    EXPECT_EQ(program.Ctl("snap " + (SnapFolder() / "shell-message.png").string()).code, 0);
    EXPECT_EQ(program.Ctl("click " + id + " Cancel").code, 0);
    EXPECT_TRUE(WaitWindows(program, "\tVantrellMainForm\tVantrell\tvisible\n"));

    // A second start hands its deep scan to this one and ends at once, without a box.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string exe = machine.Host("C:\\Program Files\\Vantrell\\Vantrell.exe").string();
    EXPECT_EQ(RunProgram({exe, "SCAN_DEEP"}), 0);
    EXPECT_EQ(program.Ctl("wait main _root.startBtnStatus 1").code, 0);
    EXPECT_EQ(program.Ctl("frame main _root.largForm").out, "75\n");
    EXPECT_EQ(program.Ctl("popups").out, "");
    // The handed-over scan runs to its end however long it takes here; "Proceed" (nothing was
    // planted) takes the page home.
    ASSERT_EQ(program.Ctl("wait scan _root.AbortScan Proceed --timeout 240").code, 0);
    EXPECT_EQ(program.Ctl("var scan _root.ScanNowTitle").out, "Scan Finished\n");
    ASSERT_EQ(program.Ctl("fscommand scan IDC_FS_Abort").code, 0);

    // Minimised to the tray: the tray's window is what is left on screen; a left click brings
    // the main window back. The main movie's command also brings the home figures up to date.
    EXPECT_EQ(program.Ctl("fscommand main IDC_FS_Minimize").code, 0);
    EXPECT_EQ(program.Ctl("wait main _root.NumOfScans_N 1").code, 0);
    const std::string lastScan = program.Ctl("var main _root.LastScan_D").out;
    EXPECT_TRUE(std::regex_match(lastScan, std::regex("[A-Z][a-z]+ \\d\\d,\\d{4}@\\d{1,2}:\\d\\d:\\d\\d [AP]M\n")))
        << lastScan;
    ASSERT_TRUE(WaitWindows(program, "\tVantrellMainForm\tVantrell\thidden\n"));
    EXPECT_EQ(program.Ctl("snap " + (SnapFolder() / "shell-tray.png").string()).code, 0);
    EXPECT_EQ(program.Ctl("tray left").code, 0);
    EXPECT_TRUE(WaitWindows(program, "\tVantrellMainForm\tVantrell\tvisible\n"));

    // The tray menu switches the start-up shield on through the engine and saves the settings.
    EXPECT_EQ(program.Ctl("menu mnuEnableStartupSheild").code, 0);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Setting("\\System Shields", "Is StartUp Shield Enabled") != "True" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Setting("\\System Shields", "Is StartUp Shield Enabled"), "True");

    EXPECT_EQ(program.Ctl("quit").code, 0);
    EXPECT_TRUE(program.EndsWell());
    EXPECT_EQ(Setting("\\Status", "Last System Scan") + "\n", lastScan);
    EXPECT_EQ(Setting("\\Status", "Number Of Scans"), "1");
    EXPECT_NE(Setting("", "txtHwnd"), "");
}

TEST(ShellProgram, AQuitWhileTheStartUpWaitsOnItsOwnBoxEndsInOrder) {
    TestMachine machine;
    ASSERT_EQ(RunBuiltCommand("machine", "install " + machine.Folder().string()).code, 0);
    // Definitions of unknown age: the start-up offers an update in a box and waits for it.
    fs::remove(machine.Host("C:\\Program Files\\Vantrell\\db.ini"));
    RunningProgram program(machine, {}, false);
    ASSERT_TRUE(program.Ready());
    std::string id, title;
    ASSERT_TRUE(WaitPopup(program, id, title));
    EXPECT_EQ(program.Ctl("quit").code, 0);
    EXPECT_TRUE(program.EndsWell());
}

// Where nothing can open the help (no browser, not even xdg-open), Help says so in the program's
// own box, with the help file's place.
TEST(ShellProgram, HelpThatNothingOpensSaysWhereTheHelpIs) {
    TestMachine machine;
    ASSERT_EQ(RunBuiltCommand("machine", "install " + machine.Folder().string()).code, 0);
    const fs::path nothing = machine.Folder() / "no-programs";
    fs::create_directories(nothing);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", nothing.c_str(), 1);
    RunningProgram program(machine, {}, false);
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(program.Ready());
    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_Help").code, 0);
    std::string id, title;
    ASSERT_TRUE(WaitPopup(program, id, title));
    EXPECT_EQ(program.Ctl("popups").out,
              "popup " + id +
                  "\tmessage\tmodal\tVantrell.\tVantrell could not open its help: no program to show it was found. "
                  "The help file is C:\\\\Program Files\\\\Vantrell\\\\Help.html.\t\tOk\t\n");
    EXPECT_EQ(program.Ctl("click " + id + " Ok").code, 0);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (program.Ctl("popups").out != "" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(program.Ctl("popups").out, "");
    EXPECT_EQ(program.Ctl("quit").code, 0);
    EXPECT_TRUE(program.EndsWell());
}

TEST(ShellProgram, ASecondStartWithoutArgumentsShowsTheRunningInstance) {
    TestMachine machine;
    RunningProgram program(machine, {"/STARTUP"});
    ASSERT_TRUE(program.Ready());
    ASSERT_TRUE(WaitWindows(program, "\tVantrellMainForm\tVantrell\thidden\n"));
    // The second start shows its own box; nobody can answer it offscreen (its automation never
    // starts), so the box takes its default answer and the start ends. This one shows itself.
    RunningProgram second(machine, {}, false);
    EXPECT_TRUE(WaitWindows(program, "\tVantrellMainForm\tVantrell\tvisible\n"));
    EXPECT_TRUE(second.EndsWell());
    std::ifstream log(machine.Folder() / "second.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logged.find("Unable to assign"), std::string::npos) << logged;
    EXPECT_EQ(program.Ctl("quit").code, 0);
    EXPECT_TRUE(program.EndsWell());
}

}  // namespace
}  // namespace vantrell::test
