// The scan page with the real Engine: options, events into the scan movie, abort, no definitions.
#include "program/scan/frmScan.h"

#include <algorithm>
#include <chrono>

#include "tests/program/scan/ScanPagesFixture.h"

namespace vantrell::test {
namespace {

constexpr const char* kScanningMovie = "_root.contents_mc.start_form_mc.scan_now_mc.ScanningMovie";
constexpr const char* kIconFiles = "_root.contents_mc.start_form_mc.scan_now_mc.spyIconFilesFolders";
constexpr const char* kIconRegistry = "_root.contents_mc.start_form_mc.scan_now_mc.spyIconRegistry";

long Number(const std::string& s) { return s.empty() ? -1 : std::stol(s); }

TEST_F(ScanPagesTest, AQuickScanFollowsTheEngineAndProceedShowsWhatItFound) {
    Install();
    PlantTestThreat();
    Scan("IDC_FS_ScanQuick");
    EXPECT_TRUE(hooked.ScanFrameVisible());
    EXPECT_EQ(ScanVar("_root.AbortScan"), "Proceed");
    EXPECT_EQ(ScanVar("_root.ScanNowTitle"), "Scan Finished");
    EXPECT_EQ(ScanVar("_root.filesPath"), "");
    EXPECT_EQ(hooked.scan.TCurrentFrame(kScanningMovie), 0);
    EXPECT_GT(Number(ScanVar("_root.SRI")), 0);
    EXPECT_GT(Number(ScanVar("_root.SFF")), 0);
    EXPECT_GE(Number(ScanVar("_root.IFF")), 1);
    EXPECT_GE(Number(ScanVar("_root.IRI")), 1);
    EXPECT_EQ(hooked.scan.TCurrentFrame(kIconFiles), 1);
    EXPECT_EQ(hooked.scan.TCurrentFrame(kIconRegistry), 1);
    EXPECT_FALSE(front.bScanning);
    EXPECT_EQ(settings.s.NumberOfScans, 1);
    EXPECT_NE(settings.s.LastSystemScan.find(",20"), std::string::npos) << settings.s.LastSystemScan;
    EXPECT_NE(settings.s.LastSystemScan.find('@'), std::string::npos);
    EXPECT_EQ(settings.s.ScanMode, 0);
    ASSERT_EQ(front.Infected.size(), 1u);
    ASSERT_TRUE(front.vRecordSet);

    form->Flash2_FSCommand("IDC_FS_Abort", "");
    EXPECT_EQ(Active(), "frmResults");
    EXPECT_FALSE(hooked.ScanFrameVisible());
    EXPECT_EQ(hooked.scan.TCurrentFrame(kIconFiles), 0);
    ASSERT_TRUE(Row("Vantrell.TestThreat"));
    EXPECT_EQ(Row("Vantrell.TestThreat")->Action, "3");  // Low: Always Ignore
    EXPECT_TRUE(front.Grid.Visible());
    EXPECT_EQ(MainVar("_root.ThreatName"), "Vantrell.TestThreat");
    EXPECT_EQ(MainVar("_root.ThreatLevel"), "Low");
    EXPECT_EQ(MainVar("_root.ThreatType"), "Spyware");
    EXPECT_EQ(MainVar("_root.ThreatRecommendedAction"), "Always Ignore");
    EXPECT_EQ(settings.s.NumberOfDetectedThreats, 1);
    EXPECT_EQ(form->Pages().LoadedCount(), 1u);  // the scan page is gone
}

// What the results tell first (threats ignored before) is told over the finished scan: the scan
// panel and its title stay up while the box waits, and go once it is answered.
TEST_F(ScanPagesTest, ThreatsIgnoredBeforeAreToldOverTheFinishedScan) {
    Install();
    PlantTestThreat();
    settings.lists[shell::IGNORE_LIST] = {"Vantrell.TestThreat\x0eLow"};
    Scan("IDC_FS_ScanQuick");
    std::vector<std::string> behind;
    popups.whileModal = [&] { behind = {hooked.ScanFrameVisible() ? "panel" : "no panel", ScanVar("_root.ScanNowTitle")}; };
    popups.presses = {"Ok"};
    form->Flash2_FSCommand("IDC_FS_Abort", "");
    popups.whileModal = nullptr;
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].title, "No New Threats Detected");
    EXPECT_EQ(behind, (std::vector<std::string>{"panel", "Scan Finished"}));
    EXPECT_FALSE(hooked.ScanFrameVisible());
    EXPECT_EQ(ScanVar("_root.ScanNowTitle"), "");
    EXPECT_EQ(Active(), "frmMain");
}

TEST_F(ScanPagesTest, ACustomListIsCheckedBeforeAnythingIsResetAndTheFlagsAreStored) {
    Install();
    Scan("IDC_FS_CustomScan ", "true,false,x");
    EXPECT_FALSE(hooked.ScanFrameVisible());
    EXPECT_FALSE(front.bScanning);
    EXPECT_EQ(settings.s.NumberOfScans, 0);
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("refused"), std::string::npos);

    Scan("IDC_FS_CustomScan ", "false,false,x,true,TRUE,y,false");
    EXPECT_EQ(ScanVar("_root.AbortScan"), "Proceed");
    EXPECT_EQ(settings.s.NumberOfScans, 1);
    const ProgramSettingsRecord& stored = settings.s;
    EXPECT_EQ(stored.ScanMode, 2);
    EXPECT_FALSE(stored.IsScanMemoryCustom);
    EXPECT_TRUE(stored.IsScanRegistryCustom);
    EXPECT_FALSE(stored.IsScanCustomRegistryDeep);
    EXPECT_FALSE(stored.IsScanFilesFoldersCustom);
    // The custom scan announced itself and scanned only the registry.
    EXPECT_GT(Number(ScanVar("_root.SRI")), 0);
    EXPECT_EQ(Number(ScanVar("_root.SMP")), 0);
    EXPECT_EQ(Number(ScanVar("_root.SFF")), 0);
}

TEST_F(ScanPagesTest, AQuickScanTakesItsSwitchesFromTheSettingsFrontEnd) {
    Install();
    settings.s.IsScanMemory = false;
    settings.s.IsScanFilesFolders = false;
    settings.s.ScanMode = 1;
    Scan("IDC_FS_ScanQuick");
    EXPECT_EQ(ScanVar("_root.AbortScan"), "Proceed");
    // Only the registry was scanned, and the mode went back through the settings' save.
    EXPECT_GT(Number(ScanVar("_root.SRI")), 0);
    EXPECT_EQ(Number(ScanVar("_root.SMP")), 0);
    EXPECT_EQ(Number(ScanVar("_root.SFF")), 0);
    EXPECT_EQ(settings.s.ScanMode, 0);
    EXPECT_NE(std::find(settings.calls.begin(), settings.calls.end(), "SaveSettings"), settings.calls.end());
}

TEST_F(ScanPagesTest, AbortStopsTheScanAndASecondAbortInsideItEndsNothing) {
    Install();
    PlantTestThreat();
    int aborts = 0;
    std::string activeInside;
    hooked.scan.onSet = [&](const std::string& name, const std::string& value) {
        if (name != "_root.ScanNowTitle" || value != "Scanning Registry" || aborts > 0) return;
        ++aborts;
        form->Flash2_FSCommand("IDC_FS_Abort", "");
        form->Flash2_FSCommand("IDC_FS_Abort", "");
        // No scan starts inside another.
        form->Flash_FSCommand("IDC_FS_ScanDeep", "");
        activeInside = Active();
    };
    Scan("IDC_FS_ScanQuick");
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(activeInside, "frmScan");
    EXPECT_EQ(Active(), "frmScan");
    EXPECT_EQ(ScanVar("_root.ScanNowTitle"), "Scan Aborted");
    EXPECT_EQ(ScanVar("_root.AbortScan"), "Proceed");
    EXPECT_EQ(settings.s.NumberOfScans, 1);
    EXPECT_TRUE(hooked.ScanFrameVisible());
    // The files phase never ran.
    EXPECT_EQ(Number(ScanVar("_root.SFF")), 0);

    form->Flash2_FSCommand("IDC_FS_Abort", "");
    EXPECT_NE(Active(), "frmScan");
}

TEST_F(ScanPagesTest, CommandsThatArriveWhileThePageEndsDoNotEndItTwiceOrStartAScan) {
    Install();
    PlantTestThreat();
    Scan("IDC_FS_ScanQuick");
    bool once = false;
    hooked.scan.onSet = [&](const std::string& name, const std::string& value) {
        if (name != "_root.ScanNowTitle" || !value.empty() || once) return;
        once = true;
        form->Flash2_FSCommand("IDC_FS_Abort", "");
        form->Flash_FSCommand("IDC_FS_ScanQuick", "");
    };
    form->Flash2_FSCommand("IDC_FS_Abort", "");
    EXPECT_TRUE(once);
    EXPECT_EQ(Active(), "frmResults");
    EXPECT_EQ(settings.s.NumberOfDetectedThreats, 1);
    EXPECT_EQ(settings.s.NumberOfScans, 1);
}

TEST_F(ScanPagesTest, WithoutDefinitionsThePageShowsProceedAndAMessageAndGoesHome) {
    Install();
    std::filesystem::remove(m.Host(std::string(kAppFolder) + "\\Def1.vd1"));
    LoadDefinitions();
    m.WriteFile(std::string(kAppFolder) + "\\Infected.vtl", "x");
    Scan("IDC_FS_ScanDeep");
    EXPECT_FALSE(front.bScanning);
    EXPECT_FALSE(front.vRecordSet);
    EXPECT_EQ(ScanVar("_root.AbortScan"), "Proceed");
    EXPECT_EQ(ScanVar("_root.ScanNowTitle"), "Scan Aborted, Data Base is not found");
    form->Flash2_FSCommand("IDC_FS_Abort", "");
    EXPECT_EQ(Active(), "frmMain");
    EXPECT_GE(hooked.flash.TCurrentFrame("_root.largForm"), 40);  // sent to 40 and played
    EXPECT_FALSE(std::filesystem::exists(m.Host(std::string(kAppFolder) + "\\Infected.vtl")));
}

TEST_F(ScanPagesTest, WithoutAnEngineTheUserIsToldAndNothingIsReset) {
    // Nothing installed: the engine's class is not registered.
    Scan("IDC_FS_ScanQuick");
    EXPECT_FALSE(front.bScanning);
    EXPECT_FALSE(hooked.ScanFrameVisible());
    EXPECT_EQ(settings.s.NumberOfScans, 0);
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].title, "Scan Error");
    EXPECT_EQ(popups.shown[0].message, "The scan engine could not be started. Please re-install the program.");
    form->Flash2_FSCommand("IDC_FS_Abort", "");
    EXPECT_EQ(Active(), "frmMain");
}

TEST_F(ScanPagesTest, AnEngineThatFailsIsReportedAndThePageNeverStaysScanning) {
    InstallFakeEngine("fail");
    const struct {
        const char* mode;
        const char* title;
        bool reported;
    } cases[] = {
        {"fail", "Scan Error", true},           // the first option it is given fails
        {"failscan", "Scan Error", true},       // the scan starts, then fails without finishing
        {"noend", "Scan Finished", false},      // the scan returns without saying it finished
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        UseFakeEngine(c.mode);
        engine.errors.clear();
        popups.shown.clear();
        // While the failure is shown, no other scan starts and the page does not end.
        std::string activeWhileShown;
        popups.whileModal = [&] {
            form->Flash_FSCommand("IDC_FS_ScanDeep", "");
            form->Flash2_FSCommand("IDC_FS_Abort", "");
            activeWhileShown = Active();
        };
        Scan("IDC_FS_ScanQuick");
        popups.whileModal = nullptr;
        EXPECT_FALSE(front.bScanning);
        EXPECT_FALSE(form->Pages().ScanRunning());
        EXPECT_EQ(ScanVar("_root.AbortScan"), "Proceed");
        EXPECT_EQ(ScanVar("_root.ScanNowTitle"), c.title);
        EXPECT_EQ(ScanVar("_root.filesPath"), "");
        EXPECT_EQ(hooked.scan.TCurrentFrame(kScanningMovie), 0);
        if (c.reported) {
            // Through the program's error log (the failing engine refuses the stop as well), and to
            // the user.
            ASSERT_FALSE(engine.errors.empty());
            for (const std::string& e : engine.errors) EXPECT_EQ(e.rfind("ParseFSCommand|", 0), 0u) << e;
            ASSERT_EQ(popups.shown.size(), 1u);
            EXPECT_EQ(popups.shown[0].title, "Scan Error");
            EXPECT_FALSE(popups.shown[0].message.empty());
            EXPECT_EQ(activeWhileShown, "frmScan");
        } else {
            EXPECT_TRUE(engine.errors.empty());
        }
        // Proceed leaves the page; nothing was found.
        form->Flash2_FSCommand("IDC_FS_Abort", "");
        EXPECT_EQ(Active(), "frmMain");
        EXPECT_FALSE(hooked.ScanFrameVisible());
    }
    EXPECT_EQ(settings.s.NumberOfScans, 3) << "no scan started while a failure was shown";
}

TEST_F(ScanPagesTest, TheCountersReachTheMovieAtLeastTenTimesASecondButNotOncePerItem) {
    // An engine that names a new file every fraction of a millisecond for one and a half seconds.
    InstallFakeEngine("slow:1500");
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> updates;
    hooked.scan.onSet = [&](const std::string& name, const std::string& value) {
        if (name == "_root.SFF" && value != "0") updates.push_back(Clock::now());
    };
    Scan("IDC_FS_ScanQuick");
    EXPECT_EQ(ScanVar("_root.ScanNowTitle"), "Scan Finished");
    const long files = Number(ScanVar("_root.SFF"));
    ASSERT_GE(updates.size(), 2u);
    const double window = std::chrono::duration<double>(updates.back() - updates.front()).count();
    ASSERT_GE(window, 1.0) << "the scan ran long enough to count";
    EXPECT_GE(static_cast<double>(updates.size() - 1) / window, 10.0) << updates.size() << " in " << window << " s";
    EXPECT_LT(static_cast<long>(updates.size()) * 3, files) << "one update per file reached the movie";
}

TEST_F(ScanPagesTest, MovieCommandsWithAnyArgumentLeaveThePageUsable) {
    Install();
    form->Flash_FSCommand("IDC_FS_Scan", "");
    for (const std::string& arg : {std::string(""), std::string(5000, ','), std::string("\x01\x02"), std::string("../..")}) {
        form->Flash_FSCommand("IDC_FS_CustomScan ", arg);
        form->Flash_FSCommand("IDC_FS_CustomScan", arg);
        form->Flash_FSCommand("idc_fs_scanquick", arg);
    }
    EXPECT_EQ(settings.s.NumberOfScans, 0);
    EXPECT_EQ(Active(), "frmScan");
    form->Flash_FSCommand("IDC_FS_ScanQuick", "ignored");
    EXPECT_EQ(ScanVar("_root.AbortScan"), "Proceed");
}

// The tray's "Quick Scan Now" while the settings show: the movie leaves the settings frame for the
// scan, the panel holds the navigation (the tray's page items included) until Proceed, the results
// page shows whole, and the grid leaves with its page.
TEST_F(ScanPagesTest, AScanStartedOverTheSettingsEndsOnTheWholeResultsPageAndItsGridLeavesWithIt) {
    Install();
    PlantTestThreat();
    hooked.flash.TGotoFrame("_root", 1);
    form->ShowPage("frmSettings");
    form->Menu().Click("mnuQuickScan");
    form->Tick(shell::ShellTimer::QuickScan1);
    form->Tick(shell::ShellTimer::QuickScan2);
    ASSERT_EQ(ScanVar("_root.AbortScan"), "Proceed");
    EXPECT_EQ(hooked.flash.TCurrentFrame("_root"), 0);
    EXPECT_EQ(hooked.flash.TCurrentFrame("_root.largForm"), 75);
    EXPECT_EQ(MainVar("_root.ScanPanel"), "1");

    for (const char* item : {"mnuSettings", "mnuAlerts"}) {
        form->Menu().Click(item);
        EXPECT_EQ(hooked.flash.TCurrentFrame("_root"), 0) << item;
        EXPECT_EQ(hooked.flash.TCurrentFrame("_root.largForm"), 75) << item;
    }

    form->Flash2_FSCommand("IDC_FS_Abort", "");
    ASSERT_EQ(Active(), "frmResults");
    EXPECT_EQ(MainVar("_root.ScanPanel"), "0");
    EXPECT_EQ(hooked.flash.TCurrentFrame("_root"), 0);
    EXPECT_EQ(hooked.flash.TCurrentFrame("_root.contents_mc.start_form_mc"), 80);
    EXPECT_TRUE(front.Grid.Visible());

    // Back to the settings, then the tray's "Alerts": the alerts page, not the settings nor the
    // results page's frame. The grid leaves with its page; the findings wait.
    form->Flash_FSCommand("IDC_FS_Settings", "");
    EXPECT_FALSE(front.Grid.Visible());
    EXPECT_TRUE(front.Grid.Bound());
    hooked.flash.TGotoFrame("_root", 1);
    form->Menu().Click("mnuAlerts");
    EXPECT_EQ(hooked.flash.TCurrentFrame("_root"), 0);
    EXPECT_EQ(hooked.flash.TCurrentFrame("_root.contents_mc.start_form_mc"), 0);
    EXPECT_EQ(hooked.flash.TCurrentFrame("_root.largForm"), 94);

    // The scan page brings them back; once the results page is closed it shows itself.
    form->Flash_FSCommand("IDC_FS_Scan", "");
    ASSERT_EQ(Active(), "frmResults");
    EXPECT_TRUE(front.Grid.Visible());
    EXPECT_EQ(hooked.flash.TCurrentFrame("_root.contents_mc.start_form_mc"), 80);
    form->Flash_FSCommand("IDC_FS_CloseResults", "");
    form->Flash_FSCommand("IDC_FS_Scan", "");
    EXPECT_EQ(Active(), "frmScan");
    EXPECT_FALSE(front.Grid.Visible());
    EXPECT_FALSE(front.Grid.Bound());
}

}  // namespace
}  // namespace vantrell::test
