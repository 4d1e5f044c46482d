/*
 * Tests the popup queue behind message boxes and alerts. ShowMessage and ShowAlert open fake
 * popups recorded in the PopupLog, which are answered either from log.presses or from commands
 * injected into their Flash movie. The button caption is mapped to a return code, and each closed
 * popup stays pending until the Unload timer fires. Alerts act on the fake settings' lists and
 * reach the main window through two callbacks, which record variable sets and count manage-link
 * clicks. Other tests check that popups closing together share one tick, and that a
 * clicked-through, hidden or withdrawn popup takes no further answer.
 */
#include "program/shell/frmMessage.h"

#include <gtest/gtest.h>

#include "program/shell/PopupQueue.h"
#include "tests/program/shell/ShellFixture.h"

namespace vantrell::test {
namespace {

using shell::ShellTimer;

class frmMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each tick turns its timer off, so a second Fire with nothing new finds Unload disabled.
        // An Unload tick also removes every pending popup at once.
        timers.onTick = [this](ShellTimer t) {
            timers.SetEnabled(t, false);
            if (t == ShellTimer::Unload) queue.UnloadPending();
        };
    }
    // Opens a modal three-button box centred on 0x4000. A non-null press is what the fake user
    // clicks. Returns the code and, when asked, the text the box handed back.
    long Message(const char* press, std::string* returned = nullptr) {
        if (press) log.presses = {press};
        std::string text;
        const long code = queue.ShowMessage(1, 1, 3, 3, "Text", "Title", "Left", "Middle", "Right", 0x4000, text);
        if (returned) *returned = text;
        return code;
    }

    TestMachine m;
    std::string language = "English";
    LangMessages lang{language};
    PopupLog log;
    FakeTimers timers;
    FakeSettings settings;
    std::vector<std::string> mainVars;
    int manages = 0;
    // settings is passed for two roles. The callbacks log main-window variables as name=value and
    // count clicks on the manage link.
    shell::PopupQueue queue{FakePopups(log), timers, settings, lang, settings,
                            shell::PopupQueue::Callbacks{[this](const std::string& n, const std::string& v) { mainVars.push_back(n + "=" + v); },
                                                         [this] { ++manages; }}};
};

TEST_F(frmMessageTest, EachCaptionMapsToItsCodeAndSomeHideTheBoxAtOnce) {
    const struct {
        const char* caption;
        long code;
        bool hidden;
    } cases[] = {
        {"OK", 1, false},     {"ok", 1, false},       {"Yes", 6, false},    {"END", 6, false},
        {"Cancel", 2, true},  {"minimize", 5, false}, {"Abort", 3, true},   {"IGNORE", 5, true},
        {"no", 7, true},      {"Retry", 4, true},     {"Keep", 0, false},   {"", 0, false},
        {"OK\x01", 0, false}, {"Allow", 0, false},
    };
    // Captions match regardless of case, and any caption not known, including the empty one and
    // one with a control character, gives 0. Cancel, Abort, Ignore, No and Retry also hide the box
    // at once. Firing Unload in each case empties the queue before the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        std::string returned;
        EXPECT_EQ(Message(c.caption, &returned), c.code);
        EXPECT_EQ(returned, std::string("arg of ") + c.caption);
        ASSERT_EQ(log.alive.size(), 1u);
        EXPECT_EQ(log.alive[0]->hidden, c.hidden);
        EXPECT_TRUE(log.alive[0]->returnedDone);
        EXPECT_EQ(log.alive[0]->centeredOn, 0x4000u);
        EXPECT_EQ(log.alive[0]->skinRegion, "Message_Mask");
        EXPECT_TRUE(timers.Fire(ShellTimer::Unload));
        EXPECT_TRUE(log.alive.empty());
        EXPECT_EQ(queue.LiveCount(), 0u);
    }
}

// A box nobody can answer takes its default at once, the button the movie makes the default: of
// three (the quit dialog's End, Minimize, Cancel) the last, which changes nothing; of one or two,
// the first.
TEST_F(frmMessageTest, ABoxNobodyCanAnswerTakesItsDefaultButton) {
    // With no one able to answer, the box returns its default without ever being shown.
    log.answerable = false;
    const struct {
        long buttons;
        long code;
    } cases[] = {{3, 2}, {2, 6}, {1, 1}};  // Cancel, End, OK
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        std::string text;
        EXPECT_EQ(queue.ShowMessage(1, 1, c.buttons, 3, "Text", "Title", "End", "OK", "Cancel", 0, text), c.code);
        // Clears the closed box so each case starts with an empty queue.
        EXPECT_TRUE(timers.Fire(ShellTimer::Unload));
    }
    EXPECT_TRUE(log.shown.empty()) << "never shown";
}

TEST_F(frmMessageTest, TheMovieGetsItsFramesAndTextsInOrder) {
    log.presses = {"OK"};
    std::string text;
    // Show type 0 still opens the box modally, as the last check shows. The texts follow the frame
    // jumps, with Middle set after Right.
    queue.ShowMessage(0, 1, 1, 2, "M", "T", "L", "Mi", "R", 0, text);
    ASSERT_EQ(log.alive.size(), 1u);
    std::vector<std::string> calls;
    for (const auto& c : log.alive[0]->flash.Calls()) calls.push_back(c.what + " " + c.target + " " + c.value);
    EXPECT_EQ(calls, (std::vector<std::string>{"TGotoFrame _root.msg 0", "TGotoFrame _root.sign 2",
                                               "TGotoFrame _root.NumberOfButtons 0", "SetVariable _root.title T",
                                               "SetVariable _root.message M", "SetVariable _root.Left L",
                                               "SetVariable _root.Right R", "SetVariable _root.Middle Mi"}));
    // Always modal, whatever the show type says.
    EXPECT_TRUE(log.shown[0].modal);
}

TEST_F(frmMessageTest, DraggingKeepsTheBoxOpen) {
    // A drag press moves the box but is no answer: the code stays 0, the box reports nothing, and
    // Unload is never armed.
    log.presses = {"IDC_FS_Drag"};
    EXPECT_EQ(Message(nullptr), 0);
    ASSERT_EQ(log.alive.size(), 1u);
    EXPECT_EQ(log.alive[0]->drags, 1);
    EXPECT_FALSE(log.alive[0]->returnedDone);
    EXPECT_FALSE(timers.Enabled(ShellTimer::Unload));
}

TEST_F(frmMessageTest, PopupsClosingTogetherAreAllUnloadedByOneTick) {
    // A box opened from inside another one's modal loop closes first; both wait for one tick.
    log.presses = {"OK"};
    std::string text;
    // Three popups close before any tick: two answered modal boxes and an alert answered by
    // injection. All three stay pending until the single Unload tick removes them together.
    queue.ShowMessage(1, 1, 1, 2, "a", "A", "", "OK", "", 0, text);
    log.presses = {"Cancel"};
    queue.ShowMessage(1, 1, 1, 2, "b", "B", "", "OK", "", 0, text);
    queue.ShowAlert(0, 1, ALERT_INFO{}, 2, 2, "c", "C", "Allow", "", "Block", "text c", "key c", 0);
    ASSERT_EQ(log.alive.size(), 3u);
    log.alive[2]->flash.Inject("Allow");
    EXPECT_EQ(queue.PendingCount(), 3u);
    EXPECT_TRUE(timers.Fire(ShellTimer::Unload));
    EXPECT_TRUE(log.alive.empty());
    EXPECT_EQ(queue.LiveCount(), 0u);
    // A command that arrives after the close does nothing.
    EXPECT_FALSE(timers.Fire(ShellTimer::Unload));
}

// An alert's button: its code and what it calls before the alert closes.
struct AlertCase {
    const char* caption;
    long code;
    // The fake settings' calls in the order the button makes them.
    std::vector<std::string> calls;
    // Variables the button sets on the main window through the first callback.
    std::vector<std::string> mainVars;
};

TEST_F(frmMessageTest, TheAlertsButtonsActOnTheChangeAndTheLists) {
    ALERT_INFO alert;
    alert.sAlertItem = "C:\\bad.exe";
    alert.Path_ID = 120;
    alert.sOriginalItem = "4242";
    const std::string removed = "RemoveFromShownAlerts the alert text";
    // Yes and Block add the key to list 3 and drop it from list 2, and No and Allow do the
    // reverse. Block also blocks the item, and Allow adds it to the shield data and resumes thread
    // 4242. Both refresh the Flash settings and ask the main window to refresh its alerts. Every
    // button ends by removing the alert's text from the shown alerts.
    const AlertCase cases[] = {
        {"OK", 1, {removed}, {}},
        {"yes", 6, {"Add 3 KEY", "Remove 2 KEY", removed}, {}},
        {"NO", 7, {"Add 2 KEY", "Remove 3 KEY", removed}, {}},
        {"Block", 7, {"BlockAlert C:\\bad.exe True", "Add 3 KEY", "Remove 2 KEY", "SetSettingsIntoFlash", removed},
         {"_root.RefreshAlerts=1"}},
        {"allow", 6,
         {"AddToShieldData C:\\bad.exe", "Add 2 KEY", "Remove 3 KEY", "SetSettingsIntoFlash", "Thread_Resume 4242", removed},
         {"_root.RefreshAlerts=1"}},
        {"Cancel", 2, {removed}, {}},
        {"Whatever", 0, {removed}, {}},
    };
    for (const AlertCase& c : cases) {
        // Modal, the press answers inside ShowAlert and its code comes back. Modeless, ShowAlert
        // returns 0 at once and nothing happens until the caption is injected.
        for (const long showType : {1L, 0L}) {
            SCOPED_TRACE(std::string(c.caption) + (showType ? " modal" : " modeless"));
            settings.calls.clear();
            mainVars.clear();
            if (showType == 1) log.presses = {c.caption};
            const long code = queue.ShowAlert(showType, 1, alert, 2, 2, "msg", "Monitoring Alert", "Allow", "",
                                              "Block", "the alert text", "KEY", 0);
            ASSERT_EQ(log.alive.size(), 1u);
            EXPECT_TRUE(log.alive[0]->bottomRight);
            EXPECT_TRUE(log.alive[0]->sliding);
            if (showType == 0) {
                EXPECT_EQ(code, 0);
                EXPECT_TRUE(settings.calls.empty());
                log.alive[0]->flash.Inject(c.caption);
            } else {
                EXPECT_EQ(code, c.code);
            }
            EXPECT_EQ(settings.calls, c.calls);
            EXPECT_EQ(mainVars, c.mainVars);
            // Answered, it leaves the screen at once: an alert waiting for its place takes it.
            EXPECT_TRUE(log.alive[0]->hidden);
            EXPECT_TRUE(timers.Fire(ShellTimer::Unload));
            EXPECT_TRUE(log.alive.empty());
        }
    }
}

TEST_F(frmMessageTest, TheManageLinkLeavesTheAlertOpenAndAFailingActionStillClosesIt) {
    queue.ShowAlert(0, 1, ALERT_INFO{}, 2, 2, "msg", "t", "Allow", "", "Block", "text", "KEY", 0);
    ASSERT_EQ(log.alive.size(), 1u);
    // The manage link calls the manage callback without closing the alert, so nothing is pending
    // yet.
    log.alive[0]->flash.Inject("IDC_FS_MANAGE");
    EXPECT_EQ(manages, 1);
    EXPECT_EQ(queue.PendingCount(), 0u);
    // Even when refreshing the Flash settings fails, Block still reaches the removal from the
    // shown alerts and closes the alert.
    settings.failIntoFlash = true;
    log.alive[0]->flash.Inject("Block");
    EXPECT_EQ(queue.PendingCount(), 1u);
    EXPECT_EQ(settings.calls.back(), "RemoveFromShownAlerts text");
    timers.Fire(ShellTimer::Unload);
}

TEST_F(frmMessageTest, AClickWhileTheAnswerIsCarriedOutIsNotASecondAnswer) {
    queue.ShowAlert(0, 1, ALERT_INFO{}, 2, 2, "msg", "t", "Allow", "", "Block", "text", "KEY", 0);
    ASSERT_EQ(log.alive.size(), 1u);
    FakePopup* popup = log.alive[0];
    // During Block's Add call, a second Block and an Allow arrive. Neither runs: the calls show
    // one Block sequence only, and list 3 holds the key once. The default ALERT_INFO has an empty
    // item, hence the double space.
    settings.onAdd = [&] {
        settings.onAdd = nullptr;
        popup->flash.Inject("Block");
        popup->flash.Inject("Allow");
    };
    popup->flash.Inject("Block");
    EXPECT_EQ(settings.calls, (std::vector<std::string>{"BlockAlert  True", "Add 3 KEY", "Remove 2 KEY",
                                                        "SetSettingsIntoFlash", "RemoveFromShownAlerts text"}));
    EXPECT_EQ(settings.lists[3], (std::vector<std::string>{"KEY"}));
    timers.Fire(ShellTimer::Unload);
}

// The alerts' pipeline withdraws an alert whose change the lists settled: it closes unanswered,
// and a click that comes after changes nothing.
TEST_F(frmMessageTest, AWithdrawnAlertTakesNoAnswer) {
    // Withdrawing by text hides only the first alert and leaves it pending. Allow injected into it
    // afterwards makes no settings call, while the second alert still answers normally.
    queue.ShowAlert(0, 1, ALERT_INFO{}, 2, 2, "msg", "t", "Allow", "", "Block", "text", "KEY", 0);
    queue.ShowAlert(0, 1, ALERT_INFO{}, 2, 2, "msg", "t", "Allow", "", "Block", "other", "KEY", 0);
    ASSERT_EQ(log.alive.size(), 2u);
    queue.WithdrawAlert("text");
    EXPECT_TRUE(log.alive[0]->hidden);
    EXPECT_FALSE(log.alive[1]->hidden);
    EXPECT_EQ(queue.PendingCount(), 1u);
    log.alive[0]->flash.Inject("Allow");
    EXPECT_TRUE(settings.calls.empty());
    log.alive[1]->flash.Inject("Block");
    EXPECT_EQ(settings.calls.back(), "RemoveFromShownAlerts other");
    timers.Fire(ShellTimer::Unload);
}

TEST_F(frmMessageTest, TheButtonsFollowTheLanguageFile) {
    // The language file replaces the button texts. "FINE", now the text of key 3, gives code 1,
    // and "OK" no longer matches any row and gives 0.
    m.WriteFile(std::string(kAppFolder) + "\\English.inf", "[Messages]\r\n3=Fine\r\n26=Cancel\r\n");
    EXPECT_EQ(shell::MessageButtonCode(lang, "FINE"), 1);
    EXPECT_EQ(shell::MessageButtonCode(lang, "OK"), 0);
    // Two keys with one text: the earlier row wins.
    EXPECT_EQ(shell::MessageButtonCode(lang, "cancel"), 6);
}

}  // namespace
}  // namespace vantrell::test
