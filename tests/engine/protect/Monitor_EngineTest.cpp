// Real watchers: the built Engine library installed and registered in the test's machine, the
// shields started through Monitor_Engine's interface, reports arriving in a text box of this
// thread, changes made by other processes.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "tests/engine/protect/MonitorEngineFixture.h"

namespace {

using namespace vantrell;
using namespace vantrell::test;
namespace fs = std::filesystem;

const char* const kRunCU = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run";
const char* const kRunOnceCU = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\RunOnce";
const char* const kFavorites = "C:\\Documents and Settings\\User\\Favorites";

// A burst: writer processes at once, each setting its own values of the Run key one by one, in
// rounds with a pause between them. Smaller under the sanitizers, which are several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kBurstWriters = 4;
constexpr int kBurstValuesEach = 50;
#else
constexpr int kBurstWriters = 8;
constexpr int kBurstValuesEach = 250;
#endif
constexpr int kBurstRounds = 3;

class MonitorEngineTest : public MonitorEngineFixture {
protected:
    using shields_changes = std::optional<std::vector<ALERT_INFO>>;

    void SetUp() override {
        OpenMonitor([this](const std::string& text) {
            reports.push_back(text);
            if (onReport) onReport(text);
        });
    }
    void TearDown() override { CloseMonitor(); }

    void Start(SHEILD_TYPE s) {
        win::LONG hWnd = static_cast<win::LONG>(textBox);
        ASSERT_EQ(monitor->StartPreDefiendSheild(&s, &hWnd), win::S_OK);
    }
    void Stop(SHEILD_TYPE s) {
        win::LONG hWnd = static_cast<win::LONG>(textBox);
        ASSERT_EQ(monitor->StopPreDefiendSheild(&s, &hWnd), win::S_OK);
    }
    shields_changes GetChange(std::int16_t id) {
        shields_changes result;
        EXPECT_EQ(monitor->GetChange(&id, &result), win::S_OK);
        return result;
    }

    static bool PumpUntil(const std::function<bool()>& done, int seconds = 60) {
        return MonitorEngineFixture::PumpUntil(done, seconds);
    }

    // Another process writes a value of the key; repeated (with new data) until `reported`
    // holds, since a watcher begins to wait only once its registration has been handled here.
    bool ChangeUntilReported(const std::string& key, const std::string& name, const std::function<bool()>& reported) {
        for (int attempt = 0; attempt < 60; ++attempt) {
            RegAdd(key, name, "C:\\evil" + std::to_string(attempt) + ".exe");
            if (PumpUntil(reported, 1)) return true;
        }
        return false;
    }
    void RegAdd(const std::string& key, const std::string& name, const std::string& data) {
        ASSERT_EQ(RunProgram({"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/null", BuiltProgram("reg").string(), "--machine", machine->Folder().string(), "add", key, "/v",
                              name, "/d", data, "/f"}),
                  0);
    }
    int CountOf(const std::string& text) const { return static_cast<int>(std::count(reports.begin(), reports.end(), text)); }

    // What the program does with a report: it reads the location's changes and accepts each one.
    // `accepted` gets the value's name or the path of each.
    void AcceptChanges(std::int16_t id, std::set<std::string>& accepted) {
        auto changes = GetChange(id);
        if (!changes) return;
        for (ALERT_INFO& change : *changes) {
            const std::string item = change.SAlertItemType == "REG" ? change.sAlertItemReg.RegValueName : change.sAlertItem;
            if (!item.empty()) accepted.insert(item);
            EXPECT_EQ(monitor->Add2SheildData(&change, nullptr), win::S_OK);
        }
    }

    std::vector<std::string> reports;
    std::function<void(const std::string&)> onReport;
};

TEST_F(MonitorEngineTest, RegistryChangeOfAnotherProcessIsReported) {
    Start(IEHIJACK);
    ASSERT_TRUE(ChangeUntilReported("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", "Start Page",
                                    [&] { return CountOf("10") > 0; }));
    const auto changes = GetChange(10);
    ASSERT_TRUE(changes.has_value());
    ASSERT_EQ(changes->size(), 1u);
    EXPECT_EQ((*changes)[0].sAlertItemReg.RegValueName, "Start Page");
    EXPECT_EQ((*changes)[0].sOriginalItem, "http://www.microsoft.com/isapi/redir.dll?prd=ie&pver=6&ar=msnhome");
    Stop(IEHIJACK);
}

TEST_F(MonitorEngineTest, FileCreatedInAWatchedFolderIsReported) {
    Start(FAVORITES_MONITOR);
    bool reported = false;
    for (int attempt = 0; attempt < 60 && !reported; ++attempt) {
        machine->WriteFile(std::string(kFavorites) + "\\site" + std::to_string(attempt) + ".url", "x");
        reported = PumpUntil([&] { return CountOf("9") > 0; }, 1);
    }
    ASSERT_TRUE(reported);
    const auto changes = GetChange(9);
    ASSERT_TRUE(changes.has_value());
    // The folder was empty at the snapshot: its own empty element comes first.
    ASSERT_GE(changes->size(), 2u);
    EXPECT_EQ((*changes)[0].sAlertItem, "");
    EXPECT_EQ((*changes)[1].sAlertItem, std::string(kFavorites) + "\\site0.url");
    EXPECT_EQ((*changes)[1].SAlertItemType, "FOLDER");
    Stop(FAVORITES_MONITOR);
}

TEST_F(MonitorEngineTest, ReportArrivesInsideANestedLoop) {
    Start(IEHIJACK);
    Start(FAVORITES_MONITOR);
    bool nestedSawFavorite = false;
    onReport = [&](const std::string& text) {
        if (text != "10" || nestedSawFavorite) return;
        // Like a modal alert: the watcher of location 10 waits in its send while this loop runs.
        for (int attempt = 0; attempt < 60 && !nestedSawFavorite; ++attempt) {
            machine->WriteFile(std::string(kFavorites) + "\\nested" + std::to_string(attempt) + ".url", "x");
            nestedSawFavorite = PumpUntil([&] { return CountOf("9") > 0; }, 1);
        }
    };
    ASSERT_TRUE(ChangeUntilReported("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", "Start Page",
                                    [&] { return nestedSawFavorite; }));
    const auto firstOuter = std::find(reports.begin(), reports.end(), "10");
    const auto firstInner = std::find(reports.begin(), reports.end(), "9");
    EXPECT_LT(firstOuter - reports.begin(), firstInner - reports.begin());
    onReport = nullptr;
    Stop(FAVORITES_MONITOR);
    Stop(IEHIJACK);
}

TEST_F(MonitorEngineTest, StopGivesUpAPendingReport) {
    Start(IEHIJACK);
    // Let the watcher register, then leave its next report waiting: this thread stops pumping.
    ASSERT_TRUE(ChangeUntilReported("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", "Start Page",
                                    [&] { return CountOf("10") > 0; }));
    const int before = CountOf("10");
    RegAdd("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", "Start Page", "http://pending/");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((win::GetQueueStatus(win::QS_SENDMESSAGE) & (win::QS_SENDMESSAGE | (win::QS_SENDMESSAGE << 16))) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        usleep(20000);
    Stop(IEHIJACK);
    const int atStop = CountOf("10");
    EXPECT_LE(atStop, before + 1);
    RegAdd("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", "Start Page", "http://after/");
    PumpUntil([] { return false; }, 2);
    EXPECT_EQ(CountOf("10"), atStop) << "a stopped location sends no further report";
}

TEST_F(MonitorEngineTest, TheProgramLettingTheObjectGoInAReportHandledDuringAStartOrStopEndsItAfterwards) {
    // The program's end can come inside a report that a start or a stop carries out while it
    // waits for its watchers: the handler lets go of the last reference to the object.
    const char* const kMain = "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main";
    for (const bool starting : {true, false}) {
        SCOPED_TRACE(starting ? "start" : "stop");
        if (!monitor) {
            ASSERT_EQ(win::CoCreateInstance(engine::kClsidMonitor_Engine, nullptr, win::CLSCTX_INPROC_SERVER,
                                            win::IidOf<engine::_Monitor_Engine>(), monitor.Out()),
                      win::S_OK);
        }
        reports.clear();
        Start(IEHIJACK);
        if (!starting) Start(STARTUP_MONITOR);
        ASSERT_TRUE(ChangeUntilReported(kMain, "Start Page", [&] { return CountOf("10") > 0; }));
        // The next report waits in the watcher's send until this thread serves it.
        RegAdd(kMain, "Start Page", "http://pending/");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((win::GetQueueStatus(win::QS_SENDMESSAGE) & (win::QS_SENDMESSAGE | (win::QS_SENDMESSAGE << 16))) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            usleep(20000);
        bool released = false;
        onReport = [&](const std::string&) {
            if (released) return;
            released = true;
            monitor.Reset();
        };
        engine::_Monitor_Engine* const object = monitor.Get();
        SHEILD_TYPE s = STARTUP_MONITOR;
        win::LONG hWnd = static_cast<win::LONG>(textBox);
        const win::HRESULT hr =
            starting ? object->StartPreDefiendSheild(&s, &hWnd) : object->StopPreDefiendSheild(&s, &hWnd);
        EXPECT_EQ(hr, win::S_OK);
        // A start always serves the messages sent to this thread; a stop only while a watcher is
        // still ending.
        if (starting) {
            EXPECT_TRUE(released);
        }
        if (!released) monitor.Reset();
        onReport = nullptr;
        // Gone once the call returned: no watcher, the ones started meanwhile included, reports.
        const size_t atEnd = reports.size();
        RegAdd(kRunCU, "After", "C:\\after.exe");
        RegAdd(kMain, "Start Page", "http://after/");
        PumpUntil([] { return false; }, 2);
        EXPECT_EQ(reports.size(), atEnd);
    }
}

TEST_F(MonitorEngineTest, StartTwiceReportsTwiceAndOneStopEndsBoth) {
    Start(IEHIJACK);
    Start(IEHIJACK);
    ASSERT_TRUE(ChangeUntilReported("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", "Start Page",
                                    [&] { return CountOf("10") >= 2; }));
    Stop(IEHIJACK);
    const int atStop = CountOf("10");
    RegAdd("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", "Start Page", "http://after/");
    PumpUntil([] { return false; }, 2);
    EXPECT_EQ(CountOf("10"), atStop);
    // The stop dropped the snapshot: a comparison now finds nothing.
    EXPECT_FALSE(GetChange(10).has_value());
}

// All shields at once: the start runs the start-up, favorites, hijack, ActiveX and hosts shields;
// the stop ends every watcher of the object, also those of shields started on their own, and drops
// the snapshots of its own shields and of the helper objects' shield but not the toolbars'.
TEST_F(MonitorEngineTest, AllShieldsStartTogetherAndOneStopEndsEveryWatcher) {
    const std::string bho = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
    const std::string toolbar = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
    struct Location {
        const char* id;
        std::function<void(int)> change;  // a new change by its number
    };
    const std::vector<Location> locations = {
        {"0", [&](int n) { RegAdd(kRunCU, "run" + std::to_string(n), "C:\\evil.exe"); }},
        {"9", [&](int n) { machine->WriteFile(std::string(kFavorites) + "\\all" + std::to_string(n) + ".url", "x"); }},
        {"10", [&](int n) {
             RegAdd("HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", "Start Page", "http://all" + std::to_string(n) + "/");
         }},
        {"11", [&](int n) {
             machine->WriteFile("C:\\WINDOWS\\Downloaded Program Files\\all" + std::to_string(n) + ".inf", "x");
         }},
        {"13", [&](int n) {
             machine->WriteFile("C:\\WINDOWS\\system32\\drivers\\etc\\all" + std::to_string(n) + ".txt", "x");
         }},
        {"14", [&](int n) { RegAdd(bho + "\\{0000000" + std::to_string(n) + "-0000-0000-0000-000000000001}", "", "x"); }},
        {"15", [&](int n) { RegAdd(toolbar, "{0000000" + std::to_string(n) + "-0000-0000-0000-000000000002}", "x"); }},
    };
    int n = 0;
    const auto reportedAfterChanges = [&](const Location& location) {
        for (int attempt = 0; attempt < 60; ++attempt) {
            location.change(n++);
            if (PumpUntil([&] { return CountOf(location.id) > 0; }, 1)) return true;
        }
        return false;
    };
    Start(ALL_MONITOR);
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(reportedAfterChanges(locations[i])) << "location " << locations[i].id;
    // The helper objects' and toolbars' shields are not among them.
    locations[5].change(n++);
    locations[6].change(n++);
    PumpUntil([] { return false; }, 2);
    EXPECT_EQ(CountOf("14") + CountOf("15"), 0);
    Start(BHO);
    Start(IE_TOOLBAR);
    for (size_t i = 5; i < 7; ++i) EXPECT_TRUE(reportedAfterChanges(locations[i])) << "location " << locations[i].id;

    Stop(ALL_MONITOR);
    const std::vector<std::string> atStop = reports;
    for (const Location& location : locations) location.change(n++);
    PumpUntil([] { return false; }, 2);
    EXPECT_EQ(reports, atStop) << "no watcher reports after the stop";
    EXPECT_FALSE(GetChange(10).has_value());
    EXPECT_FALSE(GetChange(14).has_value());
    EXPECT_TRUE(GetChange(15).has_value()) << "the toolbars' snapshot stays";
}

TEST_F(MonitorEngineTest, AChangeMadeWhileTheProgramHandlesAReportIsReportedByItself) {
    struct Case {
        const char* name;
        SHEILD_TYPE shield;
        std::int16_t id;
        std::function<void(const std::string&)> make;  // by its name
        std::function<std::string(const std::string&)> item;  // as the change reads
    };
    const Case cases[] = {
        {"a start-up value set by another process", STARTUP_MONITOR, 0,
         [&](const std::string& name) { RegAdd(kRunCU, name, "C:\\" + name + ".exe"); },
         [](const std::string& name) { return name; }},
        {"a favorite written by this process", FAVORITES_MONITOR, 9,
         [&](const std::string& name) { machine->WriteFile(std::string(kFavorites) + "\\" + name + ".url", "x"); },
         [](const std::string& name) { return std::string(kFavorites) + "\\" + name + ".url"; }},
    };
    constexpr int kLate = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.shield);
        std::set<std::string> accepted;
        int made = 0;
        onReport = [&](const std::string& text) {
            if (text != std::to_string(c.id)) return;
            AcceptChanges(c.id, accepted);
            // Each late change comes after the program's read, while the watcher waits for this
            // handler; nothing else changes after it.
            if (made < kLate) c.make("Late" + std::to_string(made++));
        };
        bool first = false;
        for (int attempt = 0; attempt < 60 && !first; ++attempt) {
            c.make("First" + std::to_string(attempt));
            first = PumpUntil([&] { return made > 0; }, 1);
        }
        ASSERT_TRUE(first);
        const auto allLateAccepted = [&] {
            for (int n = 0; n < kLate; ++n)
                if (!accepted.count(c.item("Late" + std::to_string(n)))) return false;
            return true;
        };
        EXPECT_TRUE(PumpUntil(allLateAccepted, 30)) << "late changes made: " << made;
        onReport = nullptr;
        Stop(c.shield);
    }
}

TEST_F(MonitorEngineTest, EveryChangeOfABurstFromSeveralProcessesIsReported) {
    Start(STARTUP_MONITOR);
    std::set<std::string> accepted;
    onReport = [&](const std::string& text) {
        if (text != "0") return;
        AcceptChanges(0, accepted);
        usleep(20000);  // the program's own work on the alerts, after its read
    };
    ASSERT_TRUE(ChangeUntilReported(kRunCU, "Warm", [&] { return accepted.count("Warm") != 0; }));
    const std::string writer = BuiltProgram("vantrell_regwriter").string();
    for (int round = 0; round < kBurstRounds; ++round) {
        std::vector<pid_t> writers;
        std::vector<std::string> expected;
        for (int w = 0; w < kBurstWriters; ++w) {
            const std::string prefix = "R" + std::to_string(round) + "W" + std::to_string(w) + "_";
            for (int i = 0; i < kBurstValuesEach; ++i) expected.push_back(prefix + std::to_string(i));
            std::vector<std::string> args = {writer, machine->Folder().string(),
                                             "Software\\Microsoft\\Windows\\Currentversion\\Run", prefix,
                                             std::to_string(kBurstValuesEach)};
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            pid_t pid = 0;
            ASSERT_EQ(posix_spawn(&pid, writer.c_str(), nullptr, nullptr, argv.data(), environ), 0);
            writers.push_back(pid);
        }
        // The reports are handled while the writers write.
        int failed = 0;
        EXPECT_TRUE(PumpUntil(
            [&] {
                for (pid_t& pid : writers) {
                    int status = 0;
                    if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) continue;
                    failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
                    pid = 0;
                }
                return std::all_of(writers.begin(), writers.end(), [](pid_t pid) { return pid == 0; });
            },
            300));
        for (pid_t pid : writers)
            if (pid > 0) waitpid(pid, nullptr, 0);
        ASSERT_EQ(failed, 0);
        const auto missing = [&] {
            return std::count_if(expected.begin(), expected.end(), [&](const std::string& n) { return !accepted.count(n); });
        };
        PumpUntil([&] { return missing() == 0; }, 30);
        ASSERT_EQ(missing(), 0) << "round " << round << ": of " << expected.size() << " changes";
    }
    onReport = nullptr;
    Stop(STARTUP_MONITOR);
}

TEST_F(MonitorEngineTest, ShieldNumbersOutsideTheTableDoNothing) {
    for (int n : {-1, 10, 42}) {
        Start(static_cast<SHEILD_TYPE>(n));
        Stop(static_cast<SHEILD_TYPE>(n));
    }
    std::int16_t id = 18;
    std::optional<std::vector<ALERT_INFO>> result;
    EXPECT_EQ(monitor->GetChange(&id, &result), win::S_OK);
    EXPECT_EQ(result, std::vector<ALERT_INFO>(1));
}

TEST_F(MonitorEngineTest, HostsShieldWithoutAHostsFileFailsTheStart) {
    fs::remove(machine->Host("C:\\WINDOWS\\system32\\drivers\\etc\\hosts"));
    SHEILD_TYPE s = Hosts;
    win::LONG hWnd = static_cast<win::LONG>(textBox);
    EXPECT_TRUE(win::FAILED(monitor->StartPreDefiendSheild(&s, &hWnd)));
}

}  // namespace
