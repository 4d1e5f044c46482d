// The results page on findings the test lays out: ignored threats, rows paired by ID, "SelectAll",
// the description panel, clearing and closing, commands while actions are applied, the reboot
// notice, and results the grid cannot show.
#include "program/scan/frmResults.h"

#include <algorithm>

#include "common/LogText.h"
#include "os/files/RebootOperations.h"
#include "os/machine/Machine.h"
#include "os/machine/internal/MachineDatabase.h"
#include "tests/components/grid/ResultsRecordsetBuilder.h"
#include "tests/os/ChildProcess.h"
#include "tests/program/scan/ScanPagesFixture.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;

// Builds a DB_THREAT with one infected location and no fields; callers that need file or registry
// entries resize Fields and fill them in themselves.
DB_THREAT Threat(const std::string& name, const std::string& level, const std::string& type = "01 Spyware",
                 const std::string& desc = "") {
    DB_THREAT t;
    t.iInfectedLocations = 1;
    t.Name = name;
    t.Level = level;
    t.type = type;
    t.Desc = desc;
    return t;
}

// Each test shares the ScanPagesTest state (front, form, settings, popups, the hooked movies). Lay
// sets the findings, Fill puts them in the grid, and Actions reads back each row's action.
class frmResultsTest : public ScanPagesTest {
protected:
    // Three threats: an 80-character name whose first 70 characters are the second's whole name.
    void Lay(const std::vector<std::string>& ignoreList) {
        // Set before Fill, because FillList checks the findings against this list when it builds
        // the rows.
        settings.lists[shell::IGNORE_LIST] = ignoreList;
        front.Infected = {Threat(std::string(80, 'A'), "02 High"), Threat(std::string(70, 'A'), "03 Moderate", "05 Hijacker"),
                          Threat("Foo", "04 Low", "08 Trojan", "Foo's own words.")};
        // Each recordset row gives the name, level, recommended action and locations. The order
        // matches front.Infected, so the row IDs 0, 1 and 2 pair with those threats.
        front.vRecordSet = ResultsRecordsetOf({{std::string(80, 'A'), "High", "Remove", {"a"}},
                                               {std::string(70, 'A'), "Moderate", "Ignore Once", {"b"}},
                                               {"Foo", "Low", "Always Ignore", {"c"}}});
    }
    // A new frmResults is built over the shared front end and form on each call. The bool is false
    // when nothing is shown, either because every threat is ignored or because the results cannot
    // be bound.
    bool Fill() { return scan::frmResults(front, *form).FillList(front.Infected, false); }
    // Reads the action column of every grid row, hidden rows included, in row order.
    std::vector<std::string> Actions() {
        std::vector<std::string> a;
        for (const auto& row : front.Grid.Rows()) a.push_back(row.Action);
        return a;
    }
};

TEST_F(frmResultsTest, IgnoredThreatsAreHiddenByTheirIndexAndTheRestIsCounted) {
    // The entry is lowercase and carries "\x0eHigh". Only the 80-character row is expected hidden,
    // so the match ignores case and takes the whole name, not a prefix.
    Lay({std::string(80, 'a') + "\x0eHigh"});
    ASSERT_TRUE(Fill());
    EXPECT_EQ(Active(), "frmResults");
    ASSERT_EQ(front.Grid.Rows().size(), 3u);
    EXPECT_TRUE(front.Grid.Rows()[0].Hidden);
    EXPECT_FALSE(front.Grid.Rows()[1].Hidden);  // its name is the hidden one's shortened name
    // The hidden threat's locations drop to zero, and the detected count is 3 minus that one,
    // giving 2.
    EXPECT_EQ(front.Infected[0].iInfectedLocations, 0);
    EXPECT_EQ(settings.s.NumberOfDetectedThreats, 2);
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].message, "Some detected threats have been ignored before.");
    // Lines takes a formatter for the cell text; the identity lambda gives the raw cells, so the
    // assertions see exact names.
    const std::vector<std::string> lines = front.Grid.Lines([](const std::string& c) { return c; });
    EXPECT_EQ(lines.front().substr(lines.front().size() - 7), "\thidden");
    // The 70-character row stays shown, with action "2", the Ignore Once it recommends.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "row 1\t" + std::string(70, 'A') + "\tModerate\t2\tshown"), lines.end());
}

TEST_F(frmResultsTest, WhenEveryThreatIsIgnoredNothingIsShownOrCounted) {
    // The shipped language file: its titles, not the program's own English texts, are shown.
    std::ifstream shipped(std::string(VANTRELL_SOURCE_DIR) + "/resources/English.inf", std::ios::binary);
    // Copies the shipped English.inf into the app folder so the popup title comes from that file's
    // texts.
    m.WriteFile(std::string(kAppFolder) + "\\English.inf",
                std::string(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()));
    // The three entries cover the cases the matcher must handle: a full name with no level, a name
    // in another case, and a name in another case with its level. Each one hides one threat, so
    // Fill returns false and the window goes back to frmMain.
    Lay({std::string(80, 'A'), std::string(70, 'a'), "FOO\x0eLow"});
    EXPECT_FALSE(Fill());
    EXPECT_EQ(Active(), "frmMain");
    EXPECT_EQ(settings.s.NumberOfDetectedThreats, 0);
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].message, "All detected threats have been ignored before.");
    EXPECT_EQ(popups.shown[0].title, "No New Threats Detected");
}

// Only the 80-character row is ignored, so row 0 stays hidden while SelectAll still sets its
// action.
TEST_F(frmResultsTest, SelectAllSetsEveryRowHiddenOnesTooAndRefusesAnythingElse) {
    Lay({std::string(80, 'A')});
    ASSERT_TRUE(Fill());
    // The cases run in order on the rows the previous case left. "0" brings back each row's
    // recommended action ("0", "2", "3"). "1" to "4" set the action one below the argument. Any
    // other argument leaves every row at "4".
    const struct {
        const char* arg;
        std::vector<std::string> actions;
    } cases[] = {{"3", {"2", "2", "2"}},
                 {"0", {"0", "2", "3"}},
                 {"1", {"0", "0", "0"}},
                 {"2", {"1", "1", "1"}},
                 {"4", {"3", "3", "3"}},
                 {"9", {"4", "4", "4"}},
                 {"x", {"4", "4", "4"}},
                 {"", {"4", "4", "4"}}};
    for (const auto& c : cases) {
        form->Flash_FSCommand("SelectAll", c.arg);
        EXPECT_EQ(Actions(), c.actions) << c.arg;
    }
}

// A description is looked up by name when the movie asks for one.
TEST_F(frmResultsTest, TheDescriptionPanelShowsTheThreatOrItsTypesDefault) {
    Lay({});
    ASSERT_TRUE(Fill());
    form->Flash_FSCommand("IDC_FS_ThreatDescription", "Foo");
    EXPECT_EQ(MainVar("_root.ThreatLevel"), "Low");
    EXPECT_EQ(MainVar("_root.ThreatType"), "Trojan");
    EXPECT_EQ(MainVar("_root.ThreatDescription"), "Foo's own words.");
    // The lowercase name still finds the 70-character Hijacker. Its Desc is empty, so the panel
    // shows the text for its type instead.
    form->Flash_FSCommand("IDC_FS_ThreatDescription", std::string(70, 'a'));
    EXPECT_EQ(MainVar("_root.ThreatType"), "Hijacker");
    EXPECT_EQ(MainVar("_root.ThreatDescription").substr(0, 20), "is software that res");
    EXPECT_EQ(MainVar("_root.ThreatRecommendedAction"), "Ignore Once");
    // Kept so the check below sees that the unknown name added at least one error.
    const size_t errors = engine.errors.size();
    // An unknown name is still written to the panel, but the type is not changed.
    form->Flash_FSCommand("IDC_FS_ThreatDescription", "Nobody\x01");
    EXPECT_EQ(MainVar("_root.ThreatName"), "Nobody\x01");
    EXPECT_EQ(MainVar("_root.ThreatType"), "Hijacker");  // left as it was
    EXPECT_GT(engine.errors.size(), errors);
}

// A row chosen in the grid is described as its own threat: a name over the recordset's 70
// characters is shown whole, never described as the threat whose whole name is its first 70
// characters, nor left with the details of the row chosen before.
TEST_F(frmResultsTest, TheDetailsFollowTheChosenRowWithItsWholeName) {
    Lay({});
    ASSERT_TRUE(Fill());
    // The two names differ only past character 70, so a lookup by a shortened name would give the
    // wrong threat.
    const std::string longName(80, 'A'), cutName(70, 'A');
    EXPECT_EQ(front.Grid.Rows()[0].Threat_Name, longName);
    const std::vector<std::string> lines = front.Grid.Lines([](const std::string& c) { return c; });
    // The grid line holds all 80 characters, not the recordset's 70.
    EXPECT_EQ(lines.front(), "row 0\t" + longName + "\tHigh\t0\tshown");
    const struct {
        size_t row;
        std::string name, level, type, advice;
    } cases[] = {{2, "Foo", "Low", "Trojan", "Always Ignore"},
                 {0, longName, "High", "Spyware", "Remove"},
                 {1, cutName, "Moderate", "Hijacker", "Ignore Once"},
                 {0, longName, "High", "Spyware", "Remove"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Going back to row 0 after row 1 checks that the details are replaced, not kept from the
        // row shown before.
        front.Grid.Activate(c.row);
        EXPECT_EQ(MainVar("_root.ThreatName"), c.name);
        EXPECT_EQ(MainVar("_root.ThreatLevel"), c.level);
        EXPECT_EQ(MainVar("_root.ThreatType"), c.type);
        EXPECT_EQ(MainVar("_root.ThreatRecommendedAction"), c.advice);
    }
}

TEST_F(frmResultsTest, ActionsArePairedWithThreatsByIdAndIgnoredThreatsAreNeverActedOn) {
    Lay({std::string(80, 'A')});
    ASSERT_TRUE(Fill());
    // Row 0 is hidden by the ignore list; its "0" (the action Remove rows show) must not reach the
    // engine.
    front.Grid.Rows()[0].Action = "0";  // hidden: never applied
    // "3" is Always Ignore: the 70-character threat is expected in the ignore list afterwards with
    // its level after "\x0e".
    ASSERT_TRUE(front.Grid.PickAction(1, "3"));
    // "2" is Ignore Once: Foo is listed as ignored but not added to the ignore list.
    ASSERT_TRUE(front.Grid.PickAction(2, "2"));
    // 32767 is the largest 16-bit signed value. The test expects it unchanged after two threats
    // are ignored.
    settings.s.NumberOfIgnoredThreats = 32767;
    popups.shown.clear();
    std::string activeAtOutcome;
    // Runs while the modal box is up, to record which page is active behind it.
    popups.whileModal = [&] { activeAtOutcome = Active(); };
    popups.presses = {"Ok"};
    // The empty argument applies the actions already set in the grid.
    form->Flash_FSCommand("IDC_FS_Action", "");
    popups.whileModal = nullptr;
    // The outcome is a modal box of its own, over the page the window went back to.
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_TRUE(popups.shown[0].modal);
    EXPECT_EQ(popups.shown[0].title, "Done");
    EXPECT_EQ(popups.shown[0].message, MainVar("_root.message"));
    EXPECT_EQ(popups.shown[0].middle, "Ok");
    EXPECT_EQ(popups.shown[0].signFrame, 2);
    EXPECT_EQ(activeAtOutcome, "frmMain");
    // Only the Always Ignore threat was added; the entry for the hidden row stays as it was.
    EXPECT_EQ(settings.lists[shell::IGNORE_LIST],
              (std::vector<std::string>{std::string(80, 'A'), std::string(70, 'A') + "\x0eModerate"}));
    EXPECT_EQ(settings.s.NumberOfIgnoredThreats, 32767);
    EXPECT_EQ(MainVar("_root.resultmsg"), "1");
    EXPECT_EQ(MainVar("_root.title"), "Done");
    EXPECT_EQ(MainVar("_root.message"),
              "Actions have been applied successfully.\r\nIgnored: " + std::string(70, 'A') + ", Foo");
    EXPECT_EQ(Active(), "frmMain");
    EXPECT_TRUE(front.Infected.empty());
    EXPECT_FALSE(front.Grid.Visible());
    // The hook states recorded, in order: off while the actions ran, then on again.
    EXPECT_EQ(hooks, (std::vector<bool>{false, true}));  // the player's hook is off while actions run
}

// After SelectAll "3", every row is Ignore Once, so the run touches no files.
TEST_F(frmResultsTest, ResultsCommandsArriveWhileActionsAreAppliedAndAreRefused) {
    Lay({});
    ASSERT_TRUE(Fill());
    form->Flash_FSCommand("SelectAll", "3");
    // SetTitle is called while the actions are being applied. The probe sends the page commands
    // from inside that call.
    struct Probe : scan::ProgressView {
        std::function<void()> onTitle;
        void SetTitle(const std::string&) override { onTitle(); }
    };
    bool busy = false;
    // front.progress is a factory for the progress window. Returning the probe makes its SetTitle
    // fire in the middle of applying.
    front.progress = [&] {
        auto probe = std::make_unique<Probe>();
        probe->onTitle = [&] {
            busy = form->Pages().ScanRunning();
            form->Flash_FSCommand("IDC_FS_CloseResults", "");
            form->Flash_FSCommand("IDC_FS_Action", "");
        };
        return probe;
    };
    // The nested Close and Action commands are expected to be refused. If the nested Action ran,
    // the threats would appear twice in the message.
    form->Flash_FSCommand("IDC_FS_Action", "");
    EXPECT_TRUE(busy);
    // Every threat was handled once.
    EXPECT_EQ(MainVar("_root.message"), "Actions have been applied successfully.\r\nIgnored: " + std::string(80, 'A') +
                                            ", " + std::string(70, 'A') + ", Foo");
    EXPECT_EQ(Active(), "frmMain");
    // The refused commands are expected in the log.
    EXPECT_NE(std::find_if(logged.begin(), logged.end(), [](const std::string& l) { return l.find("refused") != std::string::npos; }),
              logged.end());
}

TEST_F(frmResultsTest, ClearAllLeavesAnEmptyPageAndActionThenGoesHome) {
    Lay({});
    // The two findings files written here are expected gone after ClearAll.
    m.WriteFile(std::string(kAppFolder) + "\\Infected.vtl", "x");
    m.WriteFile(std::string(kAppFolder) + "\\mInfected.vtl", "x");
    ASSERT_TRUE(Fill());
    form->Flash_FSCommand("IDC_FS_ThreatDescription", "Foo");
    ASSERT_EQ(MainVar("_root.ThreatDescription"), "Foo's own words.");
    // ClearAll stays on the results page but unbinds the grid and empties the findings.
    form->Flash_FSCommand("IDC_FS_ClearAll_Threats", "");
    EXPECT_EQ(Active(), "frmResults");
    // The description panel is emptied with the grid (the movie's Apply follows the name).
    for (const char* var : {"_root.ThreatName", "_root.ThreatLevel", "_root.ThreatType", "_root.ThreatDescription",
                            "_root.ThreatRecommendedAction"})
        EXPECT_EQ(MainVar(var), "") << var;
    EXPECT_FALSE(front.Grid.Bound());
    EXPECT_TRUE(front.Infected.empty());
    EXPECT_FALSE(std::filesystem::exists(m.Host(std::string(kAppFolder) + "\\Infected.vtl")));
    EXPECT_FALSE(std::filesystem::exists(m.Host(std::string(kAppFolder) + "\\mInfected.vtl")));
    // With no findings left, Action goes home without setting a result message.
    form->Flash_FSCommand("IDC_FS_Action", "");
    EXPECT_EQ(Active(), "frmMain");
    EXPECT_EQ(MainVar("_root.resultmsg"), "");
}

TEST_F(frmResultsTest, AnEngineThatFailsInEveryCallLeavesTheFindingsAndSaysSo) {
    // With this engine every call fails, so none of the files or registry values below may change.
    InstallFakeEngine("fail");
    m.WriteFile("C:\\Junk\\r.exe", "r");
    m.WriteFile("C:\\Junk\\q.exe", "q");
    ASSERT_TRUE(CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, "Software\\Junk", "V", "1"));
    // Two locations: one file entry in Fields[1] and one registry entry in Fields[13]. They make
    // up the "2" in the removal failure message.
    DB_THREAT removed = Threat("R.Threat", "01 Severe");
    removed.iInfectedLocations = 2;
    // Resized to 14 so index 13 exists. Registry entries are "key\x0evalue"; file entries are
    // "name|#|path".
    removed.Fields.resize(14);
    removed.Fields[1].sValues = {"r.exe|#|C:\\Junk\\r.exe"};
    removed.Fields[13].sValues = {"HKEY_CURRENT_USER\\Software\\Junk\x0eV"};
    DB_THREAT quarantined = Threat("Q.Threat", "02 High");
    quarantined.Fields.resize(2);
    quarantined.Fields[1].sValues = {"q.exe|#|C:\\Junk\\q.exe"};
    front.Infected = {removed, quarantined, Threat("I.Threat", "04 Low")};
    front.vRecordSet = ResultsRecordsetOf({{"R.Threat", "Severe", "Remove", {"C:\\Junk\\r.exe"}},
                                           {"Q.Threat", "High", "Remove", {"C:\\Junk\\q.exe"}},
                                           {"I.Threat", "Low", "Always Ignore", {}}});
    ASSERT_TRUE(Fill());
    // Switches Q.Threat to "1" (quarantine) so the message has a failed quarantine line as well as
    // a failed removal line.
    ASSERT_TRUE(front.Grid.PickAction(1, "1"));
    form->Flash_FSCommand("IDC_FS_Action", "");

    EXPECT_EQ(m.ReadFile("C:\\Junk\\r.exe"), "r");
    EXPECT_EQ(m.ReadFile("C:\\Junk\\q.exe"), "q");
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\Junk", "V", ""), "1");
    // A failing engine arranged nothing for the next start: no reboot notice, no removal counted;
    // the outcome's box warns.
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].title, "Not all actions could be applied");
    EXPECT_EQ(popups.shown[0].signFrame, 0);
    EXPECT_EQ(MainVar("_root.title"), "Not all actions could be applied");
    EXPECT_EQ(MainVar("_root.message"),
              "Ignored: I.Threat\r\nThese threats could not be quarantined and were left in place: Q.Threat\r\n"
              "Items that could not be removed: 2 (R.Threat)");
    // Nothing was removed or quarantined, so neither counter goes up.
    EXPECT_EQ(settings.s.NumberOfRemovedThreats, 0);
    EXPECT_EQ(settings.s.NumberOfQuarantinedThreats, 0);
    // Always Ignore does not depend on the engine, so I.Threat is still added to the ignore list.
    EXPECT_EQ(settings.lists[shell::IGNORE_LIST], std::vector<std::string>{"I.Threat\x0eLow"});
    EXPECT_FALSE(engine.errors.empty());  // through the program's error log
    // The applying flag is cleared even when every engine call fails.
    EXPECT_FALSE(front.bApplying);
    EXPECT_EQ(Active(), "frmMain");
}

// A file in use can only go at the next start: the user is told to reboot once the progress
// window has closed and before the result texts; with nothing left for the restart, no notice.
TEST_F(frmResultsTest, AFileLeftForTheRestartBringsTheRebootNoticeBeforeTheResultTexts) {
    Install();
    // The first pass keeps the file busy in a child process; the second leaves it free. Both run
    // the same removal.
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "a file in use" : "nothing in use");
        popups.shown.clear();
        hooked.flash.SetVariable("_root.resultmsg", "");
        const std::string inUse = "C:\\Junk\\inuse.bin";
        // Installs the program the child runs at the path that is to be removed.
        InstallSleeper(m, inUse);
        m.WriteFile("C:\\Junk\\gone.txt", "x");
        std::unique_ptr<Child> child;
        if (locked) {
            child = std::make_unique<Child>(m.Host(inUse), std::vector<std::string>{"1", "60"});
            // Waits for the child before applying, so the file is in use when the removal runs.
            WaitUntilMapped(*child);
        }
        DB_THREAT threat = Threat("Locker", "01 Severe");
        threat.iInfectedLocations = 2;
        threat.Fields.resize(2);
        // Two file locations: one may be in use, and gone.txt is always free, so it is removed on
        // both passes.
        threat.Fields[1].sValues = {"inuse.bin|#|" + inUse, "gone.txt|#|C:\\Junk\\gone.txt"};
        front.Infected = {threat};
        front.vRecordSet = ResultsRecordsetOf({{"Locker", "Severe", "Remove", {inUse, "C:\\Junk\\gone.txt"}}});
        ASSERT_TRUE(Fill());
        bool progressShown = false;
        // Records whether the progress window is shown, so the notice can be checked against it.
        struct Progress : scan::ProgressView {
            bool& shown;
            explicit Progress(bool& s) : shown(s) {}
            void Show() override { shown = true; }
            void Hide() override { shown = false; }
        };
        front.progress = [&] { return std::make_unique<Progress>(progressShown); };
        std::vector<std::string> atNotice;
        popups.whileModal = [&] {
            // Only the first modal box is recorded. On the locked pass that is the reboot notice;
            // the outcome box comes later.
            if (!atNotice.empty()) return;  // the outcome's box comes after
            atNotice = {progressShown ? "progress shown" : "progress closed", MainVar("_root._root.resultmsg"),
                        MainVar("_root.resultmsg")};
        };
        popups.presses = {"Ok"};
        form->Flash_FSCommand("IDC_FS_Action", "");
        popups.whileModal = nullptr;

        // The free file goes at once on both passes.
        EXPECT_FALSE(fs::exists(m.Host("C:\\Junk\\gone.txt")));
        EXPECT_EQ(MainVar("_root.resultmsg"), "1");
        EXPECT_EQ(Active(), "frmMain");
        ASSERT_FALSE(popups.shown.empty());
        EXPECT_EQ(popups.shown.back().message, MainVar("_root.message"));  // the outcome, last
        popups.shown.pop_back();
        // Takes off the outcome box, which comes last, so only the reboot notice is left to check.
        if (locked) {
            ASSERT_EQ(popups.shown.size(), 1u);
            EXPECT_EQ(popups.shown[0].message,
                      "Some items will be removed after rebooting, Please reboot your system as soon as possible");
            EXPECT_EQ(popups.shown[0].title, "Need Reboot");
            EXPECT_EQ(popups.shown[0].middle, "Ok");
            EXPECT_TRUE(popups.shown[0].modal);
            // The notice comes after the progress window has closed, with the result message not
            // yet set.
            EXPECT_EQ(atNotice, (std::vector<std::string>{"progress closed", "0", ""}));
            EXPECT_NE(MainVar("_root.message").find("Items that will be removed when Windows restarts: 1 (Locker)"),
                      std::string::npos)
                << MainVar("_root.message");
            EXPECT_TRUE(fs::exists(m.Host(inUse)));
            std::vector<std::string> pending;
            // Only the busy file is queued for the restart; gone.txt was already removed.
            for (const auto& op : win::PendingOperations(win::CurrentMachine())) pending.push_back(op.source);
            EXPECT_EQ(pending, std::vector<std::string>{inUse});
            ::kill(child->Pid(), SIGKILL);
            // Once the child is killed and reaped, the file is no longer in use, so applying the
            // queued operations can delete it.
            child->Reap();
            win::ApplyPendingRebootOperations(win::CurrentMachine());
            EXPECT_FALSE(fs::exists(m.Host(inUse)));
        } else {
            EXPECT_TRUE(popups.shown.empty());
            // With the file free, it is removed at once and nothing is queued.
            EXPECT_FALSE(fs::exists(m.Host(inUse)));
            EXPECT_EQ(MainVar("_root.message"), "Actions have been applied successfully.\r\nRemoved: Locker");
        }
    }
}

// Findings whose results cannot be bound to the grid (no results, or results that were never
// opened, as a scan gives when it could not create them): the user is told, nothing is shown.
TEST_F(frmResultsTest, ResultsTheGridCannotTakeAreToldAndNotShown) {
    // A recordset that is created but never opened: the second case, beside a null pointer.
    auto closed = ADODB::Recordset::Create();
    for (const ADODB::RecordsetPtr& results : {ADODB::RecordsetPtr(), closed}) {
        SCOPED_TRACE(results ? "closed results" : "no results");
        popups.shown.clear();
        Lay({});
        // Replaces the recordset Lay built, so only the binding fails; the threats are still
        // there.
        front.vRecordSet = results;
        EXPECT_FALSE(Fill());
        ASSERT_EQ(popups.shown.size(), 1u);
        EXPECT_EQ(popups.shown[0].message, "Can not show results.");
        EXPECT_EQ(popups.shown[0].title, "Error");
        EXPECT_EQ(popups.shown[0].middle, "Ok");
        EXPECT_TRUE(popups.shown[0].modal);
        EXPECT_EQ(Active(), "frmMain");
        EXPECT_FALSE(front.Grid.Visible());
        EXPECT_TRUE(front.Grid.Rows().empty());
    }
}

// Definitions built with the definitions compiler whose names and locations hold control
// characters and "..": what the scan finds is shown as text and removal stays on the findings.
TEST_F(frmResultsTest, DefinitionsWithControlCharactersAndDotsAreShownAndRemovedSafely) {
    // The test expects each "<n>" to become the character with code n, as the name below shows.
    // The 28 and 29 entries climb out of their folders with "..".
    InstallDefinitions(
        "[threat]\nname = Evil<1><27>[31m<13><10>Forged\ntype = 01 Spyware\nlevel = 01 Severe\naction = 1\n"
        "desc = Two<13><10>lines\n"
        "01 = evil-ctl.txt\n"
        "28 = %WIN%\\..\\..\\Secret\\keep.txt\n"
        "29 = %PF%\\..\\..\\Data\n"
        "[threat]\nname = ..\\..\\..\\WINDOWS\\system32\ntype = 01 Spyware\nlevel = 02 High\naction = 1\n"
        "14 = HKEY_CURRENT_USER\\Software\\Dots<1>Key\n"
        "13 = HKEY_CURRENT_USER\\Software\\Plain<14>Val<7>ue\n");
    // Stops if installing the definitions failed a fatal assertion inside the helper.
    if (HasFatalFailure()) return;

    m.WriteFile("C:\\Secret\\keep.txt", "secret");
    m.WriteFile("C:\\Data\\x.txt", "data");
    m.WriteFile("C:\\Documents and Settings\\User\\Desktop\\evil-ctl.txt", "evil");
    // A key and a value whose names hold control characters, matching the definitions' "<1>" and
    // "<7>".
    ASSERT_TRUE(CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, "Software\\Dots\x01Key", "A", "1"));
    ASSERT_TRUE(CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, "Software\\Plain", "Val\x07ue", "1"));

    // The deep scan runs through to the end; the Abort that follows works as Proceed and opens the
    // results page.
    form->Flash_FSCommand("IDC_FS_Scan", "");
    form->Flash_FSCommand("IDC_FS_ScanDeep", "");
    EXPECT_EQ(hooked.scan.GetVariable("_root.ScanNowTitle"), "Scan Finished");
    form->Flash2_FSCommand("IDC_FS_Abort", "");
    ASSERT_EQ(Active(), "frmResults");

    // The rows keep the names as the definitions give them; the shown lines hold no control
    // character but their separating tabs.
    const std::string evil = "Evil\x01\x1b[31m\r\nForged";
    const std::string dots = "..\\..\\..\\WINDOWS\\system32";
    ASSERT_EQ(front.Grid.Rows().size(), 2u);
    ASSERT_TRUE(Row(evil));
    ASSERT_TRUE(Row(dots));
    const std::vector<std::string> lines = front.Grid.Lines([](const std::string& c) { return c; });
    // Two row lines and seven item lines.
    EXPECT_EQ(lines.size(), 2u + 7u);
    for (const std::string& line : lines)
        EXPECT_EQ(std::count_if(line.begin(), line.end(), [](char c) { return c != '\t' && static_cast<unsigned char>(c) < 0x20; }),
                  0) << vantrell::EscapeControlCharacters(line);
    // In the shown line each control character becomes '?'; the row itself keeps the original
    // name.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "row 1\tEvil??[31m??Forged\tSevere\t0\tshown"), lines.end());
    EXPECT_EQ(MainVar("_root.ThreatName"), dots);

    // "1" quarantines the dotted name; "0" removes the threat with the control characters.
    ASSERT_TRUE(front.Grid.PickAction(Row(dots)->ID, "1"));
    ASSERT_TRUE(front.Grid.PickAction(Row(evil)->ID, "0"));
    form->Flash_FSCommand("IDC_FS_Action", "");

    // Only the findings went: the planted file, the value and the key with a control character
    // (which the engine removes as any key); what the ".." paths name stays, refused and counted.
    EXPECT_FALSE(fs::exists(m.Host("C:\\Documents and Settings\\User\\Desktop\\evil-ctl.txt")));
    // The value was removed even though its name holds a control character.
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\Plain", "Val\x07ue", "<none>"), "<none>");
    EXPECT_EQ(m.ReadFile("C:\\Secret\\keep.txt"), "secret");
    EXPECT_EQ(m.ReadFile("C:\\Data\\x.txt"), "data");
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\Dots\x01Key", "A", "<none>"), "<none>");
    EXPECT_TRUE(fs::is_directory(m.Host("C:\\WINDOWS\\system32")));
    // The message writes control characters as \xNN escapes. The 2 counts the two ".." locations
    // that were refused.
    EXPECT_EQ(MainVar("_root.message"), "Quarantined: ..\\..\\..\\WINDOWS\\system32\r\n"
                                        "Items that could not be removed: 2 (Evil\\x01\\x1B[31m\\x0D\\x0AForged)");
    // One "Removal refused" log line for each ".." location.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.rfind("Removal refused", 0) == 0; }),
              2);
    for (const std::string& line : logged)
        EXPECT_EQ(line.find_first_of("\x01\x07\x1b\r\n"), std::string::npos) << vantrell::EscapeControlCharacters(line);
    // The quarantine entry of the dotted name is one folder inside the quarantine, holding its archive.
    const std::string entry = std::string(kAppFolder) + "\\Quarantine\\_.._.._WINDOWS_system32";
    // The folder and the file in it share one name with no path separators, so the entry stays
    // inside the Quarantine folder.
    EXPECT_TRUE(fs::is_regular_file(m.Host(entry + "\\_.._.._WINDOWS_system32")));
    // The threat given "1" is the only one quarantined.
    EXPECT_EQ(settings.s.NumberOfQuarantinedThreats, 1);
    EXPECT_EQ(Active(), "frmMain");
}

// A found location is shown whole: cut short, it would name the innocent file that lies at the
// shortened path beside the one found (and removed).
TEST_F(frmResultsTest, FoundLocationsAreShownWhole) {
    // The found path is 3 + 190 + 24 = 217 characters long.
    const std::string found = "C:\\" + std::string(190, 'L') + "\\evil-component-data.bin";
    // Its first 201 characters are "C:\", 190 L's, "\" and "evil-co", which names another file in
    // the same folder.
    const std::string innocent = found.substr(0, 201);
    InstallDefinitions("[threat]\nname = Long.Path\ntype = 01 Spyware\nlevel = 01 Severe\naction = 1\n28 = " + found +
                       "\n");
    if (HasFatalFailure()) return;
    m.WriteFile(found, "evil");
    m.WriteFile(innocent, "innocent");

    form->Flash_FSCommand("IDC_FS_Scan", "");
    form->Flash_FSCommand("IDC_FS_ScanDeep", "");
    form->Flash2_FSCommand("IDC_FS_Abort", "");
    ASSERT_EQ(Active(), "frmResults");
    ASSERT_TRUE(Row("Long.Path"));
    // The item line holds all 217 characters, so it names the found file and not the innocent one
    // at 201.
    EXPECT_EQ(front.Grid.Lines([](const std::string& c) { return c; }),
              (std::vector<std::string>{"row 0\tLong.Path\tSevere\t0\tshown", "item " + found}));
}

}  // namespace
}  // namespace vantrell::test
