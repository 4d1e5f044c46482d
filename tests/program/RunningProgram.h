#pragma once
// The real program installed into a test machine and started under Qt's offscreen platform, or on
// a test's own X server, with its automation on, driven from outside by uictl.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/TestMachine.h"
#include "tests/support/VirtualDisplay.h"

namespace vantrell::test {

namespace program_test {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a test waits for the program before it calls a step failed. Generous: a loaded CI
// machine runs a journey ten times slower than a quiet one, and only a failure waits it out.
inline constexpr auto kPatience = 120s;

inline fs::path SnapFolder() {
    const char* build = std::getenv("VANTRELL_BUILD");
    fs::path folder = fs::path(build != nullptr ? build : ".") / "snaps";
    fs::create_directories(folder);
    return folder;
}

class RunningProgram {
public:
    // `install` false starts the program already installed (a second instance); with a `display`
    // it runs there, else offscreen.
    explicit RunningProgram(const TestMachine& machine, std::vector<std::string> args = {}, bool install = true,
                            VirtualDisplay* display = nullptr)
        : machine_(machine) {
        if (install) {
            const ProgramRun installed = RunBuiltCommand("machine", "install " + machine.Folder().string());
            EXPECT_EQ(installed.code, 0) << installed.out;
        }
        if (display != nullptr) {
            EXPECT_TRUE(display->Up()) << "no X server (Xvfb) to run the program on";
        }
        const std::string exe = machine.Host("C:\\Program Files\\Vantrell\\Vantrell.exe").string();
        const std::string log = (machine.Folder() / (install ? "program.log" : "second.log")).string();
        log_ = log;
        pid_ = fork();
        if (pid_ == 0) {
            if (display != nullptr) display->UseInChild();
            else setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("VANTRELL_AUTOMATION", "1", 1);
            unsetenv("VANTRELL_MACHINE");
            if (FILE* out = std::freopen(log.c_str(), "w", stderr)) (void)out;
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
    }
    ~RunningProgram() {
        if (pid_ > 0 && !Ended()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ProgramRun Ctl(const std::string& args) {
        return RunBuiltCommand("uictl", "--machine '" + machine_.Folder().string() + "' " + args, true);
    }
    // A user's click on the control of `movie` showing `label`, once one shows: the
    // exit code of the last `uictl press`.
    int Press(const std::string& movie, const std::string& label, int nth = 1) {
        const std::string args = "press " + movie + " '" + label + "'" + (nth > 1 ? " --nth " + std::to_string(nth) : "");
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        int code = Ctl(args).code;
        while (code == 1 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            code = Ctl(args).code;
        }
        return code;
    }
    // Waits until `uictl ARGS` prints exactly `out` plus a line end.
    bool WaitOut(const std::string& args, const std::string& out) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Ctl(args).out == out + "\n") return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // Waits until the program answers on its socket; a program that ends or never answers is
    // told with the end of what it wrote.
    bool Ready() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Ctl("windows").code == 0) return true;
            if (Ended()) {
                ADD_FAILURE() << "the program ended at start-up (status " << status_ << "); it wrote:\n" << LogTail();
                return false;
            }
            std::this_thread::sleep_for(200ms);
        }
        ADD_FAILURE() << "the program did not answer on its socket in " << kPatience.count() << " s; it wrote:\n" << LogTail();
        return false;
    }
    bool Ended() {
        if (exited_) return true;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return exited_;
    }
    // The exit code once it ended within the time, else -1.
    int WaitEnd() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!Ended() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100ms);
        return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // Whether it ends with code 0 within the time; any other end is told with what the program
    // wrote last, which holds a sanitizer's report.
    ::testing::AssertionResult EndsWell() {
        const int code = WaitEnd();
        if (code == 0) return ::testing::AssertionSuccess();
        std::string how = !exited_                 ? "did not end in " + std::to_string(kPatience.count()) + " s"
                          : WIFSIGNALED(status_) ? "was ended by signal " + std::to_string(WTERMSIG(status_))
                                                 : "ended with code " + std::to_string(code);
        return ::testing::AssertionFailure() << "the program " << how << "; it wrote:\n" << LogTail(16000);
    }

private:
    std::string LogTail(size_t most = 4000) const {
        std::ifstream in(log_, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.size() > most ? text.substr(text.size() - most) : text;
    }

    const TestMachine& machine_;
    std::string log_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

}  // namespace program_test

using program_test::kPatience;
using program_test::RunningProgram;
using program_test::SnapFolder;

}  // namespace vantrell::test
