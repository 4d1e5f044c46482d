// Shield alerts waiting on screen together: each takes its own click and its own keys, in any
// order; a burst larger than the screen shows as many alerts as the screen holds, with the count
// of those waiting, and the rest follow in their order as alerts are answered; a quick hand
// allows only the changes it aimed at, each shown to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>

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
    // Adds the values at once, as one program writing them (a registry file imported).
    void Import(const std::vector<std::pair<std::string, std::string>>& values) {
        const std::string file = (machine.Folder() / "burst.reg").string();
        {
            std::ofstream out(file, std::ios::binary);
            out << "Windows Registry Editor Version 5.00\r\n\r\n[" << kRunLM << "]\r\n";
            for (const auto& [name, data] : values) out << "\"" << name << "\"=\"C:\\\\" << data << "\"\r\n";
        }
        ASSERT_EQ(RunBuiltCommand("reg", "--machine '" + machine.Folder().string() + "' import '" + file + "'").code, 0);
    }
    // The open alert about `text` that is none of `others`, once there is one.
    e2e::Popup AnotherAlertSaying(const std::string& text, const std::vector<std::string>& others) {
        e2e::Popup found;
        user.Until([&] {
            for (const e2e::Popup& popup : user.Popups())
                if (popup.kind == "alert" && popup.message.find(text) != std::string::npos &&
                    std::find(others.begin(), others.end(), popup.id) == others.end())
                    found = popup;
            return !found.id.empty();
        }, "another alert about " + text);
        return found;
    }
    bool IsOpen(const e2e::Popup& popup) {
        for (const e2e::Popup& open : user.Popups())
            if (open.id == popup.id) return true;
        return false;
    }
    // Whether the list file ("AList.lst", "BList.lst") holds a line with `text`.
    bool Listed(const std::string& file, const std::string& text) {
        return machine.ReadFile("C:\\Program Files\\Vantrell\\" + file).find(text) != std::string::npos;
    }
    bool Answered(const std::string& id) { return std::count(answered_.begin(), answered_.end(), id) > 0; }
    void Answer(const e2e::Popup& popup, const std::string& button) {
        answered_.push_back(popup.id);
        EXPECT_TRUE(user.Press(popup.id, button));
    }
    std::vector<std::string> answered_;
};

// The data of a change of the quick hand's bursts, as its alert shows it ("hand2_7.exe").
std::string HandData(const std::string& message) {
    static const std::regex data(R"(hand\d+_\d+\.exe)");
    std::smatch found;
    return std::regex_search(message, found, data) ? found.str() : std::string();
}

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
    std::vector<std::pair<std::string, std::string>> burst;
    for (int i = 0; i < kBurst; ++i) burst.emplace_back("Burst" + std::to_string(i + 10), "burst" + std::to_string(i + 10) + ".exe");
    ASSERT_NO_FATAL_FAILURE(Import(burst));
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

// A quick hand on the alerts of bursts larger than the screen holds, while the next alerts come
// into the places answered: single and double clicks on Allow and on Block, clicks on an alert's
// text and keys after them, at random (seeded) among the alerts that show. A click or key allows
// only the change of the alert it was aimed at: every value left and every entry of the allowed
// list is one the hand allowed on an alert that showed it, or one an allowed notice showed. A
// value with the data of another under a name of its own gets an alert of its own, and one added
// later with the data of an allowed change its notice.
TEST_F(AlertsOnScreenJourney, AQuickHandAllowsOnlyWhatItAimedAtAndEveryChangeShows) {
    ASSERT_TRUE(StartWithTheStartUpShield());
    const e2e::Popup warm = ChangeUntilAlert(kRunLM, "Warm", "warm.exe");
    ASSERT_FALSE(warm.id.empty());
    Answer(warm, "Block");
    ASSERT_TRUE(user.WaitClosed(warm));

    std::mt19937 random(54);
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    // By the data of a change: the clicks and keys aimed at Allow of an alert showing it, and the
    // allowed notices that showed it.
    std::map<std::string, int> aimed, notices;
    std::set<std::string> noticed;
    std::ostringstream hand;
    const int bursts[] = {20, 24, 20};
    for (int burst = 1; burst <= 3; ++burst) {
        std::vector<std::pair<std::string, std::string>> values;
        for (int i = 0; i < bursts[burst - 1]; ++i) {
            // Two values take the data of the one before them, under a name of their own.
            const int data = i == 5 || i == 12 ? i - 1 : i;
            values.emplace_back("Hand" + std::to_string(burst) + "_" + std::to_string(i),
                                "hand" + std::to_string(burst) + "_" + std::to_string(data) + ".exe");
        }
        Import(values);
        bool seen = false;
        int quiet = 0;
        for (const auto end = std::chrono::steady_clock::now() + 120s; quiet < 8 && std::chrono::steady_clock::now() < end;) {
            std::vector<e2e::Popup> alerts;
            for (const e2e::Popup& popup : user.Popups()) {
                if (popup.kind != "alert") continue;
                alerts.push_back(popup);
                if (popup.message.find("has been allowed") != std::string::npos && noticed.insert(popup.id).second)
                    ++notices[HandData(popup.message)];
            }
            seen = seen || !alerts.empty();
            quiet = seen && alerts.empty() ? quiet + 1 : 0;
            std::shuffle(alerts.begin(), alerts.end(), random);
            bool acted = false;
            for (const e2e::Popup& alert : alerts) {
                const bool approval = alert.message.find("needs your approval") != std::string::npos;
                QPoint block, allow;
                // Held (coming in) or gone: another one.
                if (!user.Where(alert.id, approval ? "Block" : "Ok", block)) continue;
                if (!approval) {
                    e2e::ClickAt(screen, block);
                    acted = true;
                    break;
                }
                if (!user.Where(alert.id, "Allow", allow)) continue;
                const std::string data = HandData(alert.message);
                const QPoint jitter(pick(-4, 4), pick(-3, 3));
                hand << alert.id << " " << data << ": ";
                switch (pick(0, 5)) {
                case 0:
                    ++aimed[data];
                    hand << "Allow\n";
                    e2e::ClickAt(screen, allow + jitter);
                    break;
                case 1: {
                    ++aimed[data];
                    const int apart = pick(250, 400);
                    hand << "Allow twice " << apart << " ms apart\n";
                    e2e::ClickAt(screen, allow + jitter, 2, apart);
                    break;
                }
                case 2:
                    hand << "Block\n";
                    e2e::ClickAt(screen, block + jitter);
                    break;
                case 3: {
                    const int apart = pick(100, 150);
                    hand << "Block twice " << apart << " ms apart\n";
                    e2e::ClickAt(screen, block + jitter, 2, apart);
                    break;
                }
                default: {
                    // A click on the alert's text gives it the keyboard; its keys may reach Allow.
                    ++aimed[data];
                    const char* keys[] = {"Return", "Escape", "shift+Tab Return", "Tab space"};
                    const char* typed = keys[pick(0, 3)];
                    hand << "text, then " << typed << "\n";
                    e2e::ClickAt(screen, block - QPoint(pick(20, 170), pick(60, 120)));
                    e2e::TypeKeys(screen, typed);
                    break;
                }
                }
                acted = true;
                break;
            }
            if (!acted) std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(seen) << "no alert for burst " << burst;
        ASSERT_EQ(quiet, 8) << "burst " << burst << " still has alerts on screen";
        std::map<std::string, int> left;
        for (const auto& [name, data] : values)
            if (ValueThere(kRunLM, name)) ++left[data];
        for (const auto& [data, count] : left)
            EXPECT_LE(count, aimed[data] + notices[data])
                << data << ": " << count << " value(s) left, " << aimed[data] << " click(s) or keys on Allow of its alerts, "
                << notices[data] << " allowed notice(s); the hand:\n" << hand.str();
    }
    user.ScreenSnap("alerts-quick-hand");

    // The allowed list holds only what the hand allowed.
    std::istringstream listed(machine.ReadFile("C:\\Program Files\\Vantrell\\AList.lst"));
    for (std::string line; std::getline(listed, line);) {
        const std::string data = HandData(line);
        if (data.empty()) continue;
        EXPECT_GT(aimed[data] + notices[data], 0) << line << " listed as allowed; the hand:\n" << hand.str();
    }

    // Two values with one data at once: an alert for each, each allowed by a click of its own; a
    // third one later with that data is allowed by the list, with its notice.
    Import({{"Same1", "same.exe"}, {"Same2", "same.exe"}});
    for (int n = 1; n <= 2; ++n) {
        const e2e::Popup alert = AlertSaying("same.exe", 15s);
        ASSERT_FALSE(alert.id.empty()) << "no alert for the value " << n << " of the two with one data";
        EXPECT_NE(alert.message.find("needs your approval"), std::string::npos) << alert.message;
        QPoint allow;
        ASSERT_TRUE(user.Until([&] { return user.Where(alert.id, "Allow", allow); }, "Allow taking clicks"));
        answered_.push_back(alert.id);
        ASSERT_TRUE(e2e::ClickAt(screen, allow));
        ASSERT_TRUE(user.WaitClosed(alert));
    }
    EXPECT_TRUE(ValueThere(kRunLM, "Same1"));
    EXPECT_TRUE(ValueThere(kRunLM, "Same2"));
    PutText(kRunLM, "Same3", "C:\\same.exe");
    const e2e::Popup notice = AlertSaying("same.exe", 15s);
    ASSERT_FALSE(notice.id.empty()) << "no alert for a later value with the data of two allowed ones";
    EXPECT_NE(notice.message.find("has been allowed"), std::string::npos) << notice.message;
    EXPECT_TRUE(user.Press(notice.id, "Ok"));
    Quit();
}


// Two values with one data, each with its approval; the user blocks the second. The next report
// of the location finds the first still there: the blocked list undoes it, and its approval,
// asking about a change that is gone, leaves the screen for the notice of what was done. An
// answer never leaves one data on both lists: Block on one approval after Allow on another of the
// same data takes it off the allowed list.
TEST_F(AlertsOnScreenJourney, AnApprovalTheListsSettledLeavesAndOneDataIsOnOneList) {
    ASSERT_TRUE(StartWithTheStartUpShield());
    const e2e::Popup y1 = ChangeUntilAlert(kRunLM, "Y1", "samey.exe");
    ASSERT_FALSE(y1.id.empty());
    PutText(kRunLM, "Y2", "C:\\samey.exe");
    const e2e::Popup y2 = AnotherAlertSaying("samey.exe", {y1.id});
    ASSERT_FALSE(y2.id.empty());
    Answer(y2, "Block");
    ASSERT_TRUE(user.WaitClosed(y2));
    EXPECT_TRUE(user.Until([] { return !ValueThere(kRunLM, "Y2"); }, "the second change undone"));

    // Another change of the location: the first comes with it, and the blocked list settles it.
    PutText(kRunLM, "Z1", "C:\\otherz.exe");
    EXPECT_TRUE(user.Until([&] { return !ValueThere(kRunLM, "Y1"); }, "the first change undone by the list"));
    const e2e::Popup blocked = AnotherAlertSaying("has been blocked", {});
    EXPECT_NE(blocked.message.find("samey.exe"), std::string::npos) << blocked.message;
    EXPECT_TRUE(user.Until([&] { return !IsOpen(y1); }, "the approval of the undone change gone"));
    user.ScreenSnap("alerts-settled-by-the-list");
    EXPECT_FALSE(Listed("AList.lst", "samey.exe"));
    EXPECT_TRUE(Listed("BList.lst", "samey.exe"));
    if (!blocked.id.empty()) Answer(blocked, "Ok");
    const e2e::Popup z1 = AnotherAlertSaying("otherz.exe", {});
    ASSERT_FALSE(z1.id.empty());
    Answer(z1, "Block");
    ASSERT_TRUE(user.WaitClosed(z1));

    // A later value with that data is blocked by the list.
    PutText(kRunLM, "Y3", "C:\\samey.exe");
    const e2e::Popup later = AnotherAlertSaying("samey.exe", answered_);
    EXPECT_NE(later.message.find("has been blocked"), std::string::npos) << later.message;
    EXPECT_TRUE(user.Until([] { return !ValueThere(kRunLM, "Y3"); }, "the later change undone"));
    if (!later.id.empty()) Answer(later, "Ok");

    // Allow on one approval, then Block on the other of the same data (an allow changes nothing
    // on the machine, so no report settles the other first): the data ends on the blocked list
    // alone.
    const e2e::Popup w1 = ChangeUntilAlert(kRunLM, "W1", "bothw.exe");
    ASSERT_FALSE(w1.id.empty());
    PutText(kRunLM, "W2", "C:\\bothw.exe");
    const e2e::Popup w2 = AnotherAlertSaying("bothw.exe", {w1.id});
    ASSERT_FALSE(w2.id.empty());
    Answer(w1, "Allow");
    ASSERT_TRUE(user.WaitClosed(w1));
    ASSERT_TRUE(user.Until([&] { return Listed("AList.lst", "bothw.exe"); }, "the data listed as allowed"));
    ASSERT_TRUE(IsOpen(w2));
    Answer(w2, "Block");
    ASSERT_TRUE(user.WaitClosed(w2));
    EXPECT_TRUE(user.Until([] { return !ValueThere(kRunLM, "W2"); }, "the second change undone"));
    EXPECT_TRUE(ValueThere(kRunLM, "W1"));
    EXPECT_TRUE(Listed("BList.lst", "bothw.exe"));
    EXPECT_FALSE(Listed("AList.lst", "bothw.exe") && Listed("BList.lst", "bothw.exe"))
        << "one data on both lists";
    Quit();
}

// Help, with nothing on the machine to show it, opens its box over the main window. The box
// holds the main window alone: an alert that comes meanwhile takes a real click on Block, and
// another its keys after a click on its text; the main window takes no click until the box is
// answered.
TEST_F(AlertsOnScreenJourney, AlertsAnswerWhileABoxOfTheMainWindowIsOpen) {
    PutText("HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\System Shields", "Is StartUp Shield Enabled", "True");
    const std::filesystem::path nothing = machine.Folder() / "no-programs";
    std::filesystem::create_directories(nothing);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", nothing.c_str(), 1);
    const bool started = Start();
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(started);

    // Keys go where the screen's keyboard is when they arrive: each step that types waits until
    // the click before it has moved the keyboard, as a user sees it move before typing.
    const auto keyboard = [&] { return e2e::Chomp(e2e::XDo(screen, "getwindowfocus")); };
    const std::string bare = keyboard();
    ASSERT_TRUE(user.Press("main", "Help"));
    const e2e::Popup box = user.WaitPopup("Vantrell.");
    ASSERT_FALSE(box.id.empty());
    EXPECT_EQ(box.modal, "modal");
    ASSERT_TRUE(user.Until([&] { return keyboard() != bare; }, "the box taking the keyboard"));
    const std::string boxKeyboard = keyboard();

    const e2e::Popup first = ChangeUntilAlert(kRunLM, "Boxed1", "boxed1.exe");
    ASSERT_FALSE(first.id.empty());
    QPoint block;
    ASSERT_TRUE(user.Until([&] { return user.Where(first.id, "Block", block); }, "Block taking clicks"));
    answered_.push_back(first.id);
    ASSERT_TRUE(e2e::ClickAt(screen, block));
    ASSERT_TRUE(user.Until([&] { return !IsOpen(first); }, "the alert answered by a click over the box"));
    EXPECT_TRUE(user.Until([] { return !ValueThere(kRunLM, "Boxed1"); }, "the change blocked"));

    const e2e::Popup second = ChangeUntilAlert(kRunLM, "Boxed2", "boxed2.exe");
    ASSERT_FALSE(second.id.empty());
    ASSERT_TRUE(user.Until([&] { return user.Where(second.id, "Block", block); }, "Block taking clicks"));
    answered_.push_back(second.id);
    ASSERT_TRUE(e2e::ClickAt(screen, block - QPoint(100, 90)));
    ASSERT_TRUE(user.Until([&] { return keyboard() != boxKeyboard; }, "the alert taking the keyboard"));
    ASSERT_TRUE(e2e::TypeKeys(screen, "Return"));
    EXPECT_TRUE(user.Until([&] { return !IsOpen(second); }, "the alert answered by its keys over the box"));
    EXPECT_TRUE(user.Until([] { return !ValueThere(kRunLM, "Boxed2"); }, "the change blocked"));
    user.ScreenSnap("alerts-over-a-box");

    // The main window still waits for its box, and a click on it leaves the keyboard with the box.
    QPoint settings;
    ASSERT_TRUE(user.Where("main", "Settings", settings));
    ASSERT_TRUE(e2e::ClickAt(screen, settings));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(user.Page(), "Home\tgrid hidden");
    EXPECT_TRUE(IsOpen(box));
    EXPECT_TRUE(user.Until([&] { return keyboard() == boxKeyboard; }, "the keyboard back with the box"));
    ASSERT_TRUE(e2e::TypeKeys(screen, "Return"));
    ASSERT_TRUE(user.WaitClosed(box));
    Quit();
}

// The user clicks an alert at rest, which takes the keyboard. Another alert comes, and clicks at
// its place while it slides in and before its click hold has passed are dropped: they take no
// keyboard either, and the Return that follows answers the alert clicked at rest.
TEST_F(AlertsOnScreenJourney, ADroppedClickTakesNoKeyboard) {
    ASSERT_TRUE(StartWithTheStartUpShield());
    const e2e::Popup looked = ChangeUntilAlert(kRunLM, "Looked", "looked.exe");
    ASSERT_FALSE(looked.id.empty());
    QPoint block;
    ASSERT_TRUE(user.Until([&] { return user.Where(looked.id, "Block", block); }, "Block taking clicks"));
    // Its text: the keyboard, no answer.
    ASSERT_TRUE(e2e::ClickAt(screen, block - QPoint(100, 90)));

    // The next alert's place is the next one up the stack. The pointer waits there; once the alert
    // slides under it (the click hold has at least its length to go), two clicks.
    const QPoint onComing = block - QPoint(100, 90) - QPoint(0, 233 + 6);
    ASSERT_EQ(e2e::XDoRun(screen, "mousemove " + std::to_string(onComing.x()) + " " + std::to_string(onComing.y())).code, 0);
    const auto under = [&] {
        std::istringstream shell(e2e::XDo(screen, "getmouselocation --shell"));
        for (std::string line; std::getline(shell, line);)
            if (line.rfind("WINDOW=", 0) == 0) return line.substr(7);
        return std::string();
    };
    const std::string bare = under();
    PutText(kRunLM, "Coming", "C:\\coming.exe");
    ASSERT_TRUE(user.Until([&] { return under() != bare; }, "the new alert under the pointer"));
    ASSERT_TRUE(e2e::ClickAt(screen, onComing, 2, 80));
    const e2e::Popup coming = AnotherAlertSaying("coming.exe", {});
    ASSERT_FALSE(coming.id.empty());
    QPoint comingBlock;
    ASSERT_TRUE(user.Until([&] { return user.Where(coming.id, "Block", comingBlock); }, "the new alert taking clicks"));
    EXPECT_EQ(comingBlock, block - QPoint(0, 233 + 6)) << "the new alert is not where the clicks went";
    ASSERT_TRUE(e2e::TypeKeys(screen, "Return"));
    EXPECT_TRUE(user.Until([] { return !ValueThere(kRunLM, "Looked"); }, "the alert clicked at rest answered"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(ValueThere(kRunLM, "Coming")) << "the keys went to the alert that held its clicks";
    EXPECT_TRUE(IsOpen(coming));
    Quit();
}
}  // namespace
}  // namespace vantrell::test
