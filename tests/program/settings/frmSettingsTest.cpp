/*
 * Drives the settings page through ParseFSCommand, its entry point for movie commands. The page
 * runs against the fixture's model, a FakePageHost and a RestoreRecorder. The host records the
 * boxes, titles, folder prompts, shown questions and started programs, and it supplies scripted
 * answers and folder choices. Each test checks the boxes shown, the errors reported under a
 * procedure name, what Stored finds in the registry and what the movie received. PageTest loads
 * the settings before it builds the page, then clears errors and runs so that only the command
 * under test counts.
 */
#include "program/settings/frmSettings.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "program/settings/modLists.h"
#include "tests/program/settings/SettingsFixture.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/FakePageHost.h"

namespace vantrell::test {
namespace {

using namespace settings;
using R = ProgramSettingsRecord;

const std::string kApp = kAppFolder;

class PageTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Model() creates the model on first use; the settings must be loaded before the page is
        // built on it.
        Model().LoadSettings(true);
        page = std::make_unique<frmSettings>(Model(), host, restores);
        errors.clear();
        runs.clear();
    }
    void TearDown() override {
        // The page is destroyed before the base TearDown resets the model the page was built on.
        page.reset();
        SettingsTest::TearDown();
    }
    bool Exists(const std::string& path) { return std::filesystem::exists(m.Host(path)); }

    FakePageHost host;
    RestoreRecorder restores;
    std::unique_ptr<frmSettings> page;
    // These references alias the host's own records, so clearing one here clears it in the host.
    std::vector<std::string>& boxes = host.messages;
    std::vector<std::string>& titles = host.titles;
    std::vector<std::string>& picks = host.picks;
    std::deque<std::string>& answers = host.folders;
    // What the page started.
    std::vector<std::string>& runs = host.runs;
};

// One page and one model serve every case in order, so a check can rely on earlier cases. For
// example, the live-update hour 40000 is rejected and the 8 from "7.5" stays. A general save with
// four values instead of five still sets those four fields in memory, reports one failure and
// saves nothing. An empty or unknown schedule type stores 0, and the day text " wednsday " is
// stored as "Wednesday". The lowercase update command shows no box and saves.
TEST_F(PageTest, EveryCommandChangesItsSettingsShowsItsBoxAndSaves) {
    const std::string speed = "This option will speed up the program BUT may somtimes hang up the program itself or other programs for a while.";
    const std::string slow = "This option Will tremendously increase the scanning time.";
    const std::string shields = "Saved, Some shields may not work until restarting the program.";
    const std::string forgetIgnored = "All threats will be taken off the ignore list and reported again by the next scan, Continue?";
    const struct {
        std::string command;
        std::string arg;
        std::vector<std::string> boxes;
        size_t failures;
        bool saved;
        std::function<bool(const R&)> check;
    } cases[] = {
        {"IDC_FS_HighPriority", "x", {speed}, 0, false, [](const R&) { return true; }},
        {"IDC_FS_AdvancedScanSelected", "", {slow}, 0, true, [](const R& s) { return s.IsAdvancedScan; }},
        {"IDC_FS_VantrellOptions", "true,false,1,0,TRUE,undefined,false,true", {"Saved."}, 0, true,
         [](const R& s) {
             return s.IsSuspendMemoryProcess && !s.IsScanAllUsers && s.IsScanMemory && !s.IsScanCookies &&
                    s.IsScanRegistry && !s.IsScanFilesFolders && !s.IsAdvancedScan && s.IsSkipRestoreFolder;
         }},
        {"IDC_FS_SaveGeneralOptions ", "true,undefined,TRUE,0,1", {"Saved."}, 0, true,
         [](const R& s) {
             return s.IsProcessPeriorityHigh && !s.IsSaveLogs && s.IsAddToStartup && !s.IsStartMinimized && s.ShredMalware;
         }},
        {"IDC_FS_SaveGeneralOptions ", "false,true,false,true", {}, 1, false,
         [](const R& s) { return !s.IsProcessPeriorityHigh && s.IsSaveLogs && !s.IsAddToStartup && s.IsStartMinimized; }},
        {"IDC_FS_SaveGeneralOptions", "true,true,true,true,true", {}, 0, true,
         [](const R& s) { return !s.IsProcessPeriorityHigh && s.ShredMalware; }},
        {"IDC_FS_SaveSystemShields ", "true,false,false,yes,false,false,false,false,false,false", {}, 1, false,
         [](const R& s) { return s.IsStartUpShieldEnabled && !s.IsMemoryShieldEnabled && !s.IsHostsShieldEnabled && s.IsLSPShieldEnabled; }},
        {"IDC_FS_SaveSystemShields ", "true,true,false,true,true,true,true,true,true,false", {shields}, 0, true,
         [](const R& s) { return !s.IsHostsShieldEnabled && s.IsIEToolbarsShieldEnabled && !s.IsBHOShieldEnabled; }},
        {"IDC_FS_SaveLiveUpdate", "false,true,true,7.5,30,false,true", {"Saved."}, 0, true,
         [](const R& s) {
             return !s.IsUpdateManual && s.IsUpdateUpdateAtStartUp && s.IsUpdateAtTime && s.UpdateTimeHour == 8 &&
                    s.UpdateTimeMinutes == 30 && !s.IsUpdateAM && s.IsUpdatePM;
         }},
        {"IDC_FS_SaveLiveUpdate", "true,false,false,40000,0,true,false", {}, 1, false,
         [](const R& s) { return s.IsUpdateManual && s.UpdateTimeHour == 8; }},
        {"IDC_FS_SaveScheduleOptions", "Weekly, wednsday ,15,10,30,true,false", {"Saved."}, 0, true,
         [](const R& s) {
             return s.ScheduleType == 3 && s.DayName == "Wednesday" && s.Day == 15 && s.Hour == 10 && s.Minute == 30 &&
                    s.Am && !s.PM;
         }},
        {"IDC_FS_SaveScheduleOptions", "Yearly,Monday,1,1,1,false,true", {"Saved."}, 0, true,
         [](const R& s) { return s.ScheduleType == 0 && s.PM; }},
        {"IDC_FS_SaveScheduleOptions", ",Monday,1,1,1,false,true", {"Saved."}, 0, true,
         [](const R& s) { return s.ScheduleType == 0; }},
        {"IDC_FS_SaveScheduleOptions", "daily,Monday", {}, 1, false, [](const R& s) { return s.ScheduleType == 0; }},
        {"IDC_FS_UpdateNow", "", {"No updater is installed, so Vantrell cannot update itself."}, 0, false,
         [](const R&) { return true; }},
        {"IDC_ManageLists", "", {}, 0, false, [](const R&) { return true; }},
        {"IDC_FS_Quarantined", "", {}, 0, false, [](const R&) { return true; }},
        {"IDC_FS_IgnoreList", "", {}, 0, false, [](const R&) { return true; }},
        {"IDC_FS_ManageLists", "", {}, 0, true, [](const R&) { return true; }},
        // Asked and answered Yes: without the list's file the removal fails.
        {"IDC_FS_RemoveAll_Ignore", "", {forgetIgnored}, 1, false, [](const R&) { return true; }},
        {"idc_fs_updatenow", "", {}, 0, true, [](const R&) { return true; }},
    };
    // The marker rises on every case, so a value stored by an earlier case can never match a later
    // one.
    long marker = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.command + "] [" + c.arg + "]");
        boxes.clear();
        errors.clear();
        // A question is answered Yes; an "Ok" box does not look at its answer.
        host.answers.assign(c.boxes.size(), 6);
        // A counter changed in memory only: stored afterwards only by a save.
        Model().Settings().NumberOfScans = ++marker;
        page->ParseFSCommand(c.command, c.arg);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(ErrorsOf("ParseFSCommand"), c.failures) << testing::PrintToString(errors);
        // The registry equals this case's marker only when the command itself saved the record.
        EXPECT_EQ(Stored("\\Status", "Number Of Scans") == std::to_string(marker), c.saved);
        EXPECT_TRUE(c.check(Model().Settings()));
    }
    // No updater exists in this test, so no command started anything.
    EXPECT_TRUE(runs.empty());
    // Titles are never cleared, so they run across cases: the two warnings are titled "Vantrell",
    // while the "Saved." box from the options save is titled "Vantrell.".
    EXPECT_EQ(titles[0], "Vantrell");
    EXPECT_EQ(titles[1], "Vantrell");
    EXPECT_EQ(titles[2], "Vantrell.");
}

TEST_F(PageTest, UpdateNowStartsAnInstalledUpdater) {
    std::ofstream(m.Host(kApp + "\\update.exe")) << "updater";
    page->ParseFSCommand("IDC_FS_UpdateNow", "");
    // A run is recorded as file|arguments|folder|show; an installed updater is started without any
    // box.
    EXPECT_EQ(runs, std::vector<std::string>{kApp + "\\update.exe|0|c:\\|1"});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PageTest, ApplyingASavedShieldSwitchStopsTheShield) {
    // Clearing the calls first means only this save's engine calls are compared.
    engine.calls.clear();
    page->ParseFSCommand("IDC_FS_SaveSystemShields ", "false,true,false,true,true,true,true,true,false,true");
    EXPECT_EQ(engine.calls, std::vector<std::string>{"Stop 5 16385"});
    EXPECT_EQ(Stored("\\System Shields", "Is Hosts Shield Enabled"), "False");
    EXPECT_EQ(flash.GetVariable("_root.HS"), "0");
}

TEST_F(PageTest, AFailedSaveIsToldAndNotCalledSaved) {
    // Protecting the key makes the save fail. The user is told in one box, and errors are reported
    // under "Save Settings".
    const auto run = RunBuiltCommand("reg", "protect \"HKCU\\Software\\Vantrell\\Settings\\General Settings\"", true);
    ASSERT_EQ(run.code, 0) << run.out;
    page->ParseFSCommand("IDC_FS_SaveGeneralOptions ", "true,true,true,true,true");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with("The settings could not be saved")) << boxes[0];
    EXPECT_GE(ErrorsOf("Save Settings"), 1u);
}

TEST_F(PageTest, FolderPickersCreateNothingOnCancelAndSaveAChoiceAtOnce) {
    const std::string q = Model().Settings().QurantinePath;
    ASSERT_FALSE(Exists(q));
    // No folder answer is queued, so the picker is cancelled: it creates nothing and changes
    // nothing.
    page->ParseFSCommand("IDC_FS_BrowseQuarantine", "");
    EXPECT_EQ(picks, std::vector<std::string>{"Choose the quarantine folder:|" + q});
    EXPECT_FALSE(Exists(q));
    EXPECT_EQ(Model().Settings().QurantinePath, q);

    // Writing a file creates C:\Logs, so the chosen folder exists. The choice then reaches memory,
    // the registry and the movie with no box.
    m.WriteFile("C:\\Logs\\keep.txt", "x");
    answers.push_back("C:\\Logs");
    page->ParseFSCommand("IDC_FS_BrowsLogFiles", "");
    EXPECT_EQ(picks.back(), "Choose the logs folder:|" + kApp);
    EXPECT_EQ(Model().Settings().LogFilesPath, "C:\\Logs");
    EXPECT_EQ(Stored("\\General Settings", "Log Files Path"), "C:\\Logs");
    EXPECT_EQ(flash.GetVariable("_root.LogFilesPath"), "C:\\Logs");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PageTest, QuarantineAndIgnoreNamesPassUnchanged) {
    const std::string q = kApp + "\\Quarantine";
    WriteQuarantineEntry(m, q + "\\Evil.Thing");
    WriteQuarantineEntry(m, q + "\\Other");
    m.WriteFile(q + "\\Mine\\notes.txt", "x");
    // The ignore list is written in the file's own line format, with the 0x0E byte between the
    // name and the level.
    m.WriteFile(kApp + "\\IgList.lst", std::string("Trojan.X\x0E") + "High\r\nKeep\x0ELow\r\n");
    std::vector<std::string>& restored = restores.restored;

    page->ParseFSCommand("IDC_FS_Restore", "Evil.Thing,High");
    EXPECT_EQ(restored, std::vector<std::string>{q + "\\Evil.Thing|Evil.Thing"});
    page->ParseFSCommand("IDC_FS_Remove", "Trojan.X,High");
    EXPECT_EQ(m.ReadFile(kApp + "\\IgList.lst"), std::string("Keep\x0ELow\r\n"));
    EXPECT_EQ(flash.GetVariable("_root.NumberOfIgnoredItems"), "1");

    // A name leading out of the quarantine folder removes nothing outside it.
    page->ParseFSCommand("IDC_FS_RemoveQuarantined", "..\\..\\Vantrell");
    EXPECT_TRUE(Exists(kApp + "\\IgList.lst"));
    // The spaces around the name still remove the Other folder.
    page->ParseFSCommand("IDC_FS_RemoveQuarantined", " Other ");
    EXPECT_FALSE(Exists(q + "\\Other"));
    // A folder without an archive is no entry.
    EXPECT_EQ(flash.GetVariable("_root.NumberOfQuarantinedItems"), "1");

    host.answers = {6};
    page->ParseFSCommand("IDC_FS_RemoveAll_Quarantined", "");
    EXPECT_FALSE(Exists(q + "\\Evil.Thing"));
    // Mine has no archive, so it is not counted as an entry and survives removing them all.
    EXPECT_TRUE(Exists(q + "\\Mine\\notes.txt"));
    EXPECT_EQ(flash.GetVariable("_root.NumberOfQuarantinedItems"), "0");

    host.answers = {6};
    page->ParseFSCommand("IDC_FS_RemoveAll_Ignore", "");
    EXPECT_FALSE(Exists(kApp + "\\IgList.lst"));
    EXPECT_EQ(flash.GetVariable("_root.NumberOfIgnoredItems"), "0");
}

// Remove all of the quarantine and of the ignore list asks first, Yes and No with No the default;
// No, or a box that nobody answered, keeps every entry and refreshes nothing.
TEST_F(PageTest, RemoveAllAsksFirstAndOnlyYesRemoves) {
    const std::string q = kApp + "\\Quarantine";
    WriteQuarantineEntry(m, q + "\\Evil.Thing");
    const std::string ignored = std::string("Trojan.X\x0E") + "High\r\n";
    m.WriteFile(kApp + "\\IgList.lst", ignored);
    const struct {
        const char* command;
        std::string question;
        std::string kept;
    } cases[] = {
        {"IDC_FS_RemoveAll_Quarantined",
         "All quarantined threats will be deleted for good and can not be restored, Continue?", q + "\\Evil.Thing"},
        {"IDC_FS_RemoveAll_Ignore",
         "All threats will be taken off the ignore list and reported again by the next scan, Continue?",
         kApp + "\\IgList.lst"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // 0 stands for a box nobody answered and 7 for No; neither removes anything.
        for (const long answer : {0L, 7L}) {
            host.shown.clear();
            flash.ClearCalls();
            host.answers = {answer};
            page->ParseFSCommand(c.command, "");
            EXPECT_EQ(host.shown, std::vector<std::string>{"Sure?.|" + c.question + "|Yes||No|2|3|No"});
            EXPECT_TRUE(Exists(c.kept));
            // No movie calls at all means nothing was refreshed.
            EXPECT_TRUE(flash.Calls().empty());
        }
        // Yes, the only removing answer, must then delete the entry kept by the two answers before
        // it.
        host.answers = {6};
        page->ParseFSCommand(c.command, "");
        EXPECT_FALSE(Exists(c.kept));
    }
    EXPECT_EQ(ErrorsOf("ParseFSCommand"), 0u);
}

TEST(ScheduleTypeFromName, NamesInAnyCase) {
    const struct {
        const char* name;
        long type;
    } cases[] = {{"none", 0}, {" Daily ", 1}, {"MONTHLY", 2}, {"weekly", 3}, {"Yearly", 0}, {"", 0}};
    // Type names are matched in any case with spaces trimmed: none 0, daily 1, monthly 2, weekly
    // 3. Yearly, empty or unknown names give 0.
    for (const auto& c : cases) EXPECT_EQ(ScheduleTypeFromName(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace vantrell::test
