/*
 * Tests how frmMain routes what it receives once the program has started: commands from its two
 * movies, texts from its text box, clicks in the tray menu and timer fires. The fixture starts the
 * program with two allowed entries and one blocked entry, then clears every record so that each
 * test sees only its own calls. A table of commands checks, for each one, the page events,
 * settings calls, movie calls, logged error and started program. Further tests cover the
 * confirmation and quit boxes, the end sequence, and the timer stages of scans. Each stage is
 * fired by hand through timers.Fire, so the state between stages can be checked.
 */
#include "program/shell/frmMain.h"

#include <gtest/gtest.h>

#include "tests/program/shell/ShellFixture.h"

namespace vantrell::test {
namespace {

using shell::ShellTimer;

class frmMainTest : public ShellTest {
protected:
    // The lists are filled before StartUp so the program reads them at start. The start's own
    // calls are then cleared.
    void SetUp() override {
        ShellTest::SetUp();
        settings.lists[shell::ALLOWED_LIST] = {"allowed0", "allowed1"};
        settings.lists[shell::BLOCKED_LIST] = {"blocked0"};
        StartUp();
        settings.calls.clear();
        engine.errors.clear();
        pages.events.clear();
        window.flash.ClearCalls();
    }
    // The calls the main movie received, as "What target=value".
    std::vector<std::string> MovieCalls() const {
        // A call setting _root.RefreshAlerts to "1" comes out as "SetVariable
        // _root.RefreshAlerts=1".
        std::vector<std::string> out;
        for (const auto& c : window.flash.Calls()) {
            // The figures every command refreshes are left out.
            if (c.what == "SetVariable" && (c.target.find("_N") != std::string::npos || c.target == "_root.LastScan_D"))
                continue;
            out.push_back(c.what + " " + c.target + "=" + c.value);
        }
        return out;
    }
};

// One command of the main movie: what the router does with it, and what it leaves in the log.
struct RouteCase {
    const char* command;
    const char* arg;
    // The fake page host records "Load X", "Unload X", "X.ParseFSCommand cmd arg" and "X returned
    // cmd", in the order they happen.
    std::vector<std::string> pageEvents;
    // In the fake's records, the allowed list shows as 2 and the blocked list as 3, as in "Remove
    // 2 allowed1".
    std::vector<std::string> settingsCalls;
    std::vector<std::string> movieCalls;
    // The text after the last '|' of the single logged error line.
    std::string errorExtra;  // "" for no error line
    std::string run;         // a program or document started, "" for none
};

// The rows run in order on one program, so each row starts on whatever page the row before it
// left. For example, the second IDC_FS_Scan finds frmScan already active, and IDC_FS_Settings must
// unload it first. Commands the router does not know go to the active page, such as
// IDC_FS_Whatever to frmXPPrivolt. On frmMain, with no page active, they are logged instead. A
// Remove argument is trimmed and taken as a row number, so " 1 " removes allowed1. Rows out of
// range and "undefined" are refused with an error, but the lists are still refreshed. The second
// allowed clear and the blocked clear act on lists that earlier rows emptied. They still call
// Clear and refresh, but log an error. Control characters are logged as escaped hex, so "\x01\n"
// becomes "\x01\x0A" and the line stays single.
TEST_F(frmMainTest, RoutesEveryCommandOfTheTableAndRefreshesTheFiguresAfterEach) {
    const std::string folder = kAppFolder;
    const RouteCase cases[] = {
        {"IDC_FS_Start", "", {}, {}, {}, "", ""},
        // The scan page hears of it: it may bring back waiting results.
        {"IDC_FS_Scan", "x", {"Load frmScan", "frmScan.ParseFSCommand IDC_FS_Scan x", "frmScan returned IDC_FS_Scan"}, {}, {}, "", ""},
        {"IDC_FS_Scan", "", {"frmScan.ParseFSCommand IDC_FS_Scan ", "frmScan returned IDC_FS_Scan"}, {}, {}, "", ""},  // already active: not loaded again
        {"IDC_FS_DeepQuick", "a1", {"frmScan.ParseFSCommand IDC_FS_ScanDeep a1", "frmScan returned IDC_FS_ScanDeep"}, {}, {}, "", ""},
        {"IDC_FS_Settings", "", {"Unload frmScan", "Load frmSettings"}, {}, {}, "", ""},
        {"IDC_FS_SystemShields", "", {}, {}, {}, "", ""},
        {"IDC_FS_ToolsSection", "", {"Unload frmSettings", "Load frmTools"}, {}, {}, "", ""},
        {"IDC_FS_ManageLists", "3", {"Unload frmTools", "Load frmSettings", "frmSettings.ParseFSCommand IDC_FS_ManageLists 3", "frmSettings returned IDC_FS_ManageLists"}, {}, {}, "", ""},
        {"IDC_ManageLists", "4", {"frmSettings.ParseFSCommand IDC_ManageLists 4", "frmSettings returned IDC_ManageLists"}, {}, {}, "", ""},
        {"ID_FS_xpPrivolt", "", {"Unload frmSettings", "Load frmXPPrivolt"}, {"LoadPrivacySettings"}, {}, "", ""},
        {"IDC_FS_Whatever", "w", {"frmXPPrivolt.ParseFSCommand IDC_FS_Whatever w", "frmXPPrivolt returned IDC_FS_Whatever"}, {}, {}, "", ""},
        {"IDC_FS_Start", "", {"Unload frmXPPrivolt"}, {}, {}, "", ""},
        // Renamed only when it is exactly that name; case matters everywhere.
        {"idc_fs_start", "", {}, {}, {}, "Error occured while manipulating a flash command[idc_fs_start]: Current Form:frmMain", ""},
        {"IDC_FS_Unknown", "", {}, {}, {}, "Error occured while manipulating a flash command[IDC_FS_Unknown]: Current Form:frmMain", ""},
        {"", "", {}, {}, {}, "Error occured while manipulating a flash command[]: Current Form:frmMain", ""},
        {"IDC_FS_\x01\n", "", {}, {}, {}, "Error occured while manipulating a flash command[IDC_FS_\\x01\\x0A]: Current Form:frmMain", ""},
        {"IDC_FS_Alerts", "", {}, {"SetSettingsIntoFlash"}, {"SetVariable _root.RefreshAlerts=1"}, "", ""},
        {"IDC_FS_RemoveAllowed", " 1 ", {}, {"Remove 2 allowed1", "SetSettingsIntoFlash"}, {}, "", ""},
        {"IDC_FS_RemoveBlocked", "0", {}, {"Remove 3 blocked0", "SetSettingsIntoFlash"}, {}, "", ""},
        // Not a row of the list: refused, and the movie's lists are still refreshed.
        {"IDC_FS_RemoveAllowed", "7", {}, {"SetSettingsIntoFlash"}, {}, "Error occured while manipulating a flash command[IDC_FS_RemoveAllowed]: Current Form:frmMain", ""},
        {"IDC_FS_RemoveBlocked", "-1", {}, {"SetSettingsIntoFlash"}, {}, "Error occured while manipulating a flash command[IDC_FS_RemoveBlocked]: Current Form:frmMain", ""},
        {"IDC_FS_RemoveAllowed", "undefined", {}, {"SetSettingsIntoFlash"}, {}, "Error occured while manipulating a flash command[IDC_FS_RemoveAllowed]: Current Form:frmMain", ""},
        {"IDC_FS_ClearAll_Allow", "", {}, {"Clear 2", "SetSettingsIntoFlash"}, {}, "", ""},
        {"IDC_FS_ClearAll_Allow", "", {}, {"Clear 2", "SetSettingsIntoFlash"}, {}, "Error occured while manipulating a flash command[IDC_FS_ClearAll_Allow]: Current Form:frmMain", ""},
        {"IDC_FS_ClearAll_Blocked", "", {}, {"Clear 3", "SetSettingsIntoFlash"}, {}, "Error occured while manipulating a flash command[IDC_FS_ClearAll_Blocked]: Current Form:frmMain", ""},
        {"IDC_FS_AllowedItemClick", "undefined", {}, {}, {}, "", ""},
        {"IDC_FS_AboutUS", "", {}, {}, {"SetVariable _root.WindowsVersion=Windows XP (5.1, build 2600), Service Pack 2"}, "", ""},
        {"IDC_FS_Drag", "", {}, {}, {}, "", ""},
        {"IDC_FS_Help", "", {}, {}, {}, "", folder + "\\Help.html|0|" + folder + "|3"},
        {"IDC_FS_LiveUpdate", "", {}, {}, {}, "", ""},  // no updater installed: nothing runs
        {"IDC_FS_Reset", "", {}, {"SaveSettings"}, {}, "", ""},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(std::string("command [") + c.command + "]");
        pages.events.clear();
        settings.calls.clear();
        engine.errors.clear();
        runs.clear();
        window.flash.ClearCalls();
        // A question the command asks is answered Yes.
        popups.presses = {"YES"};
        Main().Flash_FSCommand(c.command, c.arg);
        EXPECT_EQ(pages.events, c.pageEvents);
        EXPECT_EQ(settings.calls, c.settingsCalls);
        EXPECT_EQ(MovieCalls(), c.movieCalls);
        if (c.errorExtra.empty()) {
            EXPECT_TRUE(engine.errors.empty()) << engine.errors.front();
        } else {
            ASSERT_EQ(engine.errors.size(), 1u);
            // The first field of the error line names the handler.
            EXPECT_EQ(engine.errors[0].substr(0, engine.errors[0].find('|')), "Flash_FSCommand event");
            EXPECT_EQ(engine.errors[0].substr(engine.errors[0].rfind('|') + 1), c.errorExtra);
        }
        EXPECT_EQ(runs, c.run.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.run});
        // The figures follow every command.
        EXPECT_EQ(window.flash.GetVariable("_root.NumOfScans_N"), "0");
        EXPECT_EQ(window.flash.GetVariable("_root.LastScan_D"), "Not Yet!.");
    }
    // Only the single IDC_FS_Drag row drags the window.
    EXPECT_EQ(window.drags, 1);
}

// Clear all of the allowed and of the blocked list asks first, Yes and No with No the default: No,
// or a box nobody can answer, keeps the list and refreshes nothing; Yes clears it.
TEST_F(frmMainTest, ClearAllAsksFirstAndOnlyYesClears) {
    const struct {
        const char* command;
        const char* question;
        const char* cleared;
    } cases[] = {
        {"IDC_FS_ClearAll_Allow", "All allowed changes will be taken off the list and asked about again, Continue?", "Clear 2"},
        {"IDC_FS_ClearAll_Blocked", "All blocked changes will be taken off the list and asked about again, Continue?", "Clear 3"},
    };
    // popups.made counts each box that is created, including a box nobody can answer and that is
    // therefore never shown. Each ask adds exactly one.
    int made = popups.made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // NO is pressed while the box can be answered, then the same is tried while it cannot be.
        // In both cases the list must be kept and nothing refreshed.
        for (const bool answerable : {true, false}) {
            popups.shown.clear();
            settings.calls.clear();
            popups.answerable = answerable;
            popups.presses = {"NO"};
            Main().Flash_FSCommand(c.command, "");
            EXPECT_EQ(popups.made, ++made);
            EXPECT_TRUE(settings.calls.empty()) << settings.calls.front();
            // A box nobody can answer is not shown: it answers with its default at once.
            ASSERT_EQ(popups.shown.size(), answerable ? 1u : 0u);
            if (!answerable) continue;
            EXPECT_EQ(popups.shown[0].title, "Sure?.");
            EXPECT_EQ(popups.shown[0].message, c.question);
            EXPECT_EQ(popups.shown[0].left, "Yes");
            EXPECT_EQ(popups.shown[0].right, "No");
        }
        popups.answerable = true;
        // Only YES clears. It calls Clear on that list and then refreshes the movie.
        popups.presses = {"YES"};
        Main().Flash_FSCommand(c.command, "");
        // The YES box also counts toward made, so the count stays right for the next command.
        ++made;
        EXPECT_EQ(settings.calls, (std::vector<std::string>{c.cleared, "SetSettingsIntoFlash"}));
    }
    EXPECT_TRUE(engine.errors.empty());
}

// Update with no updater installed (none ships) tells the user so in one box, and runs nothing.
TEST_F(frmMainTest, UpdateWithoutAnUpdaterTellsSo) {
    // One OK box that says so.
    popups.presses = {"OK"};
    Main().Flash_FSCommand("IDC_FS_LiveUpdate", "");
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].message, "No updater is installed, so Vantrell cannot update itself.");
    EXPECT_EQ(popups.shown[0].title, "Vantrell.");
    // The same buttons frame and modality as the other single-button boxes.
    EXPECT_EQ(popups.shown[0].buttonsFrame, 0);
    EXPECT_TRUE(popups.shown[0].modal);
    EXPECT_TRUE(runs.empty());
}

// Help that nothing can open (no browser) says so in one box, with the help file's place; Help that
// opens shows no box.
TEST_F(frmMainTest, HelpThatNothingOpensSaysWhereTheHelpIs) {
    // runsFail makes the fake launch fail. The launch is recorded either way, so the same run line
    // is expected in both passes.
    const std::string help = std::string(kAppFolder) + "\\Help.html";
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opens" : "nothing opens it");
        popups.shown.clear();
        runs.clear();
        runsFail = !opens;
        popups.presses = {"OK"};
        Main().Flash_FSCommand("IDC_FS_Help", "");
        EXPECT_EQ(runs, std::vector<std::string>{help + "|0|" + kAppFolder + "|3"});
        if (opens) {
            EXPECT_TRUE(popups.shown.empty());
            continue;
        }
        ASSERT_EQ(popups.shown.size(), 1u);
        EXPECT_EQ(popups.shown[0].message,
                  "Vantrell could not open its help: no program to show it was found. The help file is " + help + ".");
        EXPECT_EQ(popups.shown[0].title, "Vantrell.");
        EXPECT_EQ(popups.shown[0].buttonsFrame, 0);
        // A failed launch gives a modal box naming the help file's path and logs no error.
        EXPECT_TRUE(popups.shown[0].modal);
        EXPECT_TRUE(engine.errors.empty());
    }
}

TEST_F(frmMainTest, AFailingStepOfACommandStillLetsTheNextStepAndTheFiguresRun) {
    // failIntoFlash makes SetSettingsIntoFlash fail. The router logs the failure once, still sets
    // RefreshAlerts, and still refreshes the figures, so NumOfScans_N shows 7.
    settings.failIntoFlash = true;
    settings.s.NumberOfScans = 7;
    Main().Flash_FSCommand("IDC_FS_Alerts", "");
    EXPECT_EQ(window.flash.GetVariable("_root.RefreshAlerts"), "1");
    EXPECT_EQ(window.flash.GetVariable("_root.NumOfScans_N"), "7");
    ASSERT_EQ(engine.errors.size(), 1u);
}

TEST_F(frmMainTest, AHugeCommandIsLoggedCutShort) {
    // A command and argument of 100000 characters each must log only one error line, and that line
    // is cut to under 400 characters.
    Main().Flash_FSCommand(std::string(100000, 'A'), std::string(100000, 'B'));
    ASSERT_EQ(engine.errors.size(), 1u);
    EXPECT_LT(engine.errors[0].size(), 400u);
}

TEST_F(frmMainTest, TheDetailsBoxOfAListEntryIsAModalAlertWithOneButton) {
    popups.presses = {"OK"};
    // The argument "0" selects row 0 of the blocked list, so the box describes blocked0.
    Main().Flash_FSCommand("IDC_FS_BlockedItemClick", "0");
    ASSERT_EQ(popups.shown.size(), 1u);
    const auto& shown = popups.shown[0];
    EXPECT_EQ(shown.type, shell::PopupType::Alert);
    EXPECT_TRUE(shown.modal);
    EXPECT_EQ(shown.message, "Details of blocked0");
    EXPECT_EQ(shown.title, "Details");
    EXPECT_EQ(shown.middle, "Ok");
    EXPECT_EQ(shown.buttonsFrame, 0);
    EXPECT_EQ(shown.signFrame, 2);
    // Beside the main window, not in the shields' corner.
    ASSERT_EQ(popups.alive.size(), 1u);
    EXPECT_EQ(popups.alive[0]->centeredOn, 0x4000u);
    EXPECT_FALSE(popups.alive[0]->bottomRight);
    // Firing the Unload timer disposes of the box, which leaves no popup alive.
    EXPECT_TRUE(timers.Fire(ShellTimer::Unload));
    EXPECT_TRUE(popups.alive.empty());
}

// Flash2 is the scan movie, and it passes only IDC_FS_Abort to frmScan. Other commands are dropped
// without an error. Once the program is back home, an Abort finds no scan page, so one error is
// logged naming frmMain.
TEST_F(frmMainTest, TheScanMovieHandsOnlyAbortToThePage) {
    Main().Flash_FSCommand("IDC_FS_Scan", "");
    pages.events.clear();
    Main().Flash2_FSCommand("IDC_FS_Other", "x");
    Main().Flash2_FSCommand("IDC_FS_Abort", "y");
    EXPECT_EQ(pages.events, (std::vector<std::string>{"frmScan.ParseFSCommand IDC_FS_Abort y", "frmScan returned IDC_FS_Abort"}));
    Main().Flash_FSCommand("IDC_FS_Start", "");
    Main().Flash2_FSCommand("IDC_FS_Abort", "");
    ASSERT_EQ(engine.errors.size(), 1u);
    EXPECT_NE(engine.errors[0].find("Current Form:frmMain"), std::string::npos);
}

// The quit dialog: its texts, and what each answer does.
struct QuitCase {
    // The window's visibility before the quit box. It also chooses the middle button: "Minimize"
    // when visible, "Keep" when hidden.
    bool visible;
    const char* press;
    bool ended;
    bool visibleAfter;
};

TEST_F(frmMainTest, TheQuitDialogEndsHidesOrLeavesTheProgram) {
    // Cancel leaves the window as it was, and Minimize hides it. Keep or Cancel on a hidden window
    // leaves it hidden. End comes last because an ended program ignores every later command, as
    // checked at the end.
    const QuitCase cases[] = {
        {true, "Cancel", false, true},  {true, "Minimize", false, false}, {false, "Keep", false, false},
        {false, "Cancel", false, false}, {true, "End", true, true},
    };
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.press);
        window.visible = c.visible;
        popups.presses = {c.press};
        popups.shown.clear();
        settings.calls.clear();
        hooks.clear();
        Main().Flash_FSCommand("IDC_FS_Close", "");
        ASSERT_EQ(popups.shown.size(), 1u);
        const auto& shown = popups.shown[0];
        const std::string middle = c.visible ? "Minimize" : "Keep";
        EXPECT_EQ(shown.message, "Do You Really Want to quit or just " + middle +
                                     " to system tray to protect your system against spyware?");
        EXPECT_EQ(shown.title, "Really Quit?");
        EXPECT_EQ(shown.left + "|" + shown.middle + "|" + shown.right, "End|" + middle + "|Cancel");
        // The quit box uses frame 2 for its three buttons, unlike the single-button boxes.
        EXPECT_EQ(shown.buttonsFrame, 2);
        EXPECT_EQ(Main().Ended(), c.ended);
        EXPECT_EQ(window.visible, c.visibleAfter);
        // End saves first, exits with code 0, removes the hook (false), and releases the loaders
        // and the monitor.
        if (c.ended) {
            EXPECT_EQ(exitCodes, std::vector<int>{0});
            EXPECT_EQ(hooks, std::vector<bool>{false});
            EXPECT_EQ(settings.calls.front(), "SaveSettings");
            EXPECT_NE(std::find(engine.calls.begin(), engine.calls.end(), "ReleaseLoaders"), engine.calls.end());
            EXPECT_NE(std::find(engine.calls.begin(), engine.calls.end(), "ReleaseMonitor"), engine.calls.end());
        } else {
            EXPECT_TRUE(exitCodes.empty());
        }
        timers.Fire(ShellTimer::Unload);
    }
    // Nothing runs once the program has ended.
    settings.calls.clear();
    Main().Flash_FSCommand("IDC_FS_Alerts", "");
    EXPECT_TRUE(settings.calls.empty());
}

TEST_F(frmMainTest, TheEndStopsTheShieldsThatRunAndSavesEvenWhenTheSessionEnds) {
    // Three shields are marked running, and a scan page is opened before the end.
    settings.running.StartUp = true;
    settings.running.Favorites = true;
    settings.running.Memory = true;
    Main().Flash_FSCommand("IDC_FS_Scan", "");
    // The end saves exactly once, unloads frmScan, and leaves exactly the two Stop calls listed in
    // the engine's record. It also leaves every timer off and exits with code 0.
    Main().QueryUnload();
    EXPECT_EQ(settings.calls, (std::vector<std::string>{"SaveSettings"}));
    EXPECT_NE(std::find(pages.events.begin(), pages.events.end(), "Unload frmScan"), pages.events.end());
    std::vector<std::string> stops;
    for (const auto& call : engine.calls)
        if (call.rfind("Stop ", 0) == 0) stops.push_back(call);
    EXPECT_EQ(stops, (std::vector<std::string>{"Stop 0 16385", "Stop 1 16385"}));
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_TRUE(timers.on.empty());
}

TEST_F(frmMainTest, TheTraysExitEndsThroughTheEndTimerWithoutAsking) {
    hooks.clear();
    // The tray's Exit asks nothing. It only arms the End timer, so nothing ends until that timer
    // fires.
    Main().Menu().Click("mnuExit");
    EXPECT_TRUE(popups.shown.empty());
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_TRUE(timers.Fire(ShellTimer::End));
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_EQ(hooks, std::vector<bool>{false});
    EXPECT_EQ(settings.calls.front(), "SaveSettings");
}

TEST_F(frmMainTest, TheTextBoxArmsTheShowAndDeepScanTimersAndRefusesOtherTexts) {
    // "SHOW_IF_IN_TRAY" arms the Show timer, and firing it shows the window. Firing also leaves
    // the timer disabled.
    window.monitor("SHOW_IF_IN_TRAY");
    EXPECT_TRUE(timers.Fire(ShellTimer::Show));
    EXPECT_TRUE(window.visible);
    window.monitor("SCAN_DEEP");
    EXPECT_TRUE(timers.Enabled(ShellTimer::Command));
    // A number is passed to the settings as a shield change.
    window.monitor("12");
    EXPECT_EQ(settings.calls, std::vector<std::string>{"ShieldChanged 12"});
    // A text with a control character, or one of 70000 characters, is refused. Neither reaches the
    // settings, and each adds one line to engine.lines.
    window.monitor("show_if_in_tray\x01");
    window.monitor(std::string(70000, 'x'));
    EXPECT_EQ(settings.calls.size(), 1u);
    EXPECT_EQ(engine.lines.size(), 2u);
    EXPECT_FALSE(timers.Enabled(ShellTimer::Show));
}

TEST_F(frmMainTest, ADeepScanLaunchesInTwoStagesAndAQuickScanWithoutTheStartButtons) {
    // Stage one, the Command timer, moves the movie to its scan frame, hides the start buttons and
    // disarms itself. Stage two, Command2, loads frmScan and sends it ScanDeep.
    window.monitor("SCAN_DEEP");
    EXPECT_TRUE(timers.Fire(ShellTimer::Command));
    EXPECT_EQ(window.flash.TCurrentFrame("_root"), 0);
    EXPECT_EQ(window.flash.TCurrentFrame("_root.largForm"), 75);
    EXPECT_EQ(window.flash.GetVariable("_root.startBtns"), "0");
    EXPECT_EQ(window.flash.GetVariable("_root.startBtnStatus"), "1");
    EXPECT_FALSE(timers.Enabled(ShellTimer::Command));
    EXPECT_TRUE(timers.Fire(ShellTimer::Command2));
    EXPECT_EQ(pages.events, (std::vector<std::string>{"Load frmScan", "frmScan.ParseFSCommand IDC_FS_ScanDeep ",
                                                      "frmScan returned IDC_FS_ScanDeep"}));
    pages.events.clear();
    window.flash.ClearCalls();
    // Quick scan from the tray shows the window. Its first stage never touches _root.startBtns.
    // Its second stage finds frmScan already loaded, so only ScanQuick is sent.
    Main().Menu().Click("mnuQuickScan");
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(timers.Fire(ShellTimer::QuickScan1));
    for (const auto& call : window.flash.Calls()) EXPECT_NE(call.target, "_root.startBtns");
    EXPECT_TRUE(timers.Fire(ShellTimer::QuickScan2));
    EXPECT_EQ(pages.events, (std::vector<std::string>{"frmScan.ParseFSCommand IDC_FS_ScanQuick ",
                                                      "frmScan returned IDC_FS_ScanQuick"}));
}

TEST_F(frmMainTest, WhileAScanRunsAnotherScanIsIgnoredAndThePageStaysUntilItReturns) {
    Main().Flash_FSCommand("IDC_FS_Scan", "");
    // Inside the scan: the second instance, the schedule and a page change arrive.
    pages.during["IDC_FS_ScanDeep"] = [&](const std::string&) {
        window.monitor("SCAN_DEEP");
        EXPECT_FALSE(timers.Enabled(ShellTimer::Command));
        // A schedule set to fire now, so that its timer finds a scan already running.
        settings.s.ScheduleType = 1;
        settings.s.Hour = 10;
        settings.s.Minute = 0;
        timers.SetEnabled(ShellTimer::Schedule, true);
        timers.Fire(ShellTimer::Schedule);
        EXPECT_FALSE(timers.Enabled(ShellTimer::Command));
        Main().Flash_FSCommand("IDC_FS_Settings", "");
        EXPECT_EQ(Main().Pages().ActivePageName(), "frmSettings");
        pages.events.push_back("still inside");
    };
    pages.events.clear();
    Main().Flash_FSCommand("IDC_FS_ScanDeep", "");
    EXPECT_EQ(pages.events, (std::vector<std::string>{"frmScan.ParseFSCommand IDC_FS_ScanDeep ", "Load frmSettings",
                                                      "still inside", "frmScan returned IDC_FS_ScanDeep",
                                                      "Unload frmScan"}));
    // Two lines reach engine.lines during the scan.
    EXPECT_EQ(engine.lines.size(), 2u);
}

}  // namespace
}  // namespace vantrell::test
