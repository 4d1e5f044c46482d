#include "program/alerts/AlertHandler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "program/alerts/ExtractAlert.h"
#include "program/alerts/ShownAlerts.h"
#include "os/windows/Windows.h"
#include "program/modules/modMain.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::ALERT_INFO;
using vantrell::shell::ALLOWED_LIST;
using vantrell::shell::BLOCKED_LIST;
using vantrell::test::PutText;
using vantrell::test::TestMachine;
using vantrell::test::ValueThere;

// The language texts of a program whose language is not chosen yet (English).
const vantrell::LangMessages& Texts() {
    static std::string language;
    static const vantrell::LangMessages lang(language);
    return lang;
}

constexpr const char* kRunLM = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\Run";

ALERT_INFO RunValue(const std::string& name, const std::string& data) {
    ALERT_INFO a;
    a.Path_ID = 2;
    a.Shield_type = vantrell::STARTUP_MONITOR;
    a.Shield_Path = kRunLM;
    a.sAlertItemReg = {kRunLM, "", name, data};
    a.SAlertItemType = "REG";
    return a;
}

// The text under which the window of a change is held on screen.
std::string Shown(const ALERT_INFO& change) {
    return modSheilds::ShownAlertText(change, modSheilds::ExtractAlert(Texts(), {change}));
}

class FakeMonitor : public vantrell::engine_client::ShieldMonitor {
public:
    std::optional<std::vector<ALERT_INFO>> GetChange(std::int16_t id) override {
        calls.push_back("GetChange " + std::to_string(id));
        auto it = changes.find(id);
        if (it == changes.end()) return std::nullopt;
        return it->second;
    }
    void Add2SheildData(const ALERT_INFO& a) override { calls.push_back("Add " + a.sAlertItemReg.RegValueName); }
    void EraseSheildData(vantrell::SHEILD_TYPE s) override { calls.push_back("Erase " + std::to_string(s)); }
    void FillSheildData(vantrell::SHEILD_TYPE s) override { calls.push_back("Fill " + std::to_string(s)); }
    void RefreshSheildPath(std::int16_t id) override { calls.push_back("Refresh " + std::to_string(id)); }
    bool RestoreSheildValue(std::int16_t, const std::string&) override { return false; }

    std::map<int, std::vector<ALERT_INFO>> changes;
    std::vector<std::string> calls;
};

// The handler with a fake engine, lists and windows that record what they show.
struct Rig {
    Rig() {
        modSheilds::ShownAlerts().clear();
        vantrell::SetErrorReporter([this](const win::RuntimeError& e, const std::string& method, const std::string& extra) {
            errors.push_back(method + ":" + std::to_string(e.Number) + ":" + extra);
        });
        handler = std::make_unique<vantrell::alerts::AlertHandler>(&monitor, host);
    }
    ~Rig() {
        vantrell::SetErrorReporter(nullptr);
        modSheilds::ShownAlerts().clear();
    }

    // The lists, and windows that record what they show.
    struct Host : vantrell::alerts::AlertHandlerHost {
        explicit Host(Rig& r) : rig(r) {}
        void RemoveActiveX(std::string&, const std::string&) override {}
        std::vector<std::string> ReadList(vantrell::shell::LIST_TYPE t) override {
            return t == ALLOWED_LIST ? rig.allowed : rig.blocked;
        }
        bool ShowAlert(long type, const ALERT_INFO& a, long buttons, long icon, const std::string& message,
                       const std::string& title, const std::string& left, const std::string& middle,
                       const std::string& right, const std::string& text, const std::string& key) override {
            rig.windows.push_back(std::to_string(type) + "|" + std::to_string(buttons) + "|" + std::to_string(icon) +
                                  "|" + left + "|" + middle + "|" + right + "|" + key);
            rig.messages.push_back(message);
            EXPECT_EQ(title, "Monitoring Alert");
            EXPECT_TRUE(modSheilds::IsInShownAlerts(text)) << "on screen while its window is open";
            if (rig.onShow) rig.onShow(a);
            // A modal window closes before ShowAlert returns and takes its text away.
            if (type == 1) modSheilds::RemoveFromShownAlerts(text);
            return rig.windowsExist;
        }
        void ClearTextBox() override { ++rig.clears; }
        size_t AlertRoom() override { return rig.room; }
        void ShowWaiting(size_t n) override { rig.waiting.push_back(n); }
        const vantrell::LangMessages& Lang() override { return Texts(); }
        void Later(std::function<void()> work) override {
            if (rig.turns) rig.turns->push_back(std::move(work));
            else work();
        }
        void WithdrawAlert(const std::string& text) override { rig.withdrawn.push_back(text); }
        Rig& rig;
    } host{*this};
    FakeMonitor monitor;
    std::vector<std::string> allowed, blocked, windows, messages, errors, withdrawn;
    std::function<void(const ALERT_INFO&)> onShow;
    bool windowsExist = true;
    size_t room = 100;
    std::vector<size_t> waiting;
    // Set: what is asked for a later turn of the loop waits here instead of running at once.
    std::vector<std::function<void()>>* turns = nullptr;
    int clears = 0;
    std::unique_ptr<vantrell::alerts::AlertHandler> handler;
};

// Every window shows without a loop of its own: an approval waits on screen for its answer.
const std::string kApproval = "0|2|0|Allow||Block|";
const std::string kAllowedNotice = "0|1|2||Ok||";
const std::string kBlockedNotice = "0|1|0||Ok||";

TEST(AlertHandler, StepsByListsAndScreen) {
    const struct {
        const char* name;
        std::vector<std::string> allowed, blocked;
        bool alreadyOnScreen;
        std::vector<std::string> windows;
        bool accepted, undone;
    } cases[] = {
        {"unknown change asks", {}, {}, false, {kApproval + "2|C:\\new.exe"}, false, false},
        {"allowed: accepted with a notice", {" 2|c:\\NEW.exe "}, {}, false, {kAllowedNotice + "2|C:\\new.exe"}, true,
         false},
        {"allowed and on screen: nothing", {"2|C:\\new.exe"}, {}, true, {}, false, false},
        {"blocked: undone with a notice", {}, {"2|C:\\new.exe"}, false, {kBlockedNotice + "2|C:\\new.exe"}, false,
         true},
        {"blocked and on screen: undone again, no second notice", {}, {"2|C:\\new.exe"}, true, {}, false, true},
        {"in both lists counts as allowed", {"2|C:\\new.exe"}, {"2|C:\\new.exe"}, false,
         {kAllowedNotice + "2|C:\\new.exe"}, true, false},
        {"unknown and on screen: nothing", {}, {}, true, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        PutText(kRunLM, "New", "C:\\new.exe");
        Rig rig;
        rig.allowed = c.allowed;
        rig.blocked = c.blocked;
        const ALERT_INFO change = RunValue("New", "C:\\new.exe");
        rig.monitor.changes[2] = {change};
        if (c.alreadyOnScreen) modSheilds::Add2ShownAlerts(Shown(change));
        rig.handler->txtMonitor_Change("2");
        EXPECT_EQ(rig.windows, c.windows);
        const bool accepted = std::find(rig.monitor.calls.begin(), rig.monitor.calls.end(), "Add New") !=
                              rig.monitor.calls.end();
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(!ValueThere(kRunLM, "New"), c.undone);
        EXPECT_EQ(rig.clears, 1);
        EXPECT_TRUE(rig.errors.empty());
    }
}

// The user listed the data of a change on the approval of another: the next report settles the
// change whose approval is still up by the lists, and that approval goes for the notice.
TEST(AlertHandler, AnApprovalTheListsSettleIsWithdrawn) {
    const struct {
        const char* name;
        bool block;
        std::string notice;
    } cases[] = {
        {"blocked: undone", true, kBlockedNotice + "2|C:\\new.exe"},
        {"allowed: taken in", false, kAllowedNotice + "2|C:\\new.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        PutText(kRunLM, "New", "C:\\new.exe");
        Rig rig;
        const ALERT_INFO change = RunValue("New", "C:\\new.exe");
        rig.monitor.changes[2] = {change};
        rig.handler->txtMonitor_Change("2");
        ASSERT_EQ(rig.windows, (std::vector<std::string>{kApproval + "2|C:\\new.exe"}));

        (c.block ? rig.blocked : rig.allowed) = {"2|C:\\new.exe"};
        rig.handler->txtMonitor_Change("2");
        EXPECT_EQ(rig.withdrawn, (std::vector<std::string>{Shown(change)}));
        EXPECT_EQ(rig.windows, (std::vector<std::string>{kApproval + "2|C:\\new.exe", c.notice}));
        EXPECT_EQ(!ValueThere(kRunLM, "New"), c.block);
        const bool accepted = std::find(rig.monitor.calls.begin(), rig.monitor.calls.end(), "Add New") !=
                              rig.monitor.calls.end();
        EXPECT_EQ(accepted, !c.block);
        // The notice alone is on screen: a report while it is up shows nothing more.
        rig.handler->txtMonitor_Change("2");
        EXPECT_EQ(rig.windows.size(), 2u);
        EXPECT_TRUE(rig.errors.empty());
    }
}

TEST(AlertHandler, SpecialTextsAndNothingNew) {
    TestMachine m;
    Rig rig;
    rig.handler->txtMonitor_Change("");
    EXPECT_TRUE(rig.monitor.calls.empty());
    EXPECT_EQ(rig.clears, 0) << "the empty text does nothing";

    rig.handler->txtMonitor_Change("5");
    rig.handler->txtMonitor_Change("-1");
    EXPECT_EQ(rig.monitor.calls,
              (std::vector<std::string>{"GetChange 5", "Refresh 5", "GetChange -1", "Refresh -1"}))
        << "only the reported location is re-taken";
    EXPECT_EQ(rig.clears, 2);

    rig.handler->txtMonitor_Change("SCAN_DEEP");
    rig.handler->txtMonitor_Change("99999");
    EXPECT_EQ(rig.errors,
              (std::vector<std::string>{
                  "txtMonitor_Change:13:Unable to handle an Alert, Alert Data:SCAN_DEEP:",
                  "txtMonitor_Change:6:Unable to handle an Alert, Alert Data:99999:"}));
    EXPECT_EQ(rig.clears, 4) << "cleared on every way out";
}

TEST(AlertHandler, BatchSkipsDroppedAndEmptyTextsAndTheSameChangeShowsOnce) {
    TestMachine m;
    Rig rig;
    rig.allowed = {"2|C:\\a.exe"};
    ALERT_INFO unknownKind = RunValue("X", "C:\\x.exe");
    unknownKind.SAlertItemType = "DISK";
    ALERT_INFO dropped;
    dropped.Path_ID = 10;
    dropped.SAlertItemType = "REG";
    rig.monitor.changes[2] = {unknownKind, RunValue("A", "C:\\a.exe"), RunValue("A", "C:\\a.exe"),
                              RunValue("B", "C:\\b.exe")};
    rig.monitor.changes[2].insert(rig.monitor.changes[2].begin() + 1, dropped);
    rig.handler->txtMonitor_Change("2");
    // The empty text of the first skips only that change; the same change again finds its notice
    // open and is neither accepted nor shown.
    EXPECT_EQ(rig.windows,
              (std::vector<std::string>{kAllowedNotice + "2|C:\\a.exe", kApproval + "2|C:\\b.exe"}));
    EXPECT_EQ(std::count(rig.monitor.calls.begin(), rig.monitor.calls.end(), "Add A"), 1);
    EXPECT_EQ(rig.messages[1].rfind("The following change needs your approval:\r", 0), 0u);
    EXPECT_TRUE(rig.errors.empty());
}

// Changes that read alike but are not the same change (values of their own with the same data,
// helper objects or toolbars of one module) each get their window, whether a window of the other
// is open or waits, and whatever the lists say; each is accepted only by its own answer or notice.
TEST(AlertHandler, ChangesThatReadAlikeEachGetTheirOwnWindow) {
    ALERT_INFO toolbar1 = RunValue("{1111}", "");
    toolbar1.Path_ID = 15;
    toolbar1.Shield_type = vantrell::IE_TOOLBAR;
    ALERT_INFO toolbar2 = toolbar1;
    toolbar2.sAlertItemReg.RegValueName = "{2222}";
    const ALERT_INFO same1 = RunValue("Same1", "C:\\same.exe"), same2 = RunValue("Same2", "C:\\same.exe");
    const struct {
        const char* name;
        std::vector<std::string> allowed, blocked;
        std::vector<ALERT_INFO> changes;
        size_t windows;
    } cases[] = {
        {"approvals", {}, {}, {same1, same2}, 2},
        {"allowed notices", {"2|C:\\same.exe"}, {}, {same1, same2}, 2},
        {"blocked notices", {}, {"2|C:\\same.exe"}, {same1, same2}, 2},
        {"toolbars of one module", {}, {}, {toolbar1, toolbar2}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const size_t room : {size_t{100}, size_t{1}}) {
            TestMachine m;
            Rig rig;
            rig.room = room;
            rig.allowed = c.allowed;
            rig.blocked = c.blocked;
            rig.monitor.changes[2] = c.changes;
            rig.handler->txtMonitor_Change("2");
            EXPECT_EQ(rig.windows.size() + rig.handler->Waiting(), c.windows) << "room " << room;
            if (!c.allowed.empty()) {
                EXPECT_EQ(std::count(rig.monitor.calls.begin(), rig.monitor.calls.end(), "Add Same1"), 1);
                EXPECT_EQ(std::count(rig.monitor.calls.begin(), rig.monitor.calls.end(), "Add Same2"), 1);
            }
            EXPECT_TRUE(rig.errors.empty());
        }
    }
}

TEST(AlertHandler, AWindowThatNeverShowsLeavesNothingOnScreen) {
    TestMachine m;
    Rig rig;
    rig.windowsExist = false;
    rig.allowed = {"2|C:\\a.exe"};
    rig.monitor.changes[2] = {RunValue("A", "C:\\a.exe")};
    rig.handler->txtMonitor_Change("2");
    rig.handler->txtMonitor_Change("2");
    EXPECT_EQ(rig.windows.size(), 2u) << "the failed notice does not silence the next one";
    for (const auto& slot : modSheilds::ShownAlerts()) EXPECT_EQ(slot, "");
}

TEST(AlertHandler, NestedReportWhileAnApprovalIsOpen) {
    TestMachine m;
    PutText(kRunLM, "Evil", "C:\\evil.exe");
    Rig rig;
    rig.blocked = {"2|C:\\evil.exe"};
    rig.monitor.changes[2] = {RunValue("New", "C:\\new.exe")};
    rig.monitor.changes[3] = {RunValue("New", "C:\\new.exe"), RunValue("Evil", "C:\\evil.exe")};
    rig.monitor.changes[3][0].Path_ID = 2;
    rig.monitor.changes[3][1].Path_ID = 2;
    bool nested = false;
    rig.onShow = [&](const ALERT_INFO&) {
        if (nested) return;
        nested = true;
        // Another watcher's report arrives inside the modal alert's loop.
        rig.handler->txtMonitor_Change("3");
    };
    rig.handler->txtMonitor_Change("2");
    // The open approval counts as on screen inside; the blocked change is undone with a notice.
    EXPECT_EQ(rig.windows,
              (std::vector<std::string>{kApproval + "2|C:\\new.exe", kBlockedNotice + "2|C:\\evil.exe"}));
    EXPECT_FALSE(ValueThere(kRunLM, "Evil"));
    EXPECT_EQ(rig.clears, 2);
}

// A burst larger than the screen: as many windows as it holds open, the rest wait in the order
// they came and each takes the place of one answered, in whatever order the user answers; the
// windows are told how many wait.
TEST(AlertHandler, TheScreenHoldsSoManyAndTheRestWaitInTheirOrder) {
    TestMachine m;
    Rig rig;
    rig.room = 2;
    std::vector<ALERT_INFO> burst;
    for (const char* name : {"A", "B", "C", "D", "E"}) burst.push_back(RunValue(name, std::string("C:\\") + name + ".exe"));
    rig.monitor.changes[2] = burst;
    rig.handler->txtMonitor_Change("2");
    const auto shown = [&] {
        std::vector<std::string> keys;
        for (const std::string& w : rig.windows) keys.push_back(w.substr(w.rfind('|') + 1));
        return keys;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"C:\\A.exe", "C:\\B.exe"}));
    EXPECT_EQ(rig.handler->Waiting(), 3u);
    EXPECT_EQ(rig.waiting.back(), 3u);
    // Waiting alerts count as on screen: the same report again shows nothing twice.
    rig.handler->txtMonitor_Change("2");
    EXPECT_EQ(rig.windows.size(), 2u);
    EXPECT_EQ(rig.handler->Waiting(), 3u);

    // The newer one answered first: the oldest waiting takes its place.
    const auto answer = [&](size_t i) {
        const std::string text = Shown(burst[i]);
        modSheilds::RemoveFromShownAlerts(text);
        rig.handler->AlertAnswered(text);
    };
    answer(1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"C:\\A.exe", "C:\\B.exe", "C:\\C.exe"}));
    EXPECT_EQ(rig.waiting.back(), 2u);
    answer(0);
    answer(2);
    answer(3);
    EXPECT_EQ(shown(), (std::vector<std::string>{"C:\\A.exe", "C:\\B.exe", "C:\\C.exe", "C:\\D.exe", "C:\\E.exe"}));
    EXPECT_EQ(rig.handler->Waiting(), 0u);
    EXPECT_EQ(rig.waiting.back(), 0u);
    // An answer for a window the pipeline does not hold opens nothing.
    rig.handler->AlertAnswered("not an alert");
    EXPECT_EQ(rig.windows.size(), 5u);
    EXPECT_TRUE(rig.errors.empty());
}

// A waiting alert whose window fails to open leaves its place to the next one.
TEST(AlertHandler, AWaitingWindowThatFailsGivesItsPlaceOn) {
    TestMachine m;
    Rig rig;
    rig.room = 1;
    rig.monitor.changes[2] = {RunValue("A", "C:\\a.exe"), RunValue("B", "C:\\b.exe"), RunValue("C", "C:\\c.exe")};
    rig.handler->txtMonitor_Change("2");
    ASSERT_EQ(rig.windows.size(), 1u);
    rig.onShow = [&](const ALERT_INFO& a) { rig.windowsExist = a.sAlertItemReg.RegValueName != "B"; };
    const std::string first = Shown(rig.monitor.changes[2][0]);
    modSheilds::RemoveFromShownAlerts(first);
    rig.handler->AlertAnswered(first);
    EXPECT_EQ(rig.windows.size(), 3u) << "B failed, C took the place";
    EXPECT_EQ(rig.windows.back().substr(rig.windows.back().rfind('|') + 1), "C:\\c.exe");
    EXPECT_FALSE(modSheilds::IsInShownAlerts(Shown(rig.monitor.changes[2][1])));
    EXPECT_EQ(rig.handler->Waiting(), 0u);
}

// The answer and the next window's making are turns of their own: the window's loop runs between
// them, one window made a turn, in the order they came; a turn still asked for when the handler
// is gone does nothing.
TEST(AlertHandler, TheNextWaitingWindowOpensAtALaterTurnOneATurn) {
    TestMachine m;
    std::vector<std::function<void()>> turns;
    const auto runTurns = [&] {
        std::vector<std::function<void()>> now;
        now.swap(turns);
        for (auto& work : now) work();
    };
    Rig rig;
    rig.turns = &turns;
    rig.room = 2;
    std::vector<ALERT_INFO> burst;
    for (const char* name : {"A", "B", "C", "D", "E"}) burst.push_back(RunValue(name, std::string("C:\\") + name + ".exe"));
    rig.monitor.changes[2] = burst;
    rig.handler->txtMonitor_Change("2");
    ASSERT_EQ(rig.windows.size(), 2u);
    const auto answer = [&](size_t i) {
        const std::string text = Shown(burst[i]);
        modSheilds::RemoveFromShownAlerts(text);
        rig.handler->AlertAnswered(text);
    };
    answer(0);
    answer(1);
    EXPECT_EQ(rig.windows.size(), 2u) << "nothing made in the answer's own turn";
    EXPECT_EQ(turns.size(), 1u) << "one turn asked for however many were answered";
    runTurns();
    ASSERT_EQ(rig.windows.size(), 3u) << "one window a turn";
    EXPECT_EQ(rig.waiting.back(), 2u);
    runTurns();
    ASSERT_EQ(rig.windows.size(), 4u);
    EXPECT_TRUE(turns.empty()) << "the screen is full again";
    EXPECT_EQ(rig.windows[2].substr(rig.windows[2].rfind('|') + 1), "C:\\C.exe");
    EXPECT_EQ(rig.windows[3].substr(rig.windows[3].rfind('|') + 1), "C:\\D.exe");
    EXPECT_EQ(rig.handler->Waiting(), 1u);

    // A new change while E waits for its turn comes after it.
    rig.monitor.changes[2] = {RunValue("F", "C:\\F.exe")};
    answer(2);
    rig.handler->txtMonitor_Change("2");
    EXPECT_EQ(rig.windows.size(), 4u);
    EXPECT_EQ(rig.handler->Waiting(), 2u);
    runTurns();
    EXPECT_EQ(rig.windows.back().substr(rig.windows.back().rfind('|') + 1), "C:\\E.exe");

    // Answered, F's turn is asked for; the handler goes first.
    answer(3);
    ASSERT_EQ(turns.size(), 1u);
    rig.handler.reset();
    runTurns();
    EXPECT_EQ(rig.windows.size(), 5u);
    EXPECT_TRUE(rig.errors.empty());
}

// A report of many changes lets the window's loop run between two of them.
TEST(AlertHandler, TheLoopRunsBetweenTheChangesOfOneReport) {
    TestMachine m;
    Rig rig;
    static int pumps = 0;
    pumps = 0;
    win::SetThreadEventPump([] {
        ++pumps;
        win::DispatchQueuedMessages();
    });
    for (int i = 0; i < 5; ++i) rig.monitor.changes[2].push_back(RunValue("V" + std::to_string(i), "C:\\v" + std::to_string(i) + ".exe"));
    rig.handler->txtMonitor_Change("2");
    win::SetThreadEventPump({});
    EXPECT_EQ(rig.windows.size(), 5u);
    EXPECT_GE(pumps, 4);
}

}  // namespace
