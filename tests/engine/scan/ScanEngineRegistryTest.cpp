/*
 * Exercises the registry phase of the scan engine. Each test imports registry text into the
 * fixture's machine, sets the module's threat definitions, then calls ScanRegistry,
 * InitRegistryScanItems, Test or StartScan. It compares the sink's recorded events, Infected and
 * the engine's collections with expected values. The first group covers the passes that open keys
 * and values named by definitions; the second builds the collection of entries under fixed
 * locations and runs the text pass over it. Stop tests set the stop through a sink handler or a
 * posted window message, and pacing tests count event-pump calls while tYieldEvery is changed,
 * then restore it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/platform/EngineModuleState.h"
#include "engine/platform/PacedYield.h"
#include "os/windows/Windows.h"
#include "tests/engine/scan/ScanEngineFixture.h"

namespace {

using vantrell::REG_ENTRY;
using vantrell::test::Definition;
using vantrell::test::ScanPhaseTest;

// Joins key, value name and data text inside one definition value; progress events show ":" in its
// place, as the KeyAndValue and DataText expectations show.
const std::string S(1, '\x0E');
// Spelled with a lowercase "run" although kLocations imports "Run": the collected entries and
// progress events compared against it carry this spelling.
const std::string kRun = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\run";
const std::string kExt = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Extensions";

// Abc, abX and Xab differ in case and first letters, so the pattern "Ab*" takes Abc and abX but
// never Xab. Toolbar's RunBar, runOther and Keep let "Run*" match two names case ignored and leave
// Keep.
const char* const kStore = R"([HKEY_LOCAL_MACHINE\SOFTWARE\Evil]
"Run"="c:\\evil\\bar.exe"
"Empty"=""

[HKEY_LOCAL_MACHINE\SOFTWARE\Abc]

[HKEY_LOCAL_MACHINE\SOFTWARE\abX]

[HKEY_LOCAL_MACHINE\SOFTWARE\Xab]

[HKEY_CURRENT_USER\Software\Toolbar]
"RunBar"="1"
"runOther"="2"
"Keep"="3"
)";

// The scan locations emptied of what a new machine holds there, then a small known content.
const char* const kLocations = R"([-HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run]
[-HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\RunOnce]
[-HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\SharedDLLs]
[-HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run]
[-HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\RunOnce]
[-HKEY_LOCAL_MACHINE\Software\Microsoft\Internet Explorer]
[-HKEY_CURRENT_USER\Software\Microsoft\Internet Explorer]
[-HKEY_USERS\.Default\Software\Microsoft\Internet Explorer]
[-HKEY_CLASSES_ROOT\Software\Microsoft\Windows\CurrentVersion\Internet Settings\User Agent\Post Platform]
[-HKEY_CLASSES_ROOT\CLSID]

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run]
"Good"="C:\\Program Files\\Good\\good.exe"
"Bad"="C:\\WINDOWS\\SYSTEM32\\EVILBHO.DLL /start"
"Blank"=""

[HKEY_LOCAL_MACHINE\Software\Microsoft\Internet Explorer\Extensions\{AAA}]
"Exec"="c:\\tools\\x.exe"

[HKEY_CLASSES_ROOT\CLSID\{11111111-EVIL}]
@="EvilBho"

[HKEY_CLASSES_ROOT\CLSID\{22222222-GOOD}\InprocServer32]
@="c:\\good.dll"
)";

// Flattens each entry to "key|value name|data|iMatchIndex" so whole collections compare as string
// vectors; the Blank value under Run becomes kRun + "|Blank||2".
std::vector<std::string> Texts(const vantrell::REG_ENTRIES& entries) {
    std::vector<std::string> out;
    for (const REG_ENTRY& e : entries)
        out.push_back(e.sItem[0] + "|" + e.sItem[1] + "|" + e.sItem[2] + "|" + std::to_string(e.iMatchIndex));
    return out;
}

// ---- The five passes that read the registry themselves ----

struct PassCase {
    const char* name;
    // The definition field the pass reads; every finding event and Items lookup of the case names
    // it.
    int field;
    // Appended to the field after its empty placeholder, so the first value listed here sits at
    // index 1 of the loaded field.
    std::vector<std::string> values;
    std::vector<std::string> events;  // after StartScanningRegistry and the pass-1 placeholder
    std::vector<std::string> items;   // what Infected holds for the field afterwards
};

class RegistryPassTest : public ScanPhaseTest, public ::testing::WithParamInterface<PassCase> {};

// Only one definition is loaded, so every SpyRegItemFound event names definition 0.
TEST_P(RegistryPassTest, FindsRecordsAndReportsEachValue) {
    const PassCase& c = GetParam();
    Import(kStore);
    ModuleState().DBThreats = {Definition("Threat", {{c.field, c.values}})};
    engine().ScanRegistry(Infected);

    // Every run opens with the phase's start event and one empty progress text per definition,
    // whatever the field.
    std::vector<std::string> expected{"StartScanningRegistry", "CurrentScannedRegItem "};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(sink->events, expected);
    EXPECT_EQ(Items(0, c.field), c.items);
    // reported gathers error reports; a clean pass over an imported store must leave it empty.
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// Texts without a separator, as the last value of KeyAndValue, ValuePattern and DataText, give no
// event at all. Texts naming a missing key, value or pattern still give a progress event but no
// finding. The name generator titles each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Fields, RegistryPassTest,
    ::testing::Values(
        // A key that opens; the found key is expanded into its values by the recorder first.
        PassCase{"KeyExists", 14,
                 {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing"},
                 {"SpyRegItemFound 0 14 0", "SpyRegItemFound 0 14 0", "SpyRegItemFound 0 14 0",
                  "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil",
                  "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing"},
                 {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil"}},
        PassCase{"KeyPattern", 42,
                 {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Ab*", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nothing*"},
                 {"SpyRegItemFound 0 42 0", "SpyRegItemFound 0 42 1",
                  "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Ab*",
                  "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Nothing*"},
                 {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Abc", "HKEY_LOCAL_MACHINE\\SOFTWARE\\abX"}},
        // The short root is written in full in the progress text only: the value is a copy's part.
        PassCase{"KeyAndValue", 13,
                 {"HKCU\\Software\\Toolbar" + S + "RunBar", "HKEY_CURRENT_USER\\Software\\Toolbar" + S,
                  "HKEY_CURRENT_USER\\Software\\Toolbar" + S + "Missing", "HKEY_CURRENT_USER\\Software\\Toolbar"},
                 {"SpyRegItemFound 0 13 0", "CurrentScannedRegItem HKEY_CURRENT_USER\\Software\\Toolbar:RunBar",
                  "SpyRegItemFound 0 13 1", "CurrentScannedRegItem HKEY_CURRENT_USER\\Software\\Toolbar:",
                  "CurrentScannedRegItem HKEY_CURRENT_USER\\Software\\Toolbar:Missing"},
                 {"HKCU\\Software\\Toolbar" + S + "RunBar", "HKEY_CURRENT_USER\\Software\\Toolbar" + S}},
        PassCase{"ValuePattern", 43,
                 {"HKEY_CURRENT_USER\\Software\\Tool*" + S + "Run*", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ab*" + S,
                  "HKEY_CURRENT_USER\\Software\\Tool*"},
                 {"SpyRegItemFound 0 43 0", "SpyRegItemFound 0 43 1",
                  "CurrentScannedRegItem HKEY_CURRENT_USER\\Software\\Tool*:Run*", "SpyRegItemFound 0 43 2",
                  "SpyRegItemFound 0 43 3", "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Ab*:"},
                 {"HKEY_CURRENT_USER\\Software\\Toolbar" + S + "RunBar",
                  "HKEY_CURRENT_USER\\Software\\Toolbar" + S + "runOther", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Abc",
                  "HKEY_LOCAL_MACHINE\\SOFTWARE\\abX"}},
        PassCase{"DataText", 17,
                 {"HKLM\\SOFTWARE\\Evil" + S + "Run" + S + "EVIL\\BAR", "HKLM\\SOFTWARE\\Evil" + S + "Run" + S,
                  "HKLM\\SOFTWARE\\Evil" + S + "Missing" + S, "HKLM\\SOFTWARE\\Evil" + S + "Empty" + S,
                  "HKLM\\SOFTWARE\\Evil" + S + "Run"},
                 // The second text names the same value Run: one place, recorded by the first.
                 {"SpyRegItemFound 0 17 0", "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil:Run",
                  "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil:Run",
                  "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil:Missing",
                  "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil:Empty"},
                 {"HKLM\\SOFTWARE\\Evil" + S + "Run" + S + "EVIL\\BAR"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Key values written with a short root are replaced by the full root in the loaded definition
// itself, so the values read back after the scan differ from those loaded.
TEST_F(ScanPhaseTest, AShortRootInAKeyValueIsWrittenInFullIntoTheLoadedDefinition) {
    Import(kStore);
    ModuleState().DBThreats = {Definition("Threat", {{14, {"HKLM\\SOFTWARE\\Evil"}}, {42, {"HKLM\\SOFTWARE\\Ab*\\"}}})};
    engine().ScanRegistry(Infected);
    const auto defs = ModuleState().DBThreats.Records();
    // Index 1 is the first value after the empty placeholder.
    EXPECT_EQ(defs[0].Fields[14].sValues[1], "HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil");
    // The pattern loses its trailing backslash only; its root is not opened by that name.
    EXPECT_EQ(defs[0].Fields[42].sValues[1], "HKLM\\SOFTWARE\\Ab*");
    EXPECT_EQ(Items(0, 14), (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil"}));
    // The pattern still finds Abc and abX, though its loaded value keeps the short root.
    EXPECT_EQ(Items(0, 42).size(), 2u);
}

// The passes run field by field over all definitions, here 14, then 13, then 43, then 17, not
// definition by definition. A place found by an earlier pass is skipped by the later ones.
TEST_F(ScanPhaseTest, EveryDefinitionReportsItsEmptyPlaceholderAndThePassesRunInOrder) {
    Import(kStore);
    ModuleState().DBThreats = {
        Definition("A", {{17, {"HKLM\\SOFTWARE\\Evil" + S + "Run" + S + "bar"}},
                         {13, {"HKLM\\SOFTWARE\\Evil" + S + "Run"}}}),
        Definition("B", {{43, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Xa*" + S}}, {14, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Xab"}}}),
    };
    // One empty progress text is reported per definition before any pass, two here for A and B.
    engine().ScanRegistry(Infected);
    EXPECT_EQ(sink->events,
              (std::vector<std::string>{
                  "StartScanningRegistry", "CurrentScannedRegItem ", "CurrentScannedRegItem ",
                  "SpyRegItemFound 0 14 0", "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Xab",
                  "SpyRegItemFound 1 13 0", "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil:Run",
                  // B's key Xab, found by its key value already, is not found again by the pattern.
                  "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Xa*:",
                  // A's value Run, found by its name already, is not found again by the text of its data.
                  "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil:Run"}));
    // Infected lists definitions in the order of their first finding: B, found by the first pass,
    // comes before A.
    ASSERT_EQ(Infected.size(), 2u);
    EXPECT_EQ(Infected[0].Name, "B");
    EXPECT_EQ(Infected[1].Name, "A");
}

// Test returns every match of a wildcard, each preceded by S, with the key's case as stored. A
// value pattern gives key + "|#|" + value name; a plain name like Keep gives an empty string
// though the value exists.
TEST_F(ScanPhaseTest, TestGivesTheWildcardExpansionAsItIs) {
    Import(kStore);
    EXPECT_EQ(engine().Test("HKEY_LOCAL_MACHINE\\SOFTWARE\\AB*\\", ""),
              S + "HKEY_LOCAL_MACHINE\\SOFTWARE\\Abc" + S + "HKEY_LOCAL_MACHINE\\SOFTWARE\\abX");
    EXPECT_EQ(engine().Test("HKEY_CURRENT_USER\\Software\\Toolbar", "*Other"),
              S + "HKEY_CURRENT_USER\\Software\\Toolbar|#|runOther");
    EXPECT_EQ(engine().Test("HKEY_CURRENT_USER\\Software\\Toolbar", "Keep"), "");
}

// ---- The collected entries and the pass over them ----

struct LocationCase {
    // Test name suffix for the instance.
    const char* name;
    // Copied into IsDeepMode before the collection is built.
    bool deep;
    // The expected collection, flattened by Texts.
    std::vector<std::string> entries;
};

class RegistryLocationsTest : public ScanPhaseTest, public ::testing::WithParamInterface<LocationCase> {};

// Quick mode: the Run values in stored order, each with match index 2, then the extension key
// itself with index 0 and empty name and data, then its value. The Blank value is collected,
// though the text pass finds nothing in it.
const std::vector<std::string> kQuickEntries{
    kRun + "|Good|C:\\Program Files\\Good\\good.exe|2",
    kRun + "|Bad|C:\\WINDOWS\\SYSTEM32\\EVILBHO.DLL /start|2",
    kRun + "|Blank||2",
    kExt + "\\{AAA}|||0",
    kExt + "\\{AAA}|Exec|c:\\tools\\x.exe|2",
};

// Deep mode adds the CLSID sub-keys, first as bare names with index 0, then each key's default
// value under its full path with an empty value name.
std::vector<std::string> DeepEntries() {
    std::vector<std::string> e = kQuickEntries;
    e.insert(e.end(), {"{11111111-EVIL}|||0", "{22222222-GOOD}|||0",
                       "HKEY_CLASSES_ROOT\\CLSID\\{11111111-EVIL}||EvilBho|2",
                       "HKEY_CLASSES_ROOT\\CLSID\\{22222222-GOOD}\\InprocServer32||c:\\good.dll|2"});
    return e;
}

// kLocations deletes what a new machine holds at these locations first, so only its own content is
// collected.
TEST_P(RegistryLocationsTest, CollectsTheFixedLocationsInTheirOrderAndAgainWithoutDuplicates) {
    Import(kLocations);
    engine().IsDeepMode = GetParam().deep;
    engine().InitRegistryScanItems();
    EXPECT_EQ(Texts(engine().RegScanItems), GetParam().entries);
    // Both modes keep 14 location values; Keys holds one list in quick mode and two in deep.
    EXPECT_EQ(engine().RegLocationLists.Values.size(), 14u);
    EXPECT_EQ(engine().RegLocationLists.Keys.size(), GetParam().deep ? 2u : 1u);
    // A second build, as after a scan stopped in its registry phase, gives the same.
    engine().InitRegistryScanItems();
    EXPECT_EQ(Texts(engine().RegScanItems), GetParam().entries);
    // After the second build AllValues holds as many lists as Keys did, so nothing was appended
    // twice.
    EXPECT_EQ(engine().RegLocationLists.AllValues.size(), GetParam().deep ? 2u : 1u);
    EXPECT_TRUE(reported.empty()) << reported.front();
}

INSTANTIATE_TEST_SUITE_P(Modes, RegistryLocationsTest,
                         ::testing::Values(LocationCase{"Quick", false, kQuickEntries},
                                           LocationCase{"Deep", true, DeepEntries()}),
                         [](const auto& info) { return std::string(info.param.name); });

// SetUp builds the collection once per test, so every test starts with exactly the kQuickEntries
// collection and three definitions reading field 12.
class CollectedPassTest : public ScanPhaseTest {
protected:
    void SetUp() override {
        ScanPhaseTest::SetUp();
        Import(kLocations);
        // The matches come in definition and value order, not in the order they occur in the text.
        ModuleState().DBThreats = {
            Definition("Alpha", {{12, {"evilbho.dll", "nomatch"}}}),
            Definition("Beta", {{12, {"system32", "{aaa}"}}}),
            Definition("Gamma", {{12, {"evilbho"}}}),
        };
        engine().InitRegistryScanItems();
    }
    // Drops four events: the phase's start and the three empty per-definition progress texts,
    // leaving only the pass over the collection.
    std::vector<std::string> Pass5Events() const {
        return std::vector<std::string>(sink->events.begin() + 4, sink->events.end());
    }
};

// Texts match ignoring case ("evilbho.dll" inside "EVILBHO.DLL"), and an entry's findings follow
// definition order, then value order. After the pass the collection and location lists are
// emptied.
TEST_F(CollectedPassTest, FindsTextsCaseIgnoredInDefinitionOrderAndEmptiesTheCollection) {
    engine().ScanRegistry(Infected);
    EXPECT_EQ(Pass5Events(),
              (std::vector<std::string>{
                  "CurrentScannedRegItem " + kRun,
                  "SpyRegItemFound 0 12 0", "SpyRegItemFound 1 12 0", "SpyRegItemFound 2 12 0",
                  "CurrentScannedRegItem " + kRun,
                  // The entry with empty data reports nothing; the found key is expanded first.
                  "SpyRegItemFound 1 12 1", "SpyRegItemFound 1 12 1", "CurrentScannedRegItem " + kExt + "\\{AAA}",
                  "CurrentScannedRegItem " + kExt + "\\{AAA}"}));
    // A found item reads "text|#|key|#|value name". The extension key's match ends in an empty
    // name because it came from the key's own entry.
    EXPECT_EQ(Items(0, 12), (std::vector<std::string>{"evilbho.dll|#|" + kRun + "|#|Bad"}));
    EXPECT_EQ(Items(1, 12),
              (std::vector<std::string>{"system32|#|" + kRun + "|#|Bad", "{aaa}|#|" + kExt + "\\{AAA}|#|"}));
    EXPECT_EQ(Items(2, 12), (std::vector<std::string>{"evilbho|#|" + kRun + "|#|Bad"}));
    EXPECT_TRUE(engine().RegScanItems.empty());
    EXPECT_TRUE(engine().RegLocationLists.Values.empty());
    EXPECT_TRUE(engine().RegLocationLists.KeysValues.empty());
    EXPECT_TRUE(engine().RegLocationLists.Keys.empty());
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// An empty text matches nothing, yet each of the five entries gets its progress event. Two events
// are skipped here: the start and the one definition's placeholder.
TEST_F(CollectedPassTest, WithoutAnyTextEveryEntryIsReportedAndNothingFound) {
    ModuleState().DBThreats = {Definition("Alpha", {{12, {""}}})};
    engine().ScanRegistry(Infected);
    EXPECT_EQ(std::vector<std::string>(sink->events.begin() + 2, sink->events.end()),
              (std::vector<std::string>{"CurrentScannedRegItem " + kRun, "CurrentScannedRegItem " + kRun,
                                        "CurrentScannedRegItem " + kRun, "CurrentScannedRegItem " + kExt + "\\{AAA}",
                                        "CurrentScannedRegItem " + kExt + "\\{AAA}"}));
    EXPECT_TRUE(Infected.empty());
}

// Each case stops the scan from inside the sink's handler at one chosen event.
struct StopCase {
    const char* name;
    std::string stopOn;                // the event whose handler asks the scan to stop
    std::vector<std::string> events;   // the pass over the collection up to the stop
};

class CollectedStopTest : public CollectedPassTest, public ::testing::WithParamInterface<StopCase> {};

// A stop during the pass leaves the collection and location lists filled: only a pass that runs to
// its end empties them.
TEST_P(CollectedStopTest, AStopFromAHandlerEndsThePhaseAtTheNextValueAndKeepsTheCollection) {
    sink->onEvent = [&](const std::string& e) {
        if (e == GetParam().stopOn) engine().StopScan();
    };
    engine().ScanRegistry(Infected);
    EXPECT_EQ(Pass5Events(), GetParam().events);
    EXPECT_EQ(engine().RegScanItems.size(), kQuickEntries.size());
    EXPECT_EQ(engine().RegLocationLists.Values.size(), 14u);
}

// A stop set by a finding is seen before the next value is checked. After the last definition the
// entry still reports its progress, and the following entry's check ends the phase.
INSTANTIATE_TEST_SUITE_P(
    Stops, CollectedStopTest,
    ::testing::Values(
        // More values follow the finding: the next one's check ends the phase.
        StopCase{"AfterAFirstValue", "SpyRegItemFound 0 12 0",
                 {"CurrentScannedRegItem " + kRun, "SpyRegItemFound 0 12 0"}},
        // The last value of the last definition: the entry still reports, the next entry stops.
        StopCase{"AfterTheLastValue", "SpyRegItemFound 2 12 0",
                 {"CurrentScannedRegItem " + kRun, "SpyRegItemFound 0 12 0", "SpyRegItemFound 1 12 0",
                  "SpyRegItemFound 2 12 0", "CurrentScannedRegItem " + kRun}},
        StopCase{"AtAProgressEvent", "CurrentScannedRegItem " + kRun, {"CurrentScannedRegItem " + kRun}}),
    [](const auto& info) { return std::string(info.param.name); });

// StopScan through the thread's message loop: a message posted to a window of the scanning
// thread, whose procedure asks the scan to stop when a yield dispatches it.
constexpr win::UINT kStopMessage = 0x0400 + 7;
// Set only while ScanRegistry runs and cleared before the window is destroyed, so a message
// dispatched outside that span stops nothing.
ScanEngine* g_stopTarget = nullptr;
// Answers the posted stop message by stopping g_stopTarget and hands every other message to the
// default procedure.
win::LRESULT StopWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    if (msg == kStopMessage && g_stopTarget) {
        g_stopTarget->StopScan();
        return 0;
    }
    return win::DefWindowProc(hwnd, msg, w, l);
}

// The stop arrives only when the phase yields and the loop dispatches the posted message. That
// happens during the second pattern, after its finding began, so Xa* is still recorded and
// reported while Evi*, field 13 and the collected text pass never run.
TEST_F(ScanPhaseTest, AStopPostedDuringThePatternPassEndsThePhaseAtTheNextPattern) {
    Import(kStore);
    Import(kLocations);
    ModuleState().DBThreats = {Definition(
        "Threat", {{42, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Ab*", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Xa*",
                         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Evi*"}},
                   {13, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil" + S + "Run"}},
                   {12, {"good"}}})};
    // Built before the scan so the check at the end can show that a stopped phase keeps the
    // collection.
    engine().InitRegistryScanItems();
    const size_t collected = engine().RegScanItems.size();
    win::WNDCLASS wc;
    wc.lpfnWndProc = &StopWindowProc;
    wc.lpszClassName = "RegistryScanStopper";
    win::RegisterClass(&wc);
    // Created on the scanning thread, so the posted message waits in this thread's queue until a
    // yield dispatches it.
    const win::HWND window =
        win::CreateWindowEx(0, "RegistryScanStopper", "", 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(window, 0u);
    g_stopTarget = &engine();
    // Posts when the first pattern's progress is reported, after both its findings.
    sink->onEvent = [&](const std::string& e) {
        if (e == "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Ab*") win::PostMessage(window, kStopMessage, 0, 0);
    };
    engine().ScanRegistry(Infected);
    g_stopTarget = nullptr;
    win::DestroyWindow(window);
    win::UnregisterClass("RegistryScanStopper", nullptr);
    // The second pattern was already under way when the stop arrived: it is recorded and reported.
    EXPECT_EQ(sink->events, (std::vector<std::string>{
                                "StartScanningRegistry", "CurrentScannedRegItem ", "SpyRegItemFound 0 42 0",
                                "SpyRegItemFound 0 42 1", "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Ab*",
                                "SpyRegItemFound 0 42 2", "CurrentScannedRegItem HKEY_LOCAL_MACHINE\\SOFTWARE\\Xa*"}));
    EXPECT_TRUE(engine().bStopScan);
    EXPECT_EQ(engine().RegScanItems.size(), collected);
    EXPECT_GT(collected, 0u);
}

// StartScan with IsScanReg runs the registry phase and returns a recordset with one record per
// finding. The collection is emptied by the time the scan ends.
TEST_F(ScanPhaseTest, AScanWithTheRegistryPhaseFindsThroughStartScan) {
    Import(kStore);
    ModuleState().DBThreats = {Definition("Threat", {{13, {"HKEY_CURRENT_USER\\Software\\Toolbar" + S + "Keep"}}})};
    engine().IsScanReg = true;
    const ADODB::RecordsetPtr rs = engine().StartScan(Infected);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(sink->Milestones(),
              (std::vector<std::string>{"StartScanningRegistry", "SpyRegItemFound 0 13 0", "ScanFinished"}));
    EXPECT_TRUE(engine().RegScanItems.empty());
}

// The phase runs the toolkit's loop once its time has come, not once a definition in every pass
// (its turn costs as much idle as busy); with no time between, at every definition still.
TEST_F(ScanPhaseTest, TheToolkitsLoopRunsWhenItsTimeHasComeNotAtEveryDefinition) {
    // The collection is built once to assert it is non-empty. The lambda builds it again after
    // loading its own definitions.
    Import(kStore);
    Import(kLocations);
    engine().InitRegistryScanItems();
    ASSERT_GT(engine().RegScanItems.size(), 0u);
    // Forty definitions, each with one value in four passes, none of which matches, so only pacing
    // decides how often the loop runs.
    const auto pumps = [&](std::chrono::nanoseconds every) {
        std::vector<vantrell::DB_THREAT> threats;
        for (int i = 0; i < 40; ++i) {
            const std::string n = std::to_string(i);
            threats.push_back(Definition("T" + n, {{14, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\None" + n}},
                                                   {13, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\None" + n + S + "V"}},
                                                   {12, {"NO SUCH TEXT " + n}},
                                                   {17, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil" + S + "Run" + S + "none" + n}}}));
        }
        ModuleState().DBThreats = threats;
        engine().InitRegistryScanItems();
        int count = 0;
        // Every run of the thread's event loop bumps count instead of dispatching.
        win::SetThreadEventPump([&] { ++count; });
        const auto pace = vantrell::tYieldEvery;
        vantrell::tYieldEvery = every;
        EXPECT_EQ(engine().ScanRegistry(Infected), 0);
        vantrell::tYieldEvery = pace;
        win::SetThreadEventPump({});
        return count;
    };
    // With an hour between turns, the loop never runs. With no time between, it runs at least once
    // per definition in each of the four passes, 4 × 40 = 160.
    EXPECT_EQ(pumps(std::chrono::hours(1)), 0);
    EXPECT_GE(pumps({}), 4 * 40);
}

// The matcher over the texts inside collected entries is built in parts of thousands of nodes,
// each far longer than a quick step: the loop runs after every part whose time has come, not
// only after every few of them.
TEST_F(ScanPhaseTest, TheTextMatcherLetsTheLoopRunAfterEachPartOfItsBuildOnceItsTimeHasCome) {
    // Only the collected entries are imported: no registry key from kStore is needed for the text
    // pass.
    Import(kLocations);
    // Ten texts of 50,000 bytes that share no prefix: about 500,000 nodes, some 240 parts.
    std::vector<vantrell::DB_THREAT> threats;
    for (int i = 0; i < 10; ++i) {
        std::string text = std::to_string(i) + "#";
        // Each text starts with its own digit and "#", then numbers k × 7919 + i with commas until
        // it reaches 50,000 bytes; for i = 2 it begins "2#2,7921,".
        for (int k = 0; text.size() < 50000; ++k) text += std::to_string(k * 7919 + i) + ",";
        threats.push_back(Definition("T" + std::to_string(i), {{12, {text}}}));
    }
    ModuleState().DBThreats = threats;
    engine().InitRegistryScanItems();
    int count = 0;
    win::SetThreadEventPump([&] { ++count; });
    const auto pace = vantrell::tYieldEvery;
    // One nanosecond between turns: the time of every part has come by the time the part ends.
    vantrell::tYieldEvery = std::chrono::nanoseconds(1);
    EXPECT_EQ(engine().ScanRegistry(Infected), 0);
    vantrell::tYieldEvery = pace;
    win::SetThreadEventPump({});
    // At least 200 of the roughly 240 parts must have let the loop run.
    EXPECT_GE(count, 200) << count;
}

}  // namespace
