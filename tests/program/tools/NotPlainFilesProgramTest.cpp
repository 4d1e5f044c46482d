// A pipe, a socket or an endless device put where the program expects a file of its own, the
// hosts file or a start-up entry: the program starts, answers and ends, and every step of the tools
// ends in time and within its memory, with its error or success.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/modFileFolder.h"
#include "os/shell/CsidlFolders.h"
#include "program/modules/modFileFolder.h"
#include "program/tools/modToolsLists.h"
#include "program/tools/modToolsRemove.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/NotPlainFile.h"
#include "tests/support/TestMachine.h"

namespace program_not_plain {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vantrell::test::NotPlainKind;
using vantrell::test::TestMachine;

constexpr const char* kHosts = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";
constexpr const char* kAppFolder = "C:\\Program Files\\Vantrell\\";
// The program's memory when it has read what it should not: far past what a start needs.
constexpr std::size_t kMaxResident = std::size_t{1536} << 20;
constexpr auto kStartLimit = 30s;

bool Said(bool ok, const std::string& what) {
    if (!ok) std::cerr << what << "\n";
    return ok;
}

bool Gone(const TestMachine& m, const std::string& windowsPath) {
    std::error_code error;
    return fs::symlink_status(m.Host(windowsPath), error).type() == fs::file_type::not_found;
}

// Starts the installed program offscreen with its automation on, in a process group of its own,
// waits until it answers and asks it to quit; the failure, or empty once it ended well. Whatever
// happens, nothing of it is left running.
std::string StartsAnswersAndEnds(const TestMachine& m) {
    const std::string exe = m.Host(std::string(kAppFolder) + "Vantrell.exe").string();
    const std::string log = (m.Folder() / "program.log").string();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VANTRELL_AUTOMATION", "1", 1);
        unsetenv("VANTRELL_MACHINE");
        if (FILE* out = std::freopen(log.c_str(), "w", stderr)) (void)out;
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return "cannot start the program";
    setpgid(pid, pid);
    const auto ctl = [&](const std::string& args) {
        return vantrell::test::RunBuiltCommand("uictl", "--machine '" + m.Folder().string() + "' " + args, true);
    };
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    std::string failure = "it did not answer in time";
    while (std::chrono::steady_clock::now() < deadline) {
        if (vantrell::test::ResidentBytes(pid) > kMaxResident) {
            failure = "its memory passed the bound";
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return "it ended at start-up";
        if (ctl("windows").code == 0) {
            failure.clear();
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    if (failure.empty() && ctl("quit").code != 0) failure = "it did not take the quit";
    const auto end = vantrell::test::WatchChild(pid, failure.empty() ? 30s : 0s, kMaxResident);
    if (failure.empty() && !(end.ended && end.code == 0)) failure = "after the quit " + end.Describe();
    return failure;
}

struct Place {
    const char* name;
    std::string node;
    // Runs in a bounded child (or watches the program it starts): true when the outcome is the
    // expected one.
    std::function<bool(TestMachine&)> act;
    bool program = false;  // the installed program's start
    win::OsKind os = win::OsKind::Xp;
};

// The tools' steps, each reporting through the error traps.
int Reported(const std::function<void()>& step) {
    int reports = 0;
    vantrell::SetErrorReporter([&](const win::RuntimeError&, const std::string&, const std::string&) { ++reports; });
    step();
    vantrell::SetErrorReporter(nullptr);
    return reports;
}

std::vector<Place> Places() {
    const auto start = [](TestMachine& m) {
        const std::string failure = StartsAnswersAndEnds(m);
        return Said(failure.empty(), failure);
    };
    std::vector<Place> places;
    for (const char* file : {"English.inf", "splash.spl", "Main.skn", "Def2.vd1"})
        places.push_back({file, std::string(kAppFolder) + file, start, true});
    places.push_back({"the hosts file at the program's start", kHosts, start, true});
    places.push_back({"hosts.sam at the program's start on Windows 98", "C:\\WINDOWS\\hosts.sam", start, true,
                      win::OsKind::Win98});
    places.push_back({"the hosts file cleaned at start", kHosts, [](TestMachine&) {
                          return Said(Reported([] { modFileFolder::Program::FixHostsFile(); }) > 0, "nothing was said");
                      }});
    places.push_back({"the hosts file on the Tools tab", kHosts, [](TestMachine&) {
                          const bool listed = modTools::GetToolInfo(modTools::TOOL_HOSTS).Items.empty();
                          bool refused = false;
                          try {
                              modTools::DeleteHostsEntry({"127.0.0.1", "evil.example"});
                          } catch (const win::RuntimeError&) {
                              refused = true;
                          }
                          return Said(listed && refused, "the hosts file was not refused");
                      }});
    places.push_back({"a Tools start-up entry", "", [](TestMachine& m) {
                          const std::string entry = modFileFolder::getFolderIDLocation(win::CSIDL_STARTUP) + "\\evil.exe";
                          const modTools::TOOL_LIST list = modTools::GetToolInfo(modTools::TOOL_STARTUP);
                          for (size_t i = 0; i < list.Items.size(); ++i) {
                              if (list.Items[i].Name != "evil.exe") continue;
                              modTools::DeleteToolItem(list, static_cast<long>(i));
                              return Said(Gone(m, entry), "the entry stays");
                          }
                          return Said(false, "the entry is not listed");
                      }});
    return places;
}

TEST(NotPlainFilesProgramTest, TheProgramAndItsToolsEndInTimeWithTheirErrorOrSuccess) {
    std::string noDevice;
    for (const Place& place : Places()) {
        for (const NotPlainKind kind : vantrell::test::kNotPlainKinds) {
            SCOPED_TRACE(std::string(place.name) + " as a " + vantrell::test::NameOf(kind));
            TestMachine m(place.os);
            if (place.program) {
                const auto installed = vantrell::test::RunBuiltCommand("machine", "install '" + m.Folder().string() + "'");
                ASSERT_EQ(installed.code, 0) << installed.out;
            }
            const std::string node =
                place.node.empty() ? modFileFolder::getFolderIDLocation(win::CSIDL_STARTUP) + "\\evil.exe" : place.node;
            std::string why;
            if (!vantrell::test::MakeNotPlainFile(m.Host(node), kind, why)) {
                // A device node needs root.
                if (kind == NotPlainKind::Device) {
                    noDevice = why;
                    continue;
                }
                FAIL() << why;
            }
            if (place.program) {
                EXPECT_TRUE(place.act(m));
                continue;
            }
            const auto end = vantrell::test::RunBounded([&] { return place.act(m) ? 0 : 1; }, 10s);
            EXPECT_TRUE(end.ended && end.code == 0) << end.Describe();
        }
    }
    if (!noDevice.empty()) GTEST_SKIP() << "the device column was left out: " << noDevice;
}

}  // namespace program_not_plain
