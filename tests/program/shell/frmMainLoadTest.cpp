// The start-up sequence of the main window: first start, "/STARTUP", "SCAN_DEEP", a second
// instance with and without it, a stale "txtHwnd", and the memory and definitions offers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "os/registry/Registry.h"
#include "os/windows/Windows.h"
#include "program/modules/CRegister.h"
#include "program/shell/SingleInstance.h"
#include "tests/program/shell/ShellFixture.h"

namespace vantrell::test {
namespace {

using shell::ShellTimer;

// Adds nothing to ShellTest, so each test here sets its own fakes first and then drives the
// start-up itself, through StartUp or Form_Load.
class frmMainLoadTest : public ShellTest {};

// PM and IsUpdateAtTime are set so that their movie variables can be checked. A true flag reaches
// the movie as "1", while a false one (UAPS) leaves its variable empty.
TEST_F(frmMainLoadTest, AFirstStartMakesTheEngineLoadsTheSettingsFillsTheMovieAndShowsTheWindow) {
    settings.s.PM = true;
    settings.s.IsUpdateAtTime = true;
    StartUp();
    // The engine must be driven in this order: make its objects, point its error log at the
    // program folder, load the definitions from that folder, and only then check memory.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"CreateObjects", "ErrLogPath " + std::string(kAppFolder) + "\\ErrorLog.txt",
                                                      "LoadDefinitions " + std::string(kAppFolder) + "\\", "CheckMemory"}));
    EXPECT_EQ(settings.calls, (std::vector<std::string>{"LoadSettings True", "LoadPrivacySettings", "LoadLanguages"}));
    EXPECT_EQ(window.flash.GetVariable("_root.CurrentPm"), "1");
    EXPECT_EQ(window.flash.GetVariable("_root.TTLU"), "1");
    EXPECT_EQ(window.flash.GetVariable("_root.CurrentAm"), "1");
    EXPECT_EQ(window.flash.GetVariable("_root.UAPS"), "");  // false leaves the variable alone
    EXPECT_EQ(window.flash.GetVariable("_root.Version"), "1.0.0.0");
    EXPECT_EQ(window.flash.GetVariable("_root.TFrameNoo"), "true");
    EXPECT_EQ(window.flash.GetVariable("_root.DefFile_N"), "March 05,2006");
    // After the start, the home page is active, the schedule timer is armed, one hook is installed
    // (true), and the window is visible in the tray with no splash, popup or logged error.
    EXPECT_EQ(Main().Pages().ActivePageName(), "frmMain");
    EXPECT_TRUE(timers.Enabled(ShellTimer::Schedule));
    EXPECT_EQ(hooks, std::vector<bool>{true});
    EXPECT_TRUE(tray.inTray);
    EXPECT_EQ(tray.tip, "Vantrell");
    EXPECT_TRUE(window.visible);
    EXPECT_FALSE(window.splash);
    EXPECT_TRUE(popups.shown.empty());
    EXPECT_TRUE(engine.errors.empty());
}

// settings.onLoad runs inside LoadSettings, so the QueryUnload happens mid-start.
TEST_F(frmMainLoadTest, AQuitWhileTheSettingsLoadEndsTheStartUpThere) {
    // A watcher's report served while the shields start can bring a quit.
    settings.onLoad = [this] { Main().QueryUnload(); };
    StartUp();
    // The start-up must stop where the quit came: no memory check, no privacy settings or
    // languages, no movie variables, no hook and no tray icon.
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "CheckMemory"), 0);
    // "SaveSettings" is the end path's save, which comes right after the interrupted load.
    EXPECT_EQ(settings.calls, (std::vector<std::string>{"LoadSettings True", "SaveSettings"}));
    EXPECT_EQ(window.flash.GetVariable("_root.Version"), "");
    EXPECT_TRUE(hooks.empty());
    EXPECT_FALSE(tray.inTray);
    EXPECT_FALSE(window.visible);
}

// The command line and the memory check's answer: whether the offer comes, and how the window ends.
struct MemoryCase {
    const char* cmd;
    bool threat;
    bool failCheck;
    const char* press;   // "" when no offer is expected
    // True when the Command timer is left enabled after the start.
    bool commandArmed;   // a deep scan comes
    bool visibleAtEnd;
};

TEST_F(frmMainLoadTest, TheMemoryOfferFollowsTheCommandLineAndAFailedCheckOffersNothing) {
    // A threat with no "SCAN_DEEP" brings the offer, and only Yes arms the Command timer.
    // "SCAN_DEEP" arms it without asking. No threat, or a failed check, asks nothing. "/STARTUP"
    // with Yes ends hidden even though the window was shown for the offer.
    const MemoryCase cases[] = {
        {"", true, false, "Yes", true, true},
        {"", true, false, "No", false, true},
        {"/STARTUP", true, false, "Yes", true, false},
        {"/startup", true, false, "No", false, true},
        {"SCAN_DEEP", true, false, "", true, true},
        {"/STARTUP", false, false, "", false, false},
        {"", false, true, "", false, true},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(std::string(c.cmd) + (c.threat ? " threat" : "") + (c.failCheck ? " failing" : ""));
        // The rows share one fixture, so the previous frmMain is dropped and each record is
        // cleared; otherwise a row would see the timers, popups and errors of the one before it.
        main.reset();
        timers.on.clear();
        popups.shown.clear();
        engine.errors.clear();
        engine.threatInMemory = c.threat;
        engine.failCheckMemory = c.failCheck;
        // Only rows that expect the offer queue a press.
        if (*c.press) popups.presses = {c.press};
        StartUp(c.cmd);
        if (*c.press) {
            ASSERT_EQ(popups.shown.size(), 1u);
            EXPECT_EQ(popups.shown[0].message,
                      "There is spyware or more running in your Memory. You should perform a deep scan, Scan Now?");
            EXPECT_EQ(popups.shown[0].title, "Vantrell  Spyware Detected.");
            EXPECT_EQ(popups.shown[0].left + "|" + popups.shown[0].right, "Yes|No");
            // The first show call recorded for the window is a show, so the offer never comes
            // while the window is hidden.
            EXPECT_EQ(window.shows.size() >= 1 && window.shows.front(), true);
        } else {
            EXPECT_TRUE(popups.shown.empty());
        }
        EXPECT_EQ(timers.Enabled(ShellTimer::Command), c.commandArmed);
        EXPECT_EQ(window.visible, c.visibleAtEnd);
        EXPECT_EQ(engine.errors.size(), c.failCheck ? 1u : 0u);
        if (c.failCheck) {
            // A failed check logs one error whose line starts with the method name.
            EXPECT_EQ(engine.errors[0].substr(0, 16), "IsThreatInMemory");
        }
        // The Unload timer is fired before the next row starts from the same fakes.
        timers.Fire(ShellTimer::Unload);
    }
}

// What backups killed mid-way left in the quarantine's entries and the tools' backups goes at the
// start; a temporary of a backup still running stays.
TEST_F(frmMainLoadTest, TheStartClearsTemporariesOfKilledBackupsButNotOfRunningOnes) {
    // A child that exits at once and is reaped, so its pid names no running process.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    // A child that waits in pause() until it is killed, so its pid stays alive for the whole
    // start-up.
    const pid_t live = fork();
    if (live == 0) {
        pause();
        _exit(0);
    }
    const std::string app = kAppFolder;
    // The names follow ".<entry>.bk-.tmp-<pid>-<n>", optionally with a suffix as in the second
    // name. They sit under Quarantine and Tools, and all three carry the dead pid.
    const std::string stale[] = {app + "\\Quarantine\\One\\.One.bk-.tmp-" + std::to_string(gone) + "-0",
                                 app + "\\Quarantine\\Two\\.Two.bk-.tmp-" + std::to_string(gone) + "-1.Ab12Cd",
                                 app + "\\Tools\\LSP\\.LSP.bk-.tmp-" + std::to_string(gone) + "-2"};
    const std::string running = app + "\\Quarantine\\Three\\.Three.bk-.tmp-" + std::to_string(live) + "-0";
    for (const std::string& file : stale) m.WriteFile(file, "half");
    m.WriteFile(running, "half");
    // A real quarantine archive beside a stale temporary, which the start must leave untouched.
    m.WriteFile(app + "\\Quarantine\\One\\One", "the archive");
    StartUp();
    for (const std::string& file : stale) EXPECT_FALSE(std::filesystem::exists(m.Host(file))) << file;
    EXPECT_TRUE(std::filesystem::exists(m.Host(running)));
    EXPECT_EQ(m.ReadFile(app + "\\Quarantine\\One\\One"), "the archive");
    // The live child is killed and reaped so that the test leaves no process behind.
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
}

// With IsStartMinimized set, the program starts in the tray but keeps the window hidden.
TEST_F(frmMainLoadTest, StartMinimizedKeepsTheWindowInTheTray) {
    settings.s.IsStartMinimized = true;
    StartUp();
    EXPECT_FALSE(window.visible);
    EXPECT_TRUE(tray.inTray);
}

// Runs three starts through Form_Load directly. Each returns true as a first instance, and the
// popups follow the order of the presses.
TEST_F(frmMainLoadTest, MissingOrOldDefinitionsAreToldAndTheUpdaterStartsOnlyWhenInstalled) {
    std::filesystem::remove(m.Host(std::string(kAppFolder) + "\\Def1.vd1"));
    // Fourteen days counts as old. The third pass uses thirteen days and asks nothing.
    WriteDbDate(Time(2006, 2, 19));  // 14 days before "now"
    // OK answers the missing-file alert, Yes accepts the update, and OK answers the no-updater
    // box.
    popups.presses = {"OK", "Yes", "OK"};
    ASSERT_TRUE(Main().Form_Load(""));
    ASSERT_EQ(popups.shown.size(), 3u);
    EXPECT_EQ(popups.shown[0].message, "The definition file is missing, Please re-install the program");
    EXPECT_EQ(popups.shown[0].title, "Vantrell.");
    EXPECT_EQ(popups.shown[1].message, "Your definitions file is older than two weeks, Do you want to update it?");
    EXPECT_EQ(popups.shown[1].title, "Old Database.");
    // Yes with no updater installed: the user is told there is none.
    EXPECT_EQ(popups.shown[2].message, "No updater is installed, so Vantrell cannot update itself.");
    EXPECT_TRUE(runs.empty());
    // One line reaches engine.lines during this pass.
    EXPECT_EQ(engine.lines.size(), 1u);

    // With update.exe present, Yes starts it. It is recorded as "program|0|folder|1".
    m.WriteFile(std::string(kAppFolder) + "\\update.exe", "MZ");
    main.reset();
    popups.shown.clear();
    popups.presses = {"OK", "Yes"};
    // A missing db.ini leaves no date to read, and that counts as old, so the update question
    // comes again.
    std::filesystem::remove(m.Host(std::string(kAppFolder) + "\\db.ini"));  // unreadable: old
    ASSERT_TRUE(Main().Form_Load(""));
    ASSERT_EQ(popups.shown.size(), 2u);
    EXPECT_EQ(runs, std::vector<std::string>{std::string(kAppFolder) + "\\update.exe|0|" + kAppFolder + "|1"});

    // Thirteen days are not old.
    main.reset();
    popups.shown.clear();
    m.WriteFile(std::string(kAppFolder) + "\\Def1.vd1", "x");
    WriteDbDate(Time(2006, 2, 20));
    ASSERT_TRUE(Main().Form_Load(""));
    EXPECT_TRUE(popups.shown.empty());
}

// Even when failCreate makes the engine fail to create its objects, the start still loads the
// settings first and ends visible on the home page.
TEST_F(frmMainLoadTest, WhenTheEngineCannotBeMadeTheProgramStillComesUpAtHome) {
    engine.failCreate = true;
    StartUp();
    EXPECT_EQ(Main().Pages().ActivePageName(), "frmMain");
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(settings.calls.front(), "LoadSettings True");
}

// The running instance's text box: an edit window of this thread, as another process sees it.
class InstanceTest : public ShellTest {
protected:
    // Creates an edit window that stands in for the running instance's text box. Its change
    // handler records each non-empty text it receives.
    void SetUp() override {
        ShellTest::SetUp();
        box = win::CreateWindowEx(0, "edit", "", 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        ASSERT_NE(box, 0u);
        win::SetEditChangeHandler(box, [this](win::HWND h) {
            const std::string text = win::WindowText(h);
            if (!text.empty()) received.push_back(text);
        });
    }
    void TearDown() override {
        win::DestroyWindow(box);
        ShellTest::TearDown();
    }
    win::HWND box = 0;
    std::vector<std::string> received;
};

// The first SingleInstance holds the lock and publishes the box. The second cannot acquire the
// lock, so Form_Load returns false and passes its command line to the box. It then exits with code
// 0 without touching the engine or the settings.
TEST_F(InstanceTest, ASecondStartHandsItsCommandToTheRunningInstanceAndEnds) {
    shell::SingleInstance running;
    ASSERT_TRUE(running.Acquire());
    shell::SingleInstance::Publish(box);
    shell::SingleInstance second;
    shell::ShellParts parts = Parts();
    parts.instance = &second;

    main = std::make_unique<shell::frmMain>(parts, host);
    EXPECT_FALSE(main->Form_Load("SCAN_DEEP"));
    EXPECT_EQ(received, std::vector<std::string>{"SCAN_DEEP"});
    EXPECT_TRUE(popups.shown.empty());
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(settings.calls.empty());

    // With an empty command line, the second start sends "SHOW_IF_IN_TRAY" instead and shows one
    // OK box.
    main = std::make_unique<shell::frmMain>(parts, host);
    popups.presses = {"OK"};
    EXPECT_FALSE(main->Form_Load(""));
    EXPECT_EQ(received, (std::vector<std::string>{"SCAN_DEEP", "SHOW_IF_IN_TRAY"}));
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].message, "Another instance is already running and has been activated.");
    EXPECT_EQ(popups.shown[0].title, "Vantrell");
    EXPECT_EQ(popups.shown[0].signFrame, 2);
    EXPECT_TRUE(engine.calls.empty());
}

// txtHwnd still names a destroyed window, and no lock is held. The new instance acquires the lock,
// so Form_Load returns true and republishes its own text box. The "SCAN_DEEP" on its command line
// still arms the Command timer.
TEST_F(InstanceTest, AStaleTxtHwndOfADeadInstanceIsReplacedByTheNewFirstInstance) {
    // An instance that died left its handle; no lock is held any more.
    shell::SingleInstance::Publish(box);
    win::DestroyWindow(box);
    box = 0;
    shell::SingleInstance first;
    shell::ShellParts parts = Parts();
    parts.instance = &first;
    main = std::make_unique<shell::frmMain>(parts, host);
    // A current definitions date keeps the old-database question out of this start.
    WriteDbDate(now);
    EXPECT_TRUE(main->Form_Load("SCAN_DEEP"));
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(shell::SingleInstance::ReadTxtHwnd(), window.txtMonitor());
    EXPECT_TRUE(timers.Enabled(ShellTimer::Command));
}

TEST_F(InstanceTest, NothingIsSentWithoutAUsableTxtHwnd) {
    // Each value is one kind of unusable handle: empty, not a number, negative, too large, or
    // zero. For each, ReadTxtHwnd yields 0 and SendToRunning returns false, so the box never
    // receives anything.
    for (const char* value : {"", "abc", "-5", "99999999999", "0"}) {
        SCOPED_TRACE(value);
        CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Settings", "txtHwnd", value);
        EXPECT_EQ(shell::SingleInstance::ReadTxtHwnd(), 0u);
        EXPECT_FALSE(shell::SingleInstance::SendToRunning("SCAN_DEEP", 50));
    }
    EXPECT_TRUE(received.empty());
}

// Only the test's own pid passes IsSameProgram; pid 1 and a negative pid fail.
TEST_F(InstanceTest, OnlyThisProgramCountsAsAPeerOfTheChannel) {
    EXPECT_TRUE(shell::IsSameProgram(static_cast<long>(getpid())));
    EXPECT_FALSE(shell::IsSameProgram(1));
    EXPECT_FALSE(shell::IsSameProgram(-7));
}

}  // namespace
}  // namespace vantrell::test
