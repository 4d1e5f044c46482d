// The shields' alerts as a person answers them: Enter takes the default answer, the one that
// changes nothing (Block), Shift+Tab reaches Allow, a click closes a notice; the changes are then
// listed on the alerts page.
#include <gtest/gtest.h>

#include "tests/program/e2e/UserRoad.h"
#include "tests/support/RegistrySteps.h"

namespace vantrell::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRun = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The shields start after the automation answers: a value added before their first look is part
// of what they found, so it is taken away and added again until the alert comes.
e2e::Popup ChangeUntilAlert(e2e::User& user, const std::string& name, const std::string& data, const std::string& text) {
    e2e::Popup found;
    user.Until([&] {
        PutText(kRun, name, data);
        const auto end = std::chrono::steady_clock::now() + 2s;
        for (; found.id.empty() && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
            for (const e2e::Popup& popup : user.Popups())
                if (popup.kind == "alert" && popup.message.find(text) != std::string::npos) found = popup;
        if (found.id.empty()) DeleteValue(kRun, name);
        return !found.id.empty();
    }, "an alert saying " + text);
    return found;
}

class AlertJourney : public e2e::Journey {};

TEST_F(AlertJourney, EnterBlocksShiftTabAllowsAndAClickClosesTheNotice) {
    PutText("HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\System Shields", "Is StartUp Shield Enabled", "True");
    ASSERT_TRUE(Start());

    // Enter presses the default button, Block: the change is undone and listed as blocked.
    const e2e::Popup bad = ChangeUntilAlert(user, "Bad", "C:\\bad.exe", "needs your approval");
    ASSERT_FALSE(bad.id.empty());
    ASSERT_TRUE(user.Key(bad.id, "Return"));
    ASSERT_TRUE(user.WaitClosed(bad));
    EXPECT_TRUE(user.Until([] { return !ValueThere(kRun, "Bad"); }, "the change undone"));

    // Shift+Tab from Block reaches Allow: the change stays and is listed as allowed.
    const e2e::Popup approval = ChangeUntilAlert(user, "Good", "C:\\Program Files\\Good\\good.exe", "needs your approval");
    ASSERT_FALSE(approval.id.empty());
    user.Snap("alert-approval");
    ASSERT_TRUE(user.Key(approval.id, "Shift+Tab Return"));
    ASSERT_TRUE(user.WaitClosed(approval));
    EXPECT_TRUE(ValueThere(kRun, "Good"));
    ASSERT_TRUE(user.Press("main", "Alerts"));
    EXPECT_TRUE(user.Until([&] { return user.Shows("main", "Allowed changes  (1)"); }, "the allowed change listed"));
    EXPECT_TRUE(user.Shows("main", "Blocked changes  (1)"));

    // The same change again is allowed by the list, with a notice; its Ok closes it (on a screen a
    // notice, shown without taking the focus, gets no keys).
    DeleteValue(kRun, "Good");
    const e2e::Popup notice = ChangeUntilAlert(user, "Good", "C:\\Program Files\\Good\\good.exe", "has been allowed");
    ASSERT_FALSE(notice.id.empty());
    ASSERT_TRUE(user.Press(notice.id, "Ok"));
    EXPECT_TRUE(user.WaitClosed(notice));
    EXPECT_TRUE(ValueThere(kRun, "Good"));
    Quit();
}

}  // namespace
}  // namespace vantrell::test
