// The installed program under offscreen Qt with the start-up shield on, driven by uictl, while
// another process changes the machine's Run key with reg: the approval, Block and Allow, and the
// silent decisions of the blocked and allowed lists afterwards, with a picture of each alert.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/program/RunningProgram.h"
#include "os/registry/Registry.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRun = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunFull = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class ShieldAlertsProgram : public ::testing::Test {
protected:
    ShieldAlertsProgram() {
        PutText("HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\System Shields", "Is StartUp Shield Enabled", "True");
    }

    ProgramRun Reg(const std::string& args) {
        return RunBuiltCommand("reg", "--machine '" + machine.Folder().string() + "' " + args);
    }
    void AddRunValue(const std::string& name, const std::string& data) {
        ASSERT_EQ(Reg(std::string("add '") + kRun + "' /v " + name + " /d '" + data + "' /f").code, 0);
    }
    // The first popup line that holds `text`, waiting for it (generous for a loaded machine).
    std::string WaitPopup(RunningProgram& program, const std::string& text, std::chrono::seconds limit = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::istringstream lines(program.Ctl("popups").out);
            for (std::string line; std::getline(lines, line);) {
                if (line.find(text) != std::string::npos) return line;
            }
            std::this_thread::sleep_for(100ms);
        }
        return "";
    }
    // The shields start after the automation answers: a value added before the snapshot is part
    // of it, so the value is taken away and added again until the alert comes.
    std::string AddUntilPopup(RunningProgram& program, const std::string& name, const std::string& data,
                              const std::string& text) {
        for (int attempt = 0; attempt < 30; ++attempt) {
            AddRunValue(name, data);
            const std::string line = WaitPopup(program, text, 2s);
            if (!line.empty()) return line;
            Reg(std::string("delete '") + kRun + "' /v " + name + " /f");
            std::this_thread::sleep_for(500ms);
        }
        return "";
    }
    static std::string PopupId(const std::string& line) {
        const size_t tab = line.find('\t');
        return line.substr(6, tab - 6);  // after "popup "
    }
    // Whether the list file comes to hold `entry` (the answer is carried out after the click).
    bool ListGets(const char* name, const std::string& entry) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(machine.Host(std::string("C:\\Program Files\\Vantrell\\") + name));
            std::stringstream s;
            s << in.rdbuf();
            if (s.str().find(entry) != std::string::npos) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    void Snap(RunningProgram& program, const char* name) {
        EXPECT_EQ(program.Ctl("snap " + (SnapFolder() / name).string()).code, 0);
    }

    TestMachine machine;
};

TEST_F(ShieldAlertsProgram, BlockUndoesAndTheBlockedListDecidesTheSameChangeAgain) {
    RunningProgram program(machine);
    ASSERT_TRUE(program.Ready());
    const std::string approval = AddUntilPopup(program, "Evil", "C:\\evil.exe", "needs your approval");
    ASSERT_NE(approval, "") << program.Ctl("popups").out;
    // It waits for its answer without a loop of its own: other alerts on screen take theirs.
    EXPECT_NE(approval.find("\tmodeless\t"), std::string::npos);
    EXPECT_NE(approval.find("Path:C:\\\\evil.exe"), std::string::npos) << approval;
    Snap(program, "alert-approval.png");

    EXPECT_EQ(program.Ctl("click " + PopupId(approval) + " Block").code, 0);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (ValueThere(kRunFull, "Evil") && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(ValueThere(kRunFull, "Evil"));
    EXPECT_TRUE(ListGets("BList.lst", "2|C:\\evil.exe"));

    // The same change again: undone at once, with the blocked notice.
    AddRunValue("Evil", "C:\\evil.exe");
    const std::string notice = WaitPopup(program, "has been blocked");
    ASSERT_NE(notice, "");
    EXPECT_NE(notice.find("modeless"), std::string::npos);
    EXPECT_FALSE(ValueThere(kRunFull, "Evil"));
    Snap(program, "alert-blocked.png");
    EXPECT_EQ(program.Ctl("click " + PopupId(notice) + " Ok").code, 0);
    EXPECT_EQ(program.Ctl("quit").code, 0);
    EXPECT_TRUE(program.EndsWell());
}

TEST_F(ShieldAlertsProgram, AllowKeepsTheChangeAndTheAllowedListAcceptsItAgain) {
    RunningProgram program(machine);
    ASSERT_TRUE(program.Ready());
    const std::string approval =
        AddUntilPopup(program, "Good", "C:\\Program Files\\Good\\good.exe", "needs your approval");
    ASSERT_NE(approval, "");
    EXPECT_EQ(program.Ctl("click " + PopupId(approval) + " Allow").code, 0);
    EXPECT_TRUE(ValueThere(kRunFull, "Good"));
    EXPECT_TRUE(ListGets("AList.lst", "2|C:\\Program Files\\Good\\good.exe"));

    // Gone and back: the allowed list accepts it with the allowed notice and it stays. The value
    // is new only once the program has taken its going into the snapshot, at the program's pace:
    // it comes back until the notice shows.
    ASSERT_EQ(Reg(std::string("delete '") + kRun + "' /v Good /f").code, 0);
    const std::string notice = AddUntilPopup(program, "Good", "C:\\Program Files\\Good\\good.exe", "has been allowed");
    ASSERT_NE(notice, "") << program.Ctl("popups").out;
    EXPECT_TRUE(ValueThere(kRunFull, "Good"));
    Snap(program, "alert-allowed.png");
    // No second approval: only the first one, closed, may still be listed until it is unloaded.
    std::istringstream lines(program.Ctl("popups").out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("needs your approval") != std::string::npos) {
            EXPECT_EQ(PopupId(line), PopupId(approval));
        }
    }
    EXPECT_EQ(program.Ctl("quit").code, 0);
    EXPECT_TRUE(program.EndsWell());
}

TEST_F(ShieldAlertsProgram, BlockingAChangedValuePutsBackItsDataAndType) {
    PutValue(kRunFull, "Keep", win::REG_EXPAND_SZ,
             {'%', 'P', 'r', 'o', 'g', 'r', 'a', 'm', 'F', 'i', 'l', 'e', 's', '%', '\\', 'k', '.', 'e', 'x', 'e', 0});
    RunningProgram program(machine);
    ASSERT_TRUE(program.Ready());
    // Once the shield runs (a first value comes as an alert), the kept value is changed.
    const std::string warm = AddUntilPopup(program, "Warm", "C:\\warm.exe", "needs your approval");
    ASSERT_NE(warm, "");
    EXPECT_EQ(program.Ctl("click " + PopupId(warm) + " Block").code, 0);
    ASSERT_EQ(Reg(std::string("add '") + kRun + "' /v Keep /t REG_SZ /d 'C:\\evil.exe' /f").code, 0);
    const std::string changed = WaitPopup(program, "Path:C:\\\\evil.exe");
    ASSERT_NE(changed, "") << program.Ctl("popups").out;
    EXPECT_EQ(program.Ctl("click " + PopupId(changed) + " Block").code, 0);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::string data;
    while (std::chrono::steady_clock::now() < deadline) {
        data = Reg(std::string("query '") + kRun + "' /v Keep").out;
        if (data.find("REG_EXPAND_SZ") != std::string::npos) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_NE(data.find("REG_EXPAND_SZ    %ProgramFiles%\\k.exe"), std::string::npos)
        << data;
    EXPECT_EQ(program.Ctl("quit").code, 0);
    EXPECT_TRUE(program.EndsWell());
}

}  // namespace
}  // namespace vantrell::test
