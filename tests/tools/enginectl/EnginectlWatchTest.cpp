// enginectl watch: real shields of the installed Engine, a change made by another process, the
// printed alert line, and the stop on SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "os/machine/Machine.h"
#include "os/shell/CsidlFolders.h"
#include "tests/support/InstalledEngine.h"

namespace {

using vantrell::test::BuiltProgram;
using vantrell::test::InstallProduct;
using vantrell::test::ProgramRun;
using vantrell::test::TestMachine;

const char* const kIEMain = "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main";

// enginectl watch with its output on a pipe; killed and reaped if the test leaves early.
class Watch {
public:
    Watch(const TestMachine& m, const std::string& shield) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            const std::string program = BuiltProgram("enginectl").string();
            const std::string folder = m.Folder().string();
            execl(program.c_str(), program.c_str(), "--machine", folder.c_str(), "watch", shield.c_str(), nullptr);
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    ~Watch() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // Reads until the output holds `text` or `seconds` pass.
    bool WaitFor(const std::string& text, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) return false;
            output.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    int Terminate() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output;

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

int Shell(const std::string& command) { return std::system(command.c_str()); }

TEST(EnginectlWatch, PrintsTheAlertLineAndStopsOnSigterm) {
    TestMachine m;
    const ProgramRun install = InstallProduct(m);
    ASSERT_EQ(install.code, 0) << install.out;
    Watch watch(m, "2");
    ASSERT_TRUE(watch.WaitFor("watching\n", 60)) << watch.output;
    bool seen = false;
    for (int attempt = 0; attempt < 60 && !seen; ++attempt) {
        // Repeated: a change in the instant before the watcher first waits goes unseen.
        ASSERT_EQ(Shell("'" + BuiltProgram("reg").string() + "' --machine '" + m.Folder().string() + "' add '" + kIEMain +
                      "' /v 'Start Page' /d http://evil" + std::to_string(attempt) + "/ /f >/dev/null"),
                  0);
        seen = watch.WaitFor("alert 10\t", 1);
    }
    ASSERT_TRUE(seen) << watch.output;
    ASSERT_TRUE(watch.WaitFor("\n", 5));
    const std::string line = watch.output.substr(watch.output.find("alert 10\t"));
    const std::string start = std::string("alert 10\tREG\t") + kIEMain + "\t\t" + kIEMain + "\t\tStart Page\thttp://evil";
    EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    EXPECT_NE(line.find("\thttp://www.microsoft.com/isapi/redir.dll?prd=ie&pver=6&ar=msnhome\n"), std::string::npos)
        << line;
    EXPECT_EQ(watch.Terminate(), 0);
}

// A new shortcut in the start-up folder beside the user's of another spelling that Windows cannot
// tell from it is alerted, on NT and 9x.
class EnginectlWatchTwin : public ::testing::TestWithParam<win::OsKind> {};

TEST_P(EnginectlWatchTwin, ANewStartupShortcutBesideItsCaseTwinIsAlerted) {
    TestMachine m(GetParam());
    const ProgramRun install = InstallProduct(m);
    ASSERT_EQ(install.code, 0) << install.out;
    const std::string startup = win::SpecialFolderPath(win::CurrentMachine(), win::CSIDL_STARTUP);
    const std::filesystem::path folder = m.Host(startup);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "acme.lnk") << "user's";
    Watch watch(m, "0");
    ASSERT_TRUE(watch.WaitFor("watching\n", 60)) << watch.output;
    const std::string alert = "alert 6\tFOLDER\t";
    bool seen = false;
    for (int attempt = 0; attempt < 60 && !seen; ++attempt) {
        // Made again: a change in the instant before the watcher first waits goes unseen.
        std::filesystem::remove(folder / "ACME.lnk");
        std::ofstream(folder / "ACME.lnk") << "evil";
        seen = watch.WaitFor(alert, 1);
    }
    ASSERT_TRUE(seen) << watch.output;
    ASSERT_TRUE(watch.WaitFor("\n", 5));
    const std::string line = watch.output.substr(watch.output.find(alert));
    EXPECT_NE(line.find(startup + "\\ACME.lnk"), std::string::npos) << line;
    EXPECT_EQ(watch.Terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(Platforms, EnginectlWatchTwin, ::testing::Values(win::OsKind::Xp, win::OsKind::Win98),
                         [](const auto& info) { return info.param == win::OsKind::Xp ? "NT" : "Win9x"; });

}  // namespace
