// The machine tool: carrying out a restart and installing the built program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "os/files/Files.h"
#include "os/processes/SystemInfo.h"
#include "os/machine/Machine.h"
#include "tests/support/TestMachine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

// Runs a program with its arguments (no shell) and gives what it wrote to `stream` (1 or 2) and
// its exit code.
std::string RunProgram(const std::vector<std::string>& args, int& exitCode, int stream = 1) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], stream);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    exitCode = -1;
    if (rc != 0) return out;
    int status = 0;
    waitpid(pid, &status, 0);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(MachineTool, RebootPrintsEachOperationDone) {
    TestMachine m;
    m.WriteFile("C:\\Bad\\spy.dll", "spy");
    m.WriteFile("C:\\Bad\\a.tmp", "a");
    ASSERT_TRUE(win::MoveFileEx("C:\\Bad\\spy.dll", nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(win::MoveFileEx("C:\\Bad\\a.tmp", "C:\\Bad\\a.dll", win::MOVEFILE_DELAY_UNTIL_REBOOT));
    int code = 0;
    const std::string out = RunProgram({vantrell::test::BuiltProgram("machine").string(), "reboot", m.Folder().string()}, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "deleted C:\\Bad\\spy.dll\nrenamed C:\\Bad\\a.tmp to C:\\Bad\\a.dll\n");
    EXPECT_FALSE(fs::exists(m.Host("C:\\Bad\\spy.dll")));
    EXPECT_EQ(m.ReadFile("C:\\Bad\\a.dll"), "a");
}

// A restart cut short at any point (the process killed, as by a power cut) and run again does only
// what was left: of the pairs "delete a.dll, then rename a.new to a.dll" each new a.dll stays. The
// cut comes at a random time within what the operations of a whole run take; on the NT family and on Windows 9x.
TEST(MachineTool, ARestartCutShortAndRunAgainDoesNothingTwice) {
    constexpr int kPairs = 24;
    constexpr int kRounds = 8;
    const std::string machineTool = vantrell::test::BuiltProgram("machine").string();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (const win::OsKind os : {win::OsKind::Xp, win::OsKind::Win98}) {
        std::chrono::microseconds whole{0};
        int cuts = 0;
        for (int round = 0; round <= kRounds; ++round) {
            SCOPED_TRACE(std::string(win::OsKindName(os)) + " round " + std::to_string(round));
            TestMachine m(os);
            std::string winInit = "[Rename]\r\n";
            for (int i = 0; i < kPairs; ++i) {
                const std::string dll = "C:\\Lib\\a" + std::to_string(i) + ".dll";
                const std::string fresh = "C:\\Lib\\a" + std::to_string(i) + ".new";
                m.WriteFile(dll, "old");
                m.WriteFile(fresh, "new");
                if (os == win::OsKind::Win98) {
                    winInit += "NUL=" + dll + "\r\n" + dll + "=" + fresh + "\r\n";
                } else {
                    ASSERT_TRUE(win::MoveFileEx(dll.c_str(), nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT));
                    ASSERT_TRUE(win::MoveFileEx(fresh.c_str(), dll.c_str(),
                                                win::MOVEFILE_DELAY_UNTIL_REBOOT | win::MOVEFILE_REPLACE_EXISTING));
                }
            }
            if (os == win::OsKind::Win98) m.WriteFile("C:\\WINDOWS\\WinInit.ini", winInit);

            std::vector<std::string> args{machineTool, "reboot", m.Folder().string()};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            // The operations begin once the first pair is touched; a cut before that proves nothing.
            int status = 0;
            bool ended = false;
            const fs::path firstOld = m.Host("C:\\Lib\\a0.dll"), firstNew = m.Host("C:\\Lib\\a0.new");
            while (!ended && fs::exists(firstNew) && fs::exists(firstOld)) ended = waitpid(pid, &status, WNOHANG) == pid;
            const auto start = std::chrono::steady_clock::now();
            if (round > 0 && !ended) {
                // The first round measures the operations of a whole run; every later one is cut
                // somewhere among them.
                std::uniform_int_distribution<long> at(0, whole.count());
                const auto cut = start + std::chrono::microseconds(at(random));
                while (std::chrono::steady_clock::now() < cut && !ended) ended = waitpid(pid, &status, WNOHANG) == pid;
                if (!ended) ::kill(pid, SIGKILL);
            }
            if (!ended) {
                ASSERT_EQ(waitpid(pid, &status, 0), pid);
            }
            if (round == 0) {
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            } else if (WIFSIGNALED(status)) {
                ++cuts;
                int code = 0;
                RunProgram({machineTool, "reboot", m.Folder().string()}, code);
            }
            for (int i = 0; i < kPairs; ++i) {
                const std::string dll = "C:\\Lib\\a" + std::to_string(i) + ".dll";
                ASSERT_TRUE(fs::exists(m.Host(dll))) << dll;
                EXPECT_EQ(m.ReadFile(dll), "new") << dll;
                EXPECT_FALSE(fs::exists(m.Host("C:\\Lib\\a" + std::to_string(i) + ".new")));
            }
            int code = 0;
            EXPECT_EQ(RunProgram({machineTool, "reboot", m.Folder().string()}, code), "nothing pending\n");
        }
        EXPECT_GT(cuts, 0) << "no run was cut short";
    }
}

// The restart passes the removal guard: a delete of a system program, recorded by its long name
// or by its short name, is refused and told; a threat's file beside it goes.
// On the NT family from the pending list, on Windows 9x from WinInit.ini.
TEST(MachineTool, RebootKeepsWhatTheRemovalGuardRefuses) {
    for (const win::OsKind os : {win::OsKind::Xp, win::OsKind::Win98}) {
        SCOPED_TRACE(win::OsKindName(os));
        TestMachine m(os);
        char system[win::MAX_PATH] = {};
        const win::UINT length = win::GetSystemDirectory(system, sizeof system);
        ASSERT_GT(length, 0u);
        const std::string sys(system, length);
        m.WriteFile(sys + "\\regsvr32.exe", "system");
        m.WriteFile("C:\\Bad\\spy.exe", "spy");
        const std::vector<std::string> deletes = {sys + "\\regsvr32.exe", sys + "\\REGSVR~1.EXE", "C:\\Bad\\spy.exe"};
        if (os == win::OsKind::Win98) {
            std::string winInit = "[Rename]\r\n";
            for (const std::string& path : deletes) winInit += "NUL=" + path + "\r\n";
            m.WriteFile("C:\\WINDOWS\\WININIT.INI", winInit);
        } else {
            for (const std::string& path : deletes)
                ASSERT_TRUE(win::MoveFileEx(path.c_str(), nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT));
        }
        int code = 0;
        const std::string out =
            RunProgram({vantrell::test::BuiltProgram("machine").string(), "reboot", m.Folder().string()}, code);
        EXPECT_EQ(code, 1);
        // The pending list holds the name a file had on disk when it was recorded.
        const std::string recorded = os == win::OsKind::Win98 ? deletes[1] : deletes[0];
        EXPECT_EQ(out, "could not delete " + deletes[0] + " (error 5)\ncould not delete " + recorded +
                           " (error 5)\ndeleted C:\\Bad\\spy.exe\n");
        EXPECT_EQ(m.ReadFile(sys + "\\regsvr32.exe"), "system");
        EXPECT_FALSE(fs::exists(m.Host("C:\\Bad\\spy.exe")));
    }
}

// A build folder of its own: the tool installs what lies beside it.
TEST(MachineTool, InstallCopiesTheBuiltFilesAndRegistersTheEngine) {
    TestMachine m;
    const fs::path bin = m.Folder() / "build-bin";
    fs::create_directories(bin);
    fs::copy_file(vantrell::test::BuiltProgram("machine"), bin / "machine");
    std::ofstream(bin / "libEngine.so") << "engine";
    std::ofstream(bin / "Vantrell") << "program";
    const fs::path log = m.Folder() / "regsvr32.log";
    std::ofstream(bin / "regsvr32") << "#!/bin/sh\necho \"$1 $VANTRELL_MACHINE\" > '" << log.string() << "'\n";
    fs::permissions(bin / "regsvr32", fs::perms::owner_all);

    int code = 0;
    const std::string out = RunProgram({(bin / "machine").string(), "install", m.Folder().string()}, code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(m.ReadFile("C:\\Program Files\\Vantrell\\Engine.dll"), "engine");
    EXPECT_EQ(m.ReadFile("C:\\Program Files\\Vantrell\\Vantrell.exe"), "program");
    EXPECT_NE(m.ReadFile("C:\\Program Files\\Vantrell\\English.inf").find("[Messages]"), std::string::npos);
    std::ifstream registered(log);
    std::string line;
    std::getline(registered, line);
    EXPECT_EQ(line, "C:\\Program Files\\Vantrell\\Engine.dll " + fs::absolute(m.Folder()).string());
    EXPECT_NE(out.find("installed C:\\Program Files\\Vantrell\\Engine.dll"), std::string::npos) << out;
}

// Under a permissive umask, and over an older install that left its folder open, the product's
// folders and files are their owner's alone: the program loads its movies and definitions there.
TEST(MachineTool, InstalledFoldersAndFilesArePrivateWhateverTheUmask) {
    TestMachine m;
    const fs::path bin = m.Folder() / "build-bin";
    fs::create_directories(bin);
    fs::copy_file(vantrell::test::BuiltProgram("machine"), bin / "machine");
    std::ofstream(bin / "Vantrell") << "program";
    const fs::path product = m.Host("C:\\Program Files\\Vantrell");
    fs::create_directories(product / "pages");
    fs::permissions(product, fs::perms::all);
    fs::permissions(product / "pages", fs::perms::all);

    const mode_t saved = ::umask(0);
    int code = 0;
    const std::string out = RunProgram({(bin / "machine").string(), "install", m.Folder().string()}, code);
    ::umask(saved);
    EXPECT_EQ(code, 0) << out;
    const auto open = [](const fs::path& p) {
        return fs::status(p).permissions() & (fs::perms::group_all | fs::perms::others_all);
    };
    EXPECT_EQ(open(product), fs::perms::none);
    for (const char* folder : {"definitions", "pages", "ui"}) {
        ASSERT_TRUE(fs::is_directory(product / folder)) << folder;
        EXPECT_EQ(open(product / folder), fs::perms::none) << folder;
    }
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(product)) {
        EXPECT_EQ(open(entry.path()), fs::perms::none) << entry.path();
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_GT(files, 5u);
}

TEST(MachineTool, UsageNamesEveryCommand) {
    int code = 0;
    const std::string err = RunProgram({vantrell::test::BuiltProgram("machine").string()}, code, 2);
    EXPECT_EQ(code, 2);
    for (const char* command : {"machine init", "machine install", "machine reboot"})
        EXPECT_NE(err.find(command), std::string::npos) << command;
}

}  // namespace
