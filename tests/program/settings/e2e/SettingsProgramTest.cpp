// The installed program under offscreen Qt, driven by uictl: a setting changed on the settings
// page reaches the registry and is shown again after a restart.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/ChildProgram.h"
#include "tests/support/InstalledEngine.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {
namespace {

using namespace std::chrono_literals;

// Runs the installed program as a child process for the object's lifetime; the destructor stops
// it.
class RunningProgram {
public:
    explicit RunningProgram(const TestMachine& m) : m_(m) {
        const std::string exe = m.Host("C:\\Program Files\\Vantrell\\Vantrell.exe").string();
        const std::string folder = m.Folder().string();
        // The child (pid 0) sets the automation and offscreen variables, enters the machine folder
        // and execs the program. Exit code 126 marks a failed chdir and 127 a failed exec. If fork
        // fails, pid_ is negative and Stop does nothing.
        pid_ = fork();
        if (pid_ == 0) {
            setenv("VANTRELL_AUTOMATION", "1", 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            if (chdir(folder.c_str()) != 0) _exit(126);
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~RunningProgram() { Stop(); }

    // Whether the automation answers within the time.
    bool WaitReady() {
        for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
            // The program counts as ready once "windows" answers with code 0, polled every 200 ms
            // for up to 60 s.
            if (Ui("windows").code == 0) return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }
    ProgramRun Ui(const std::string& args) {
        return RunBuiltCommand("uictl", "--machine '" + m_.Folder().string() + "' " + args, true);
    }
    // Waits for `what` to show in uictl's answer to `args`.
    bool WaitFor(const std::string& args, const std::string& what) {
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            // This matches a substring of the whole answer, so "1" is also found in longer output
            // that contains it.
            if (Ui(args).out.find(what) != std::string::npos) return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }
    void Stop() {
        if (pid_ <= 0) return;
        // Stop first asks the program to quit, then polls waitpid without blocking for up to 30 s.
        // Only after that does it kill the child and reap it with a blocking wait. Setting pid_ to
        // 0 makes a later call from the destructor do nothing.
        Ui("quit");
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                return;
            }
            std::this_thread::sleep_for(100ms);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    const TestMachine& m_;
    pid_t pid_ = 0;
};

TEST(SettingsProgram, ASettingChangedOnThePageIsStoredAndShownAfterARestart) {
    TestMachine m;
    const ProgramRun install = InstallProduct(m);
    ASSERT_EQ(install.code, 0) << install.out;
    {
        RunningProgram program(m);
        ASSERT_TRUE(program.WaitReady());
        // The trailing space is part of the command's name. Going by the page tests, the second
        // value turns Is Save Logs off and the third turns Add To Startup on.
        ASSERT_TRUE(program.WaitFor("var main ASLF", "1"));
        ASSERT_EQ(program.Ui("fscommand main IDC_FS_Settings").code, 0);
        ASSERT_EQ(program.Ui("fscommand main 'IDC_FS_SaveGeneralOptions ' false,false,true,true,false").code, 0);
        // "Saved." comes after the save; its Ok lets the settings be applied.
        ASSERT_TRUE(program.WaitFor("popups", "Saved."));
        const std::string popups = program.Ui("popups").out;
        // The popup id is the text between the first "popup " and the next tab.
        const auto start = popups.find("popup ") + 6;
        const std::string id = popups.substr(start, popups.find('\t', start) - start);
        ASSERT_EQ(program.Ui("click " + id + " Ok").code, 0);
        EXPECT_TRUE(program.WaitFor("var main ASLF", "0"));
        EXPECT_EQ(program.Ui("var main SM1").out, "1\n");
        const auto query = RunBuiltCommand(
            "reg", "query 'HKCU\\Software\\Vantrell\\Settings\\General Settings' /v 'Is Save Logs'", true);
        EXPECT_NE(query.out.find("REG_SZ    False"), std::string::npos) << query.out;
    }
    RunningProgram again(m);
    ASSERT_TRUE(again.WaitReady());
    // After the restart, the shown values must come from what the first run stored.
    EXPECT_TRUE(again.WaitFor("var main SM1", "1"));
    EXPECT_EQ(again.Ui("var main ASLF").out, "0\n");
    const auto run = RunBuiltCommand("reg", "query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run'", true);
    // Add To Startup turned on leaves a Run entry that starts the program with /STARTUP.
    EXPECT_NE(run.out.find("\"C:\\Program Files\\Vantrell\\Vantrell.exe\" /STARTUP"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vantrell::test
