/*
 * Tests how the model loads, saves and shows its settings. LoadSettings reads each value named in
 * SettingsTable from the registry and writes it back in canonical form. It starts or stops shields
 * through the fixture's engine and sets the Run value, the process priority, the updater and the
 * schedule timer. Passing true also does the start-up work: it writes defaults and may run the
 * updater. SaveSettings and SaveStatusCounters write values back. SetSettingsIntoFlash and
 * LoadLanguages push settings, list contents and languages into the movie as _root variables in a
 * fixed order. The fixture records engine calls, priorities, program runs and the timer state for
 * the checks.
 */
#include "program/settings/modSettings.h"

#include <gtest/gtest.h>

#include "os/types/Text.h"
#include "program/settings/modLists.h"
#include "tests/program/settings/SettingsFixture.h"
#include "tests/support/ChildProgram.h"

namespace vantrell::test {
namespace {

using settings::SettingByName;
using settings::SettingsTable;

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Returns "<missing>" when the Run value is absent, so tests can tell an absent value from an
// empty one.
std::string RunValue() { return CRegister().REGGetSetting(win::HKEY_CURRENT_USER, kRunKey, "Vantrell", "<missing>"); }

TEST_F(SettingsTest, FirstRunWritesAllFiftyFourValuesWithTheirDefaults) {
    Model().LoadSettings(true);
    const std::string app = kAppFolder;
    size_t checked = 0;
    for (const auto& row : SettingsTable()) {
        // The expected stored text is derived from the row. Boolean defaults are capitalised,
        // folder defaults resolve to the program or quarantine folder, FieldValue rows store the
        // field as it stands (False on a fresh model), and NeverRead rows are stored empty.
        std::string expected = row.text;
        if (expected == "true") expected = "True";
        if (expected == "false") expected = "False";
        if (row.kind == settings::SettingDefault::QuarantineFolder) expected = app + "\\Quarantine";
        if (row.kind == settings::SettingDefault::ProgramFolder) expected = app;
        if (row.kind == settings::SettingDefault::FieldValue) expected = "False";
        if (row.kind == settings::SettingDefault::NeverRead) expected = "";
        EXPECT_EQ(Stored(row.section, row.name), expected) << row.name;
        ++checked;
    }
    // SettingsTable holds 54 rows, and each was checked once.
    EXPECT_EQ(checked, 54u);
    EXPECT_EQ(Stored("\\Status", "Last System Scan"), "Not Yet!.");
    EXPECT_EQ(ErrorsOf("LoadSettings"), 0u) << testing::PrintToString(errors);
    // Every shield but the start-up and toolbar shields starts, in the order they are applied.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"Start 2 16385", "Start 1 16385", "Start 5 16385",
                                                      "Start 8 16385", "Start 9 16385", "Start 3 16385",
                                                      "Start 6 16385"}));
    // A single priority call with false, since the high-priority switch is off by default.
    EXPECT_EQ(priorities, std::vector<bool>{false});
    EXPECT_EQ(RunValue(), "\"" + app + "\\Vantrell.exe\" /STARTUP");
    // No schedule timer and no program run on a fresh first load.
    EXPECT_EQ(scheduleOn, 0);
    EXPECT_TRUE(runs.empty());
}

TEST_F(SettingsTest, StoredTextsAreReadByTheRulesAndWrittenBackCanonical) {
    const struct {
        const char* section;
        const char* name;
        const char* stored;
        const char* after;  // what the load leaves stored
        size_t failures;
    } cases[] = {
        {"\\General Settings", "Is Save Logs", "TRUE", "True", 0},
        {"\\General Settings", "Shred Malware", "true", "True", 0},
        {"\\General Settings", "Is Start Minimized", "1", "True", 0},
        {"\\General Settings", "Is Add to Startup", "0", "False", 0},
        {"\\General Settings", "Is Process Periority High", "yes", "False", 1},
        {"\\Vantrell Options", "Is Scan Cookies", "", "False", 1},
        {"\\Schedule Settings", "Hour", "7.5", "8", 0},
        {"\\Schedule Settings", "Minute", "6.5", "6", 0},
        {"\\Schedule Settings", "Day", "40000", "0", 1},
        {"\\Vantrell Options", "Scan Mode", "40000", "0", 1},
        {"\\Schedule Settings", "Day Name", "wednsday", "Wednesday", 0},
        {"\\Schedule Settings", "Day Name", "FRIDAY", "Friday", 0},
        {"\\Status", "Number Of Scans", "99999", "32767", 0},
        {"\\Status", "Number Of Removed Threats", "-7", "-7", 0},
        {"\\Vantrell Options", "Custom Folder Paths", "C:\\Somewhere", "", 0},
        {"\\General Settings", "Log Files Path", "", "", 0},
        {"\\General Settings", "Language", "French", "French", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " stored as [" + c.stored + "]");
        // A fresh model for each case, so only the stored value under test differs.
        model.reset();
        errors.clear();
        Store(c.section, c.name, c.stored);
        Model().LoadSettings(false);
        EXPECT_EQ(Stored(c.section, c.name), c.after);
        EXPECT_EQ(ErrorsOf("LoadSettings"), c.failures) << testing::PrintToString(errors);
    }
}

TEST_F(SettingsTest, TheToolbarShieldDefaultIsTheFieldAsItStands) {
    Model().LoadSettings(true);
    EXPECT_EQ(Stored("\\System Shields", "Is IEToolbars Shield Enabled"), "False");
    // The field is set in memory and its stored value deleted; the load then keeps the field true
    // and writes True, showing that the default is the field itself.
    Model().Settings().IsIEToolbarsShieldEnabled = true;
    ASSERT_TRUE(CRegister().REGDeleteSetting(win::HKEY_CURRENT_USER, std::string(settings::kSettingsKey) + "\\System Shields",
                                             "Is IEToolbars Shield Enabled"));
    Model().LoadSettings(false);
    EXPECT_TRUE(Model().Settings().IsIEToolbarsShieldEnabled);
    EXPECT_EQ(Stored("\\System Shields", "Is IEToolbars Shield Enabled"), "True");
}

TEST_F(SettingsTest, TheRunValueIsWrittenQuotedAndReplacedWhenItStartsAnythingElse) {
    const std::string ours = "\"" + std::string(kAppFolder) + "\\Vantrell.exe\" /STARTUP";
    const struct {
        const char* addToStartup;
        const char* before;  // nullptr: no run value
        std::string after;
    } cases[] = {
        {"True", nullptr, ours},
        {"True", "", ours},
        {"True", "C:\\Other\\Vantrell.exe /STARTUP", ours},
        {"True", "C:\\Program Files\\Vantrell\\Vantrell.exe /STARTUP", ours},
        {"True", "\"C:\\PROGRAM FILES\\VANTRELL\\VANTRELL.EXE\" /STARTUP", "\"C:\\PROGRAM FILES\\VANTRELL\\VANTRELL.EXE\" /STARTUP"},
        {"True", "\"C:\\Program Files\\Vantrell\\Vantrell.exe\"x.exe", ours},
        {"False", "anything", "<missing>"},
        {"False", nullptr, "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.addToStartup) + " with " + (c.before ? c.before : "no value"));
        CRegister reg;
        // Each case starts from a known Run value, or from none.
        reg.REGDeleteSetting(win::HKEY_CURRENT_USER, kRunKey, "Vantrell");
        if (c.before) {
            ASSERT_TRUE(reg.REGSaveSetting(win::HKEY_CURRENT_USER, kRunKey, "Vantrell", c.before));
        }
        Store("\\General Settings", "Is Add to Startup", c.addToStartup);
        errors.clear();
        Model().LoadSettings(false);
        EXPECT_EQ(RunValue(), c.after);
        EXPECT_EQ(ErrorsOf("LoadSettings"), 0u);
    }
}

TEST_F(SettingsTest, ShieldsStartOnceStopWhenSwitchedOffAndFollowOnlySuccessfulCalls) {
    Model().LoadSettings(true);
    engine.calls.clear();
    // Already running: no second start.
    Model().LoadSettings(false);
    EXPECT_TRUE(engine.calls.empty()) << testing::PrintToString(engine.calls);

    // Switched off: stopped with the same shield number, flag cleared.
    Store("\\System Shields", "Is Hosts Shield Enabled", "False");
    Store("\\System Shields", "Is StartUp Shield Enabled", "True");
    Model().LoadSettings(false);
    // Turning StartUp on starts shield 0, and turning Hosts off stops shield 5 with the same
    // second argument as its start.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"Start 0 16385", "Stop 5 16385"}));
    EXPECT_FALSE(Model().Running().Hosts);
    EXPECT_TRUE(Model().Running().StartUp);

    // A start that fails leaves the shield not running, so the next load tries again.
    engine.calls.clear();
    // failShield makes the engine's call for Hosts fail.
    engine.failShield = {Hosts};
    Store("\\System Shields", "Is Hosts Shield Enabled", "True");
    errors.clear();
    Model().LoadSettings(false);
    EXPECT_EQ(engine.calls, std::vector<std::string>{"Start 5 16385"});
    EXPECT_FALSE(Model().IsShieldRunning(Hosts));
    EXPECT_EQ(ErrorsOf("LoadSettings"), 1u);
    engine.failShield.clear();
    engine.calls.clear();
    Model().LoadSettings(false);
    EXPECT_EQ(engine.calls, std::vector<std::string>{"Start 5 16385"});
    EXPECT_TRUE(Model().IsShieldRunning(Hosts));

    // A stop that fails leaves it running.
    engine.failShield = {BHO};
    Store("\\System Shields", "Is BHO Shield Enabled", "False");
    Model().LoadSettings(false);
    EXPECT_TRUE(Model().Running().BHO);
    // The memory process shield never runs.
    EXPECT_FALSE(Model().Running().Memory);
}

TEST_F(SettingsTest, OnWindows9xTheFavoritesShieldIsLeftAlone) {
    // With windows9x set, shield 1 is never started and Favorites stays marked not running.
    windows9x = true;
    Model().LoadSettings(true);
    for (const auto& call : engine.calls) EXPECT_NE(call, "Start 1 16385");
    EXPECT_FALSE(Model().Running().Favorites);
}

TEST_F(SettingsTest, TheUpdaterStartsOnlyAtStartUpAndTheScheduleTimerOnlyWhenSomethingIsSet) {
    Store("\\Live Update", "Is Update Update At StartUp", "True");
    // A load that is not at start-up never runs the updater, even with update at start-up on.
    Model().LoadSettings(false);
    EXPECT_TRUE(runs.empty());
    Model().LoadSettings(true);
    // Each run is recorded as program, arguments, folder and flag joined by bars; a silent update
    // passes /R:0 /s:0 in place of 0.
    EXPECT_EQ(runs, std::vector<std::string>{std::string(kAppFolder) + "\\update.exe|0|c:\\|1"});
    Store("\\Live Update", "Is Silent Update", "True");
    runs.clear();
    Model().LoadSettings(true);
    EXPECT_EQ(runs, std::vector<std::string>{std::string(kAppFolder) + "\\update.exe|/R:0 /s:0|c:\\|1"});
    EXPECT_EQ(scheduleOn, 0);
    // A schedule type together with timed update switches the timer on, which the fixture records
    // as 2.
    Store("\\Schedule Settings", "Schedule Type", "3");
    Store("\\Live Update", "Is Update At Time", "True");
    Model().LoadSettings(false);
    EXPECT_EQ(scheduleOn, 2);
    Store("\\General Settings", "Is Process Periority High", "True");
    Model().LoadSettings(false);
    EXPECT_TRUE(priorities.back());
}

// The counters of threats detected and handled are saved alone, as a run of actions goes; the
// rest waits.
TEST_F(SettingsTest, TheCountersOfThreatsHandledAreSavedAlone) {
    Model().LoadSettings(true);
    Model().Settings().NumberOfDetectedThreats = 7;
    Model().Settings().NumberOfRemovedThreats = 3;
    Model().Settings().NumberOfQuarantinedThreats = 2;
    Model().Settings().NumberOfIgnoredThreats = 1;
    Model().Settings().NumberOfScans = 9;
    // Is Save Logs is flipped in memory only; it must stay as stored, showing that nothing but the
    // threat counters is written.
    Model().Settings().IsSaveLogs = !Model().Settings().IsSaveLogs;
    const std::string logsBefore = Stored("\\General Settings", "Is Save Logs");
    Model().SaveStatusCounters();
    EXPECT_EQ(Stored("\\Status", "Number of detected Threats"), "7");
    EXPECT_EQ(Stored("\\Status", "Number Of Removed Threats"), "3");
    EXPECT_EQ(Stored("\\Status", "Number Of Quarantined Threats"), "2");
    EXPECT_EQ(Stored("\\Status", "Number Of Ignored Threats"), "1");
    // Number Of Scans is no threat counter, so it keeps the 0 stored by the first load.
    EXPECT_EQ(Stored("\\Status", "Number Of Scans"), "0");
    EXPECT_EQ(Stored("\\General Settings", "Is Save Logs"), logsBefore);
}

TEST_F(SettingsTest, ASaveThatFailsWritesEveryOtherValueReportsEachFailureAndThrows) {
    Model().LoadSettings(true);
    Model().Settings().NumberOfScans = 4;
    Model().Settings().IsSaveLogs = false;
    // The fixture's reg command protects the Status key, so every write under it fails.
    const auto run = RunBuiltCommand("reg", "protect \"HKCU\\Software\\Vantrell\\Settings\\Status\"", true);
    ASSERT_EQ(run.code, 0) << run.out;
    errors.clear();
    EXPECT_THROW(Model().SaveSettings(), win::RuntimeError);
    // Each failing Status value is reported once, six in all. SaveSettings throws only after
    // writing everything else, so Is Save Logs holds False.
    EXPECT_EQ(ErrorsOf("Save Settings"), 6u) << testing::PrintToString(errors);
    EXPECT_EQ(Stored("\\General Settings", "Is Save Logs"), "False");
    EXPECT_EQ(Stored("\\Status", "Number Of Scans"), "0");
}

TEST_F(SettingsTest, SettingsReachTheMovieInOrder) {
    auto& s = Model().Settings();
    s.ScanMode = 1;
    s.ScheduleType = 3;
    s.Day = 15;
    s.DayName = "Friday";
    s.PM = true;
    s.IsSaveLogs = true;
    s.QurantinePath = "C:\\Q";
    // CurrentAm is given a value beforehand; with Am false it is not written and keeps that value.
    flash.SetVariable("_root.CurrentAm", "keep");
    flash.ClearCalls();
    Model().SetSettingsIntoFlash();
    const auto names = VariablesSet();
    const std::vector<std::string> head = {"_root.ScanningType", "_root.CustomScanCheck", "_root.DeepScanCheck",
                                           "_root.QuickScanCheck", "_root.SPPH", "_root.ASLF"};
    ASSERT_GE(names.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6), head);
    EXPECT_EQ(flash.GetVariable("_root.ScanningType"), "DeepScan");
    EXPECT_EQ(flash.GetVariable("_root.DeepScanCheck"), "1");
    EXPECT_EQ(flash.GetVariable("_root.QuickScanCheck"), "0");
    // A weekly schedule sets weeklyBtn and leaves noneBtn unset.
    EXPECT_EQ(flash.GetVariable("_root.weeklyBtn"), "1");
    EXPECT_EQ(flash.GetVariable("_root.noneBtn"), "");
    EXPECT_EQ(flash.GetVariable("_root.TypeOfSchedule"), "Weekly");
    EXPECT_EQ(flash.GetVariable("_root.currentD"), "15");
    EXPECT_EQ(flash.GetVariable("_root.CurrentDayName"), "Friday");
    EXPECT_EQ(flash.GetVariable("_root.CurrentPm"), "1");
    EXPECT_EQ(flash.GetVariable("_root.CurrentAm"), "keep");
    EXPECT_EQ(flash.GetVariable("_root.ASLF"), "1");
    EXPECT_EQ(flash.GetVariable("_root.QuarantinedPath"), "C:\\Q");
    EXPECT_EQ(flash.GetVariable("_root.NumberOfQuarantinedItems"), "0");
    // The list counts come right after CurrentPm, the last settings variable set here.
    const auto lists = std::find(names.begin(), names.end(), "_root.NumberOfQuarantinedItems");
    ASSERT_NE(lists, names.end());
    EXPECT_EQ(*(lists - 1), "_root.CurrentPm");

    // An unknown mode and schedule type set none of their variables.
    s.ScanMode = 3;
    s.ScheduleType = 7;
    flash.ClearCalls();
    Model().SetSettingsIntoFlash();
    for (const auto& name : VariablesSet()) {
        EXPECT_NE(name, "_root.ScanningType");
        EXPECT_NE(name, "_root.TypeOfSchedule");
    }
}

TEST_F(SettingsTest, EverySettingsVariableIsSetOnceInItsOrder) {
    auto& s = Model().Settings();
    s.ScanMode = 2;
    s.ScheduleType = 1;
    // Every timing switch is on, so each conditional variable is set. The list gives the full
    // order, ending with the four list counts.
    s.Am = s.PM = s.IsUpdateManual = s.IsUpdateUpdateAtStartUp = s.IsUpdateAtTime = s.IsUpdateAM = s.IsUpdatePM = true;
    Model().SetSettingsIntoFlash();
    const std::vector<std::string> expected = {
        "_root.ScanningType", "_root.DeepScanCheck", "_root.QuickScanCheck", "_root.CustomScanCheck", "_root.SPPH",
        "_root.ASLF", "_root.AMSTWS", "_root.SM1", "_root.SMFAF", "_root.QuarantinedPath", "_root.LogFilesPath",
        "_root.SDMPWS", "_root.SAUA", "_root.SM", "_root.SR", "_root.SC", "_root.SFF", "_root.Advanced_S", "_root.DSSRF",
        "_root.dailyBtn", "_root.currentD", "_root.CurrentDayNumber", "_root.TypeOfSchedule", "_root.CurrentDayName",
        "_root.CurrentHour", "_root.CurrentMinute", "_root.CurrentHour_LU", "_root.CurrentMinute_LU", "_root.ESS",
        "_root.EMAMPS", "_root.HS", "_root.LSPS", "_root.SS", "_root.EBHS", "_root.EIEFS", "_root.AXI", "_root.IETS",
        "_root.BHOSH", "_root.CurrentAm", "_root.CurrentPm", "_root.MUD", "_root.UAPS", "_root.TTLU",
        "_root.CurrentAm_LU", "_root.CurrentPm_LU", "_root.NumberOfQuarantinedItems", "_root.NumberOfIgnoredItems",
        "_root.NumberOfAllowedItems", "_root.NumberOfBlockedItems"};
    EXPECT_EQ(VariablesSet(), expected);
    EXPECT_EQ(flash.GetVariable("_root.ScanningType"), "CustomScan");
    EXPECT_EQ(flash.GetVariable("_root.CustomScanCheck"), "1");
    EXPECT_EQ(flash.GetVariable("_root.TypeOfSchedule"), "Daily");
}

// The movie shows every switch of the settings page by the variable its row names, one at a time
// turned on among switches turned off.
TEST_F(SettingsTest, EverySwitchIsShownByItsOwnVariable) {
    for (const auto& row : settings::SettingsTable()) {
        // Rows without a page variable are not switches of the settings page.
        if (row.page.variable == nullptr) continue;
        SCOPED_TRACE(row.name);
        auto& s = Model().Settings();
        for (const auto& other : settings::SettingsTable())
            if (other.page.variable != nullptr) s.*std::get<bool ProgramSettingsRecord::*>(other.field) = false;
        s.*std::get<bool ProgramSettingsRecord::*>(row.field) = true;
        Model().SetSettingsIntoFlash();
        for (const auto& other : settings::SettingsTable()) {
            if (other.page.variable == nullptr) continue;
            EXPECT_EQ(flash.GetVariable(other.page.variable), &other == &row ? "1" : "0") << other.page.variable;
        }
    }
}

TEST_F(SettingsTest, ListsReachTheMovieAndOldRowsAreNotCleared) {
    // Row 1 is shown without its tags, with its fields joined by commas.
    m.WriteFile(std::string(kAppFolder) + "\\AList.lst", "0|a\r\n14|<B>Bar</B>|C:\\bar.dll\r\n2|c\r\n");
    // The \x0E byte splits the name from the level; a line without it gets an empty level.
    m.WriteFile(std::string(kAppFolder) + "\\IgList.lst", std::string("Trojan.X\x0E") + "High\r\nLonely\r\n");
    WriteQuarantineEntry(m, std::string(kAppFolder) + "\\Quarantine\\Evil");
    Model().Settings().QurantinePath = std::string(kAppFolder) + "\\Quarantine";
    Model().SetSettingsIntoFlash();
    EXPECT_EQ(flash.GetVariable("_root.NumberOfAllowedItems"), "3");
    EXPECT_EQ(flash.GetVariable("_root.NamesOfAllowedItems1"), "Bar,C:\\bar.dll");
    // No blocked list file was written, so its count is 0.
    EXPECT_EQ(flash.GetVariable("_root.NumberOfBlockedItems"), "0");
    EXPECT_EQ(flash.GetVariable("_root.NamesOfIgnoredItems0"), "Trojan.X");
    EXPECT_EQ(flash.GetVariable("_root.IgnoredItemsLevel0"), "High");
    EXPECT_EQ(flash.GetVariable("_root.NamesOfIgnoredItems1"), "Lonely");
    EXPECT_EQ(flash.GetVariable("_root.IgnoredItemsLevel1"), "");
    EXPECT_EQ(flash.GetVariable("_root.NumberOfQuarantinedItems"), "1");
    EXPECT_EQ(flash.GetVariable("_root.NamesOfQuarantinedItems0"), "Evil");
    // After the file shrinks to two rows the count becomes 2, but NamesOfAllowedItems2 still holds
    // c from the earlier three-row pass.
    m.WriteFile(std::string(kAppFolder) + "\\AList.lst", "0|a\r\n2|c\r\n");
    Model().SetSettingsIntoFlash();
    EXPECT_EQ(flash.GetVariable("_root.NumberOfAllowedItems"), "2");
    EXPECT_EQ(flash.GetVariable("_root.NamesOfAllowedItems2"), "c");
    // The ignore names are all set before the first level.
    const auto names = VariablesSet();
    const auto level = std::find(names.begin(), names.end(), "_root.IgnoredItemsLevel0");
    const auto lastName = std::find(names.begin(), names.end(), "_root.NamesOfIgnoredItems1");
    EXPECT_LT(lastName, level);
}

TEST_F(SettingsTest, LanguagesAreTheProgramFoldersOwnInfFiles) {
    // Only .inf files directly in the program folder count, in any case, so Sub\Hidden.inf and
    // notes.info are skipped and three remain.
    m.WriteFile(std::string(kAppFolder) + "\\English.inf", "[Messages]\r\n");
    m.WriteFile(std::string(kAppFolder) + "\\French.inf", "[Messages]\r\n");
    m.WriteFile(std::string(kAppFolder) + "\\DEUTSCH.INF", "[Messages]\r\n");
    m.WriteFile(std::string(kAppFolder) + "\\Sub\\Hidden.inf", "[Messages]\r\n");
    m.WriteFile(std::string(kAppFolder) + "\\notes.info", "");
    // The stored language is in lower case; the match ignores case, and strLanguage shows the
    // file's spelling.
    Model().Settings().Language = "french";
    Model().LoadLanguages();
    EXPECT_EQ(flash.GetVariable("_root.NoSupportedLanguage"), "3");
    std::set<std::string> labels;
    // The label order is not fixed, so the labels are compared as a set, and LastSelectedLang is
    // checked through the label it indexes.
    for (int n = 0; n < 3; ++n) labels.insert(flash.GetVariable("_root.LanguageLabel" + std::to_string(n)));
    EXPECT_EQ(labels, (std::set<std::string>{"English", "French", "DEUTSCH"}));
    const std::string chosen = flash.GetVariable("_root.LastSelectedLang");
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(flash.GetVariable("_root.LanguageLabel" + chosen), "French");
    EXPECT_EQ(flash.GetVariable("_root.strLanguage"), "French");
}

TEST_F(SettingsTest, NoLanguageFileSetsNoLanguageVariable) {
    // With no .inf file, nothing is set, not even a zero count.
    Model().LoadLanguages();
    EXPECT_TRUE(VariablesSet().empty());
}

}  // namespace
}  // namespace vantrell::test
