// Shield alerts waiting on screen together: each takes its own click and its own keys, in any
// order; a burst larger than the screen shows as many alerts as the screen holds, with the count
// of those waiting, and the rest follow in their order as alerts are answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/program/e2e/UserRoad.h"
#include "tests/support/RegistrySteps.h"

namespace vantrell::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRunLM = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunCU = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class AlertsOnScreenJourney : public e2e::Journey {
protected:
    bool StartWithTheStartUpShield() {
        PutText("HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\System Shields", "Is StartUp Shield Enabled", "True");
        return Start();
    }
    // The open alert whose message holds `text` (no "\\": the listing doubles it), once there is one.
    e2e::Popup AlertSaying(const std::string& text, std::chrono::seconds patience = 30s) {
        e2e::Popup found;
        const auto end = std::chrono::steady_clock::now() + patience;
        for (; found.id.empty() && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
            for (const e2e::Popup& popup : user.Popups())
                if (popup.kind == "alert" && popup.message.find(text) != std::string::npos && !Answered(popup.id))
                    found = popup;
        return found;
    }
    // The shields start after the automation answers: a value added before their first look is
    // part of what they found, so it is taken away and added again until its alert comes.
    e2e::Popup ChangeUntilAlert(const std::string& key, const std::string& name, const std::string& file) {
        e2e::Popup found;
        user.Until([&] {
            PutText(key, name, "C:\\" + file);
            found = AlertSaying(file, 2s);
            if (found.id.empty()) DeleteValue(key, name);
            return !found.id.empty();
        }, "an alert about " + file);
        return found;
    }
    bool Answered(const std::string& id) { return std::count(answered_.begin(), answered_.end(), id) > 0; }
    void Answer(const e2e::Popup& popup, const std::string& button) {
        answered_.push_back(popup.id);
        EXPECT_TRUE(user.Press(popup.id, button));
    }
    std::vector<std::string> answered_;
};

TEST_F(AlertsOnScreenJourney, EachWaitingApprovalTakesItsOwnClickAndKeys) {
    ASSERT_TRUE(StartWithTheStartUpShield());
    const e2e::Popup first = ChangeUntilAlert(kRunLM, "First", "first.exe");
    ASSERT_FALSE(first.id.empty());
    PutText(kRunCU, "Second", "C:\\second.exe");
    const e2e::Popup second = AlertSaying("second.exe");
    ASSERT_FALSE(second.id.empty());
    PutText(kRunLM, "Third", "C:\\third.exe");
    const e2e::Popup third = AlertSaying("third.exe");
    ASSERT_FALSE(third.id.empty());
    user.Snap("alerts-three-waiting");

    // The oldest by a click, the next by its keys (Return takes the default, Block), the newest
    // last: each undoes its own change while the others wait.
    Answer(first, "Block");
    EXPECT_TRUE(user.Until([] { return !ValueThere(kRunLM, "First"); }, "the first change undone"));
    EXPECT_TRUE(ValueThere(kRunCU, "Second"));
    EXPECT_TRUE(ValueThere(kRunLM, "Third"));
    // A click on an alert (here its link to the alerts page, which leaves it open) gives it the
    // keyboard.
    ASSERT_TRUE(user.Press(second.id, "Manage alerts"));
    ASSERT_TRUE(user.WaitPage("Alerts", false));
    answered_.push_back(second.id);
    ASSERT_TRUE(user.Key(second.id, "Return"));
    EXPECT_TRUE(user.Until([] { return !ValueThere(kRunCU, "Second"); }, "the second change undone"));
    EXPECT_TRUE(ValueThere(kRunLM, "Third"));
    Answer(third, "Allow");
    EXPECT_TRUE(user.WaitClosed(third));
    EXPECT_TRUE(ValueThere(kRunLM, "Third"));
    Quit();
}

TEST_F(AlertsOnScreenJourney, ABurstShowsWhatTheScreenHoldsAndTheRestInTheirTurn) {
    ASSERT_TRUE(StartWithTheStartUpShield());
    const e2e::Popup warm = ChangeUntilAlert(kRunLM, "Warm", "warm.exe");
    ASSERT_FALSE(warm.id.empty());
    Answer(warm, "Block");
    ASSERT_TRUE(user.WaitClosed(warm));

    // Thirty new values at once: one report, thirty approvals, more than a 1280 x 900 screen holds.
    constexpr int kBurst = 30;
    const std::string file = (machine.Folder() / "burst.reg").string();
    {
        std::ofstream out(file, std::ios::binary);
        out << "Windows Registry Editor Version 5.00\r\n\r\n[" << kRunLM << "]\r\n";
        for (int i = 0; i < kBurst; ++i) out << "\"Burst" << i + 10 << "\"=\"C:\\\\burst" << i + 10 << ".exe\"\r\n";
    }
    ASSERT_EQ(RunBuiltCommand("reg", "--machine '" + machine.Folder().string() + "' import '" + file + "'").code, 0);
    const auto open = [&] {
        std::vector<e2e::Popup> shown;
        for (const e2e::Popup& popup : user.Popups())
            if (popup.message.find("burst") != std::string::npos && !Answered(popup.id)) shown.push_back(popup);
        return shown;
    };
    // As many as the screen holds; the newest tells how many wait.
    size_t room = 0;
    ASSERT_TRUE(user.Until([&] {
        room = open().size();
        const std::string waiting = user.Var("alert", "_root.waiting");
        return room > 0 && waiting == std::to_string(kBurst - static_cast<int>(room));
    }, "the alerts the screen holds and the count of those waiting"));
    EXPECT_LT(room, static_cast<size_t>(kBurst));
    user.Snap("alerts-burst-waiting");

    // Answered oldest first, each opens the next, in the order of the values.
    for (int i = 0; i < kBurst; ++i) {
        const std::string value = "burst" + std::to_string(i + 10) + ".exe";
        std::vector<e2e::Popup> shown;
        ASSERT_TRUE(user.Until([&] { return !(shown = open()).empty(); }, "an alert for " + value));
        ASSERT_NE(shown.front().message.find(value), std::string::npos) << shown.front().message;
        EXPECT_LE(shown.size(), room);
        Answer(shown.front(), "Block");
    }
    EXPECT_TRUE(user.Until([&] {
        for (int i = 0; i < kBurst; ++i)
            if (ValueThere(kRunLM, "Burst" + std::to_string(i + 10))) return false;
        return true;
    }, "every change of the burst undone"));
    Quit();
}

}  // namespace
}  // namespace vantrell::test
