/*
 * Drives the scan engine through its COM object and its inner ScanEngine. It checks option flags,
 * the fixed order of phase events, stop requests, re-entrant starts, the session log's lifetime
 * and the results recordset. Most tests set the engine's flags directly, call StartScan with the
 * fixture's Infected list and then read what the recorder sink collected. To act in the middle of
 * a scan, a test hooks the recorder's onEvent or the thread event pump. A stop fixture builds many
 * class ids so that the deep registry listing yields often enough to count the yields left after a
 * stop.
 */
#include "engine/scan/ScanEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/PacedYield.h"
#include "engine/scan/ScanEngineObject.h"
#include "os/com/ComEvents.h"
#include "os/registry/Registry.h"
#include "os/shell/ShellUi.h"
#include "os/windows/Windows.h"
#include "tests/engine/scan/ScanEngineFixture.h"
#include "tests/engine/scan/ScanEventRecorder.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::ScanEngineObjectTest;
using vantrell::test::TestMachine;

// Number 0 marks a failed system call that writes no log line (an unreadable process).
class ScanEngineTest : public ScanEngineObjectTest {
protected:
    ScanEngineTest() : ScanEngineObjectTest(false) {}
};

TEST_F(ScanEngineTest, ANewObjectReadsFalseAndTheRegistryOptionDecidesDeepModeWhenWrittenLast) {
    using S = engine::_ScanEngine;
    // Member-function pointers let one loop check every getter; v starts at 1, so a getter that
    // wrote nothing would fail the VARIANT_FALSE check.
    for (auto get : {&S::get_IsScanMemory, &S::get_IsScanReg, &S::get_IsScanFilesFolders, &S::get_IsScanCookies,
                     &S::get_IsDeepMode, &S::get_IsAdvanced, &S::get_IsCustomScan, &S::get_IsScanAllusersAccounts,
                     &S::get_IsSuspendMemPro}) {
        win::VARIANT_BOOL v = 1;
        ASSERT_EQ((object.Get()->*get)(&v), win::S_OK);
        EXPECT_EQ(v, win::VARIANT_FALSE);
    }
    // The registry deep option and IsDeepMode set the same reading, and whichever was put last
    // decides get_IsDeepMode. True through the registry option reads True; True through IsDeepMode
    // followed by False through the registry option reads False.
    win::VARIANT_BOOL t = win::VARIANT_TRUE, f = win::VARIANT_FALSE, v = 0;
    object->put_IsDeepCustomScanRegistry(&t);
    object->get_IsDeepMode(&v);
    EXPECT_EQ(v, win::VARIANT_TRUE);
    object->put_IsDeepMode(&t);
    object->put_IsDeepCustomScanRegistry(&f);
    object->get_IsDeepMode(&v);
    EXPECT_EQ(v, win::VARIANT_FALSE);
    // Any non-zero value written reads back as True, all bits set.
    win::VARIANT_BOOL one = 1;
    object->put_IsScanReg(&one);
    object->get_IsScanReg(&v);
    EXPECT_EQ(v, win::VARIANT_TRUE);
}

// With bDBNotFound set, StartScan gives nullptr before it raises any event, starts no scan and
// changes no option flag.
TEST_F(ScanEngineTest, MissingDefinitionsReturnNoObjectWithoutAnyEventAndLeaveTheFlags) {
    ModuleState().bDBNotFound = true;
    engine().IsScanMemory = engine().IsDeepMode = true;
    engine().StopScan();
    EXPECT_EQ(engine().StartScan(Infected), nullptr);
    EXPECT_TRUE(sink->events.empty());
    // The stop set just before is still set, because this path returns before the point where a
    // normal scan clears the flag.
    EXPECT_TRUE(engine().bStopScan);
    EXPECT_FALSE(engine().bScanInProgress);
    // The only trace of the abort is this single line in the session log text.
    EXPECT_EQ(SessionLog(), "Scan Aborted, Data Base is not found\r\n");
}

// One row of the order suite: the six option flags put on the engine, the milestone events
// expected in order, and whether CommonFolders should hold 18 entries or none.
struct PhaseCase {
    const char* name;
    bool memory, reg, cookies, files, deep, custom;
    std::vector<std::string> events;
    bool commonFolders;
};

class ScanEngineOrderTest : public ScanEngineTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(ScanEngineOrderTest, PhasesAndEventsComeInTheirFixedOrder) {
    const PhaseCase& c = GetParam();
    ScanEngine& e = engine();
    e.IsScanMemory = c.memory;
    e.IsScanReg = c.reg;
    e.IsScanCookies = c.cookies;
    e.IsScanFilesFolders = c.files;
    e.IsDeepMode = c.deep;
    e.IsCustomScan = c.custom;
    // No finding is expected here, so the returned recordset must be open and empty, Infected must
    // stay empty and no error may be trapped.
    const ADODB::RecordsetPtr rs = e.StartScan(Infected);
    EXPECT_EQ(sink->Milestones(), c.events);
    // Common folders are filled for every scan that is not custom, whatever the phases.
    EXPECT_EQ(e.CommonFolders.size(), c.commonFolders ? 18u : 0u);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->State(), ADODB::adStateOpen);
    EXPECT_TRUE(rs->IsBOF() && rs->IsEOF());
    EXPECT_FALSE(e.bScanInProgress);
    EXPECT_TRUE(Infected.empty());
    // The streamed message is evaluated only when the check fails, so reported.front() is never
    // read on an empty list.
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// Titles as the recorder writes them: the event name, a space, then the text InitializeScanning
// was handed.
const char* const kDeepTitle = "InitializeScanning Initializing Deep Scan, wait...";
const char* const kCustomTitle = "InitializeScanning Initializing Custom Scan, Please wait...";

// The rows show the fixed order: the deep title before the custom title, then memory, registry,
// cookies, files and folders, and ScanFinished last. A phase whose flag is off raises no start
// event, and rows with custom set expect no common folders. The final lambda names each instance
// after its row.
INSTANTIATE_TEST_SUITE_P(
    Options, ScanEngineOrderTest,
    ::testing::Values(
        PhaseCase{"Nothing", false, false, false, false, false, false, {"ScanFinished"}, true},
        PhaseCase{"AllQuick", true, true, true, true, false, false,
                  {"StartScanningMemory", "StartScanningRegistry", "StartScanningCookies", "StartScanningFilesFolders",
                   "ScanFinished"},
                  true},
        PhaseCase{"DeepMemoryFiles", true, false, false, true, true, false,
                  {kDeepTitle, "StartScanningMemory", "StartScanningFilesFolders", "ScanFinished"}, true},
        PhaseCase{"CustomRegistryCookies", false, true, true, false, false, true,
                  {kCustomTitle, "StartScanningRegistry", "StartScanningCookies", "ScanFinished"}, false},
        PhaseCase{"DeepAndCustom", false, false, false, true, true, true,
                  {kDeepTitle, kCustomTitle, "StartScanningFilesFolders", "ScanFinished"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop raised from the memory start handler does not skip later phases: each later start event
// still arrives, and ScanFinished is raised normally.
TEST_F(ScanEngineTest, AStopDuringTheMemoryPhaseStillRunsEveryLaterStartAndEndsTheScanNormally) {
    ScanEngine& e = engine();
    e.IsScanMemory = e.IsScanReg = e.IsScanCookies = e.IsScanFilesFolders = true;
    // Starts true so that the later check also fails if ScanFinished never arrives.
    bool stopSeenAtFinish = true;
    sink->onEvent = [&](const std::string& ev) {
        if (ev == "StartScanningMemory") object->StopScan();
        if (ev == "ScanFinished") stopSeenAtFinish = e.bStopScan;
    };
    EXPECT_NE(e.StartScan(Infected), nullptr);
    EXPECT_EQ(sink->Milestones(), (std::vector<std::string>{"StartScanningMemory", "StartScanningRegistry",
                                                            "StartScanningCookies", "StartScanningFilesFolders",
                                                            "ScanFinished"}));
    // By the time ScanFinished is raised the stop flag is already false, so handlers of that event
    // see no pending stop.
    EXPECT_FALSE(stopSeenAtFinish) << "the flag is cleared before ScanFinished";
    EXPECT_FALSE(e.bStopScan);
}

// A stop requested while no scan runs leaves bStopScan true, yet StartScan clears it before the
// memory phase begins, so a stale stop cannot end the next scan.
TEST_F(ScanEngineTest, AStopRequestedWhileNoScanRanDoesNotEndTheNextScan) {
    ScanEngine& e = engine();
    e.IsScanMemory = true;
    e.StopScan();
    EXPECT_TRUE(e.bStopScan);
    // Starts true so the check fails if the memory start event never fires.
    bool stoppedInPhase = true;
    sink->onEvent = [&](const std::string& ev) {
        if (ev == "StartScanningMemory") stoppedInPhase = e.bStopScan;
    };
    e.StartScan(Infected);
    EXPECT_FALSE(stoppedInPhase);
}

// StopScan arrives re-entrantly through the message loop the driver yields to.
ScanEngine* g_stopTarget = nullptr;
// Kills its own timer first so it fires only once, then stops the engine if a target is set.
void StopFromTimer(win::HWND, win::UINT, std::uintptr_t id, win::DWORD) {
    win::KillTimer(0, id);
    if (g_stopTarget) g_stopTarget->StopScan();
}

// A window-less timer posts its message to this thread, and the scan's yield dispatches it. The
// stop therefore lands after StartScan has cleared any old flag, and is seen when the memory phase
// starts; the flag is clear again once the scan ends.
TEST_F(ScanEngineTest, AStopPostedToTheMessageLoopArrivesWhileTheScanYields) {
    ScanEngine& e = engine();
    e.IsScanMemory = true;
    bool stoppedInPhase = false;
    sink->onEvent = [&](const std::string& ev) {
        if (ev == "StartScanningMemory") stoppedInPhase = e.bStopScan;
    };
    g_stopTarget = &e;
    ASSERT_NE(win::SetTimer(0, 0, 1, &StopFromTimer), 0u);
    // Only makes the timer due before the scan's first yield.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    e.StartScan(Infected);
    g_stopTarget = nullptr;
    EXPECT_TRUE(stoppedInPhase);
    EXPECT_FALSE(e.bStopScan);
}

TEST_F(ScanEngineTest, AStartScanFromAHandlerOfARunningScanReturnsAtOnce) {
    ScanEngine& e = engine();
    e.IsScanMemory = e.IsScanCookies = true;
    // Starts as a real recordset, so a nullptr afterwards proves the inner StartScan assigned its
    // result.
    ADODB::RecordsetPtr inner = ADODB::Recordset::Create();
    size_t eventsBefore = 0, eventsAfter = 0;
    sink->onEvent = [&](const std::string& ev) {
        if (ev != "StartScanningMemory") return;
        std::vector<vantrell::DB_THREAT> other;
        eventsBefore = sink->events.size();
        // Called while the outer scan is in progress: it must return nullptr at once and raise no
        // event, leaving the outer scan's milestones unchanged.
        inner = e.StartScan(other);
        eventsAfter = sink->events.size();
    };
    e.StartScan(Infected);
    EXPECT_EQ(inner, nullptr);
    EXPECT_EQ(eventsAfter, eventsBefore);
    EXPECT_EQ(sink->Milestones(), (std::vector<std::string>{"StartScanningMemory", "StartScanningCookies", "ScanFinished"}));
}

TEST_F(ScanEngineTest, TheSessionLogIsOpenForTheScanAndClosedAtItsEnd) {
    bool openDuringScan = false;
    engine().IsScanMemory = true;
    sink->onEvent = [&](const std::string& ev) {
        // Records whether the log is open during the memory phase; after StartScan returns it must
        // be closed, with the file left at the logs path on the host.
        if (ev == "StartScanningMemory") openDuringScan = engine().SessionLog.IsOpen();
    };
    engine().StartScan(Infected);
    EXPECT_TRUE(openDuringScan);
    EXPECT_FALSE(engine().SessionLog.IsOpen());
    EXPECT_TRUE(fs::exists(m.Host("C:\\Logs\\Scan Session.txt")));
}

// The caller's own start (a page shown, settings saved) and the opening of the session log, which
// looks at every running process, are not one turn of the loop: it runs before the log is opened.
TEST_F(ScanEngineTest, TheLoopRunsOnceTheScanIsStartedAndBeforeItsSessionLogIsOpened) {
    engine().IsScanMemory = true;
    std::vector<bool> openAtPump;
    // The pump hook records, at each turn of the loop, whether the session log is open. The first
    // turn must come before the log opens, and at least one later turn must find it open.
    win::SetThreadEventPump([&] { openAtPump.push_back(engine().SessionLog.IsOpen()); });
    engine().StartScan(Infected);
    // Clears the hook so no later code runs it.
    win::SetThreadEventPump({});
    ASSERT_FALSE(openAtPump.empty());
    EXPECT_FALSE(openAtPump.front());
    EXPECT_TRUE(std::count(openAtPump.begin(), openAtPump.end(), true) > 0);
}

TEST_F(ScanEngineTest, AScanWithoutASinkRunsTheSame) {
    // After unadvising the recorder the engine has no sink; the scan must still return a
    // recordset, deliver nothing to the recorder and trap no error.
    win::UnadviseSink(Unk(), engine::__ScanEngine::kIid, cookie);
    engine().IsScanMemory = engine().IsDeepMode = true;
    EXPECT_NE(engine().StartScan(Infected), nullptr);
    EXPECT_TRUE(sink->events.empty());
    EXPECT_TRUE(reported.empty());
}

TEST_F(ScanEngineTest, ThroughTheInterfaceStartScanHandsBackTheRecordset) {
    ADODB::RecordsetPtr rs;
    // Through the COM method the recordset handed back is the engine's own ResultsRecordset
    // object.
    ASSERT_EQ(object->StartScan(&Infected, &rs), win::S_OK);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs.get(), engine().ResultsRecordset.get());
    // A null list pointer is refused with E_POINTER.
    EXPECT_EQ(object->StartScan(nullptr, &rs), win::E_POINTER);
}

TEST_F(ScanEngineTest, EachScanGetsAFreshResultsRecordset) {
    // Each CreateResultsRecordset makes a new recordset object, so a row added to the earlier one
    // is absent from the next. The columns are the five named below, in this order.
    ASSERT_TRUE(engine().CreateResultsRecordset());
    const ADODB::RecordsetPtr first = engine().ResultsRecordset;
    first->AddNew();
    first->Fields("ID").SetValue(5);
    ASSERT_TRUE(engine().CreateResultsRecordset());
    EXPECT_NE(engine().ResultsRecordset, first);
    EXPECT_EQ(engine().ResultsRecordset->RecordCount(), 0);
    std::vector<std::string> names;
    for (const auto& c : engine().ResultsRecordset->Columns()) names.push_back(c.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "Threat_Name", "Level", "Recommended_Action", "Threat"}));
}

}  // namespace

namespace {

// The engine's formatters with its own language texts (the English defaults on a fresh machine).
TEST(ScanEngineFormatters, TheEngineFormatsLevelsActionsFieldsAndItems) {
    TestMachine m;
    ScanEngine e;
    // Levels 1 to 4 map to a name, and from that name to an action; 0 and 5 lie outside the range
    // and give empty texts for both.
    const struct {
        std::int16_t level;
        const char* name;
        const char* action;
    } levels[] = {{0, "", ""}, {1, "Severe", "Remove"}, {2, "High", "Remove"}, {3, "Moderate", "Ignore Once"},
                  {4, "Low", "Always Ignore"}, {5, "", ""}};
    for (const auto& c : levels) {
        EXPECT_EQ(e.GetLevelName(c.level), c.name) << c.level;
        EXPECT_EQ(e.GetRecommendedAction(e.GetLevelName(c.level)), c.action) << c.level;
    }
    // The action lookup matches the level name case-sensitively, so lowercase moderate finds
    // nothing.
    EXPECT_EQ(e.GetRecommendedAction("moderate"), "");
    const struct {
        std::int16_t field;
        const char* kind;
        const char* cls;
    } fields[] = {{0, "", ""},           {12, "Registry String", "Registry"}, {16, "Cookie", "CooKie"},
                  {37, "Folder", "Folder"}, {38, "File", ""},                 {41, "Folder", ""},
                  {42, "Registry Key", ""}, {43, "Registry Value", ""},       {44, "Memory", ""},
                  {45, "", ""},             {50, "", ""}};
    for (const auto& c : fields) {
        EXPECT_EQ(e.GetFieldLocationKind(c.field), c.kind) << c.field;
        EXPECT_EQ(e.GetFieldLocationClass(c.field), c.cls) << c.field;
    }
    // Items are split on |#|. For File the middle part is shown, as in a|#|b|#|c giving b, while
    // for Registry the whole text is kept. With an empty class, each \x0E separator becomes " = ".
    EXPECT_EQ(e.FormatSubItemText("a|#|b|#|c", "File"), "b");
    EXPECT_EQ(e.FormatSubItemText("a|#|b|#|c", "Registry"), "a|#|b|#|c");
    EXPECT_EQ(e.FormatSubItemText("k\x0E" "v\x0E" "d", ""), "k = v = d");
    EXPECT_EQ(e.GetActionName(0), "None");
}

// Without the data-shaping provider the results cannot be created: the scan says so in a box, runs
// no phase and still ends like any other, the failed reads of the missing results logged too.
TEST_F(ScanEngineTest, ResultsThatCannotBeCreatedAbortTheScanWithABoxAndStillEndIt) {
    const auto ui = std::make_shared<win::HeadlessUi>();
    // Scope guard: installs the headless UI and removes the shape provider for its lifetime. On
    // destruction it puts the provider back and restores the previous UI services, even when an
    // assertion leaves the block early.
    struct Without {
        std::shared_ptr<win::UiServices> previous;
        explicit Without(std::shared_ptr<win::UiServices> services) : previous(win::SetUiServices(std::move(services))) {
            ADODB::SetShapeProviderInstalled(false);
        }
        ~Without() {
            ADODB::SetShapeProviderInstalled(true);
            win::SetUiServices(previous);
        }
    };
    ModuleState().DBThreats = {vantrell::test::Definition("Anything", {{14, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft"}}})};
    engine().IsScanMemory = engine().IsScanReg = engine().IsScanCookies = engine().IsScanFilesFolders = true;
    engine().IsDeepMode = engine().IsAdvanced = true;
    ADODB::RecordsetPtr results;
    {
        Without provider(ui);
        results = engine().StartScan(Infected);
    }
    const auto boxes = ui->MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    // Exactly one box appears, with an OK button, the error icon and this text.
    EXPECT_EQ(boxes[0].text, "Error 100, Critical error occured during initialization, Scan aborted");
    EXPECT_EQ(boxes[0].type, win::MB_OK | win::MB_ICONERROR);
    // All phases plus deep and advanced mode are on, yet only the deep title and ScanFinished
    // arrive: no phase starts.
    EXPECT_EQ(sink->events, (std::vector<std::string>{"InitializeScanning Initializing Deep Scan, wait...", "ScanFinished"}));
    EXPECT_TRUE(Infected.empty());
    // Two errors are trapped under StartScan: provider not found when the results are created,
    // then object closed when the closed results are read.
    EXPECT_EQ(reported, (std::vector<std::string>{"StartScan: " + std::to_string(ADODB::adErrProviderNotFound) + " Scan Error.",
                                                  "StartScan: " + std::to_string(ADODB::adErrObjectClosed) + " Scan Error."}));
    // A recordset is still returned, but in the closed state.
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->State(), ADODB::adStateClosed);
    EXPECT_FALSE(engine().bScanInProgress);
    EXPECT_FALSE(engine().SessionLog.IsOpen());

    // With the provider back the same object scans again.
    reported.clear();
    sink->events.clear();
    // With every phase off, the second scan opens its recordset, shows no further box and traps no
    // error.
    engine().IsScanMemory = engine().IsScanReg = engine().IsScanCookies = engine().IsScanFilesFolders = false;
    results = engine().StartScan(Infected);
    ASSERT_NE(results, nullptr);
    EXPECT_NE(results->State(), ADODB::adStateClosed);
    EXPECT_TRUE(ui->MessageBoxCalls().size() == 1u);
    EXPECT_TRUE(reported.empty());
}

}  // namespace

namespace {

// A deep scan's registry listing walks every class id: on a real machine tens of thousands, for
// seconds. The scan here yields at every step and counts its yields.
class ScanEngineStopTest : public ScanEngineTest {
protected:
    // 1500 class ids give enough listing yields for stop points at 20, 1500 and 3000 after the
    // deep title.
    static constexpr int kClassIds = 1500;
    void SetUp() override {
        ScanEngineTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(vantrell::test::MakeClassIds(kClassIds));
        ModuleState().DBThreats = {vantrell::test::Definition("Texts", {{12, {"nowhere"}}})};
        engine().IsScanReg = engine().IsDeepMode = true;
        // Saves tYieldEvery and zeroes it so the scan yields at every step rather than being paced
        // by time; TearDown restores the saved value.
        every_ = vantrell::tYieldEvery;
        vantrell::tYieldEvery = {};
    }
    void TearDown() override {
        // The pump hook is cleared before the pacing is restored and the base fixture is torn
        // down.
        win::SetThreadEventPump({});
        vantrell::tYieldEvery = every_;
        ScanEngineTest::TearDown();
    }
    // Runs a scan that is asked to stop at its `nth` yield after the event `after`, as the page's
    // Abort arrives; the yields the scan made from the stop to its end.
    int YieldsAfterStopAt(const std::string& after, int nth) {
        sink->events.clear();
        // counting stays -1 until the event after arrives, then counts yields. afterStop stays -1
        // until the stop, then counts the yields that follow. A result of -1 means the nth yield
        // never came before the scan ended.
        int counting = -1, afterStop = -1;
        bool ended = false;
        sink->onEvent = [&](const std::string& e) {
            if (e == after) counting = 0;
            if (e == "ScanFinished") ended = true;
        };
        win::SetThreadEventPump([&] {
            // Yields made after ScanFinished are not counted.
            if (ended) return;
            if (afterStop >= 0) ++afterStop;
            // For example, with nth 20 the twentieth yield after the event calls StopScan and sets
            // afterStop to 0, which then grows by one at each later yield.
            if (counting >= 0 && ++counting == nth) {
                engine().StopScan();
                afterStop = 0;
            }
        });
        engine().StartScan(Infected);
        win::SetThreadEventPump({});
        return afterStop;
    }

private:
    std::chrono::nanoseconds every_{};
};

// A stop asked for while the class ids are listed ends the listing at the next key: from there the
// scan ends as fast as one stopped when its registry phase starts, the phase only starting.
TEST_F(ScanEngineStopTest, AStopWhileTheRegistryIsListedEndsTheScanAsOneStoppedInThePhase) {
    // Baseline: a stop at the first yield after the registry phase starts.
    const int inPhase = YieldsAfterStopAt("StartScanningRegistry", 1);
    ASSERT_GE(inPhase, 0);
    const std::string title = "InitializeScanning Initializing Deep Scan, wait...";
    // Past the title's own nine yields: the first keys, the middle and the last of the listing.
    for (const int nth : {20, kClassIds, 2 * kClassIds}) {
        const int after = YieldsAfterStopAt(title, nth);
        ASSERT_GE(after, 0) << nth << ": the stop came after the scan";
        // A stop anywhere in the listing must end the scan in no more yields than the baseline,
        // with the registry phase still starting and ScanFinished arriving.
        EXPECT_LE(after, inPhase) << "stopped at the listing's yield " << nth;
        EXPECT_EQ(sink->events, (std::vector<std::string>{title, "StartScanningRegistry", "ScanFinished"})) << nth;
        EXPECT_FALSE(engine().bStopScan);
    }
}

// The registry phase's progress reaches the page while the phase runs, at its yields and in the
// order raised: not held until the phase has ended.
TEST_F(ScanEngineStopTest, ThePhasesProgressReachesThePageWhileItRuns) {
    std::vector<size_t> seenAtYields;
    bool inPhase = false;
    sink->onEvent = [&](const std::string& e) {
        // Only milestones move inPhase: events beginning with CurrentScanned leave it unchanged,
        // and any other event sets it to whether that event is the registry start.
        if (e.rfind("CurrentScanned", 0) != 0) inPhase = e == "StartScanningRegistry";
    };
    win::SetThreadEventPump([&] {
        // At each yield inside the registry phase, records how many events the recorder holds so
        // far.
        if (inPhase) seenAtYields.push_back(sink->events.size());
    });
    engine().StartScan(Infected);
    ASSERT_EQ(sink->Milestones(), (std::vector<std::string>{"InitializeScanning Initializing Deep Scan, wait...",
                                                            "StartScanningRegistry", "ScanFinished"}));
    // Every event except the final ScanFinished.
    const size_t all = sink->events.size() - 1;
    ASSERT_GT(all, static_cast<size_t>(2 * kClassIds)) << "every listed class id is reported";
    ASSERT_FALSE(seenAtYields.empty());
    // Half-way through the phase the page has had part of its progress, neither none nor all.
    const size_t halfWay = seenAtYields[seenAtYields.size() / 2];
    EXPECT_GT(halfWay, 2u);
    EXPECT_LT(halfWay, all);
    // Event counts never fall from one yield to the next, as expected if events reach the page in
    // the order raised.
    EXPECT_TRUE(std::is_sorted(seenAtYields.begin(), seenAtYields.end()));
}

}  // namespace
