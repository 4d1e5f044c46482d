#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ErrorTrap.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/PacedYield.h"
#include "engine/scan/ScanEngine.h"
#include "engine/scan/ScanEngineObject.h"
#include "os/com/ComEvents.h"
#include "os/processes/Processes.h"
#include "os/registry/Registry.h"
#include "os/processes/Threads.h"
#include "os/processes/ToolHelp.h"
#include "os/windows/Windows.h"
#include "tests/engine/scan/ScanEngineFixture.h"
#include "tests/engine/scan/ScanEventRecorder.h"
#include "tests/os/ChildProcess.h"
#include "tests/support/PeBuilder.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::DB_THREAT;
using vantrell::test::BuiltProgram;
using vantrell::test::Child;
using vantrell::test::InstallSleeper;
using vantrell::test::ScanEngineObjectTest;
using vantrell::test::TestMachine;
using vantrell::test::WaitFor;
using vantrell::test::WaitForThreads;
using vantrell::test::WaitUntilMapped;

// Real children get a name of their own per test: test processes running side by side see each
// other's children.
constexpr const char* kBadExe = "C:\\Program Files\\Bad\\BadApp.exe";
constexpr const char* kTwiceExe = "C:\\Program Files\\Bad\\TwiceApp.exe";
constexpr const char* kGoneExe = "C:\\Program Files\\Bad\\GoneApp.exe";
const std::string kSep(1, vantrell::FIELD_PART_SEPARATOR);

// One definition: its values per field, each list after the empty placeholder.
DB_THREAT Def(const std::string& name, const std::vector<std::pair<int, std::vector<std::string>>>& fields) {
    DB_THREAT def;
    def.Name = name;
    def.Level = "01";
    def.Fields.resize(vantrell::FIELD_TYPE_LAST + 1);
    for (auto& f : def.Fields) f.sValues = {""};
    for (const auto& [field, values] : fields)
        def.Fields[static_cast<size_t>(field)].sValues.insert(def.Fields[static_cast<size_t>(field)].sValues.end(),
                                                               values.begin(), values.end());
    return def;
}

// The checksum-and-size value of a host file.
std::string ChecksumValue(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned sum = 0;
    for (size_t i = 1; i < bytes.size(); ++i) sum ^= static_cast<unsigned char>(bytes[i]);
    return std::to_string(sum) + kSep + std::to_string(bytes.size());
}

class ScanEngineMemoryTest : public ScanEngineObjectTest {
protected:
    ScanEngineMemoryTest() : ScanEngineObjectTest(false) {}
    void SetUp() override {
        ScanEngineObjectTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(engine().CreateResultsRecordset());
    }
    void TearDown() override {
        win::SetProcessSourceForTesting({});
        ScanEngineObjectTest::TearDown();
    }
    // The phase inside the scan's session log, as the driver runs it.
    long Scan() {
        engine().InitScanSessionLog();
        const long count = engine().ScanMemory(Infected);
        engine().FinishScanSessionLog();
        return count;
    }
    // Scan with `pump` as the thread's event pump and the paced yield due `every` so often.
    long ScanPumping(std::function<void()> pump, std::chrono::nanoseconds every = {}) {
        win::SetThreadEventPump(std::move(pump));
        const auto pace = vantrell::tYieldEvery;
        vantrell::tYieldEvery = every;
        const long count = Scan();
        vantrell::tYieldEvery = pace;
        win::SetThreadEventPump({});
        return count;
    }
    // The found events, in the order raised.
    std::vector<std::string> Found() const {
        std::vector<std::string> out;
        for (const auto& e : sink->events)
            if (e.rfind("SpyProcessFound", 0) == 0) out.push_back(e);
        return out;
    }
    long CountOf(const std::string& event) const {
        return static_cast<long>(std::count(sink->events.begin(), sink->events.end(), event));
    }
    // The found items of the threat called `name`, field by field.
    std::vector<std::string> Items(const std::string& name, int field) const {
        for (const auto& t : Infected)
            if (t.Name == name && static_cast<size_t>(field) < t.Fields.size()) return t.Fields[static_cast<size_t>(field)].sValues;
        return {};
    }
};

TEST_F(ScanEngineMemoryTest, FindsARealChildByNameFragmentAndChecksumInTheOrderOfTheDefinitions) {
    const fs::path host = InstallSleeper(m, kBadExe);
    Child child(host, {"1", "60"});
    WaitUntilMapped(child);
    const std::string badSum = ChecksumValue(host);
    ModuleState().DBThreats = {
        Def("Fragments", {{44, {"*dap", "adap*", "bad*app", "***", "badapp.exe"}}}),
        Def("ByName", {{15, {"", "nothere.exe", "badapp.EXE"}}}),
        Def("BySum", {{49, {"1" + kSep + "1", badSum, "x" + kSep + "5", "70000" + kSep + "5", "7"}}}),
        Def("ByVersion", {{45, {"badapp.exe"}}}),  // no version resource: nothing to equal
    };

    EXPECT_EQ(Scan(), 4);

    // Pass 1 (names), pass 2 (fields 45 to 49), pass 3 (fragments), each in definition order.
    EXPECT_EQ(Found(), (std::vector<std::string>{"SpyProcessFound 0 15 0", "SpyProcessFound 1 49 0",
                                                 "SpyProcessFound 2 44 0", "SpyProcessFound 2 44 1"}));
    const std::string path = kBadExe;
    // Stored as the matching value, "|#|" and the found item: the path, and for names and
    // checksums "|#|" and the suspended thread (none here).
    EXPECT_EQ(Items("ByName", 15), (std::vector<std::string>{"badapp.EXE|#|" + path + "|#|"}));
    EXPECT_EQ(Items("BySum", 49), (std::vector<std::string>{badSum + "|#|" + path + "|#|"}));
    EXPECT_EQ(Items("Fragments", 44), (std::vector<std::string>{"*dap|#|" + path, "adap*|#|" + path}));
    EXPECT_EQ(CountOf("CurrentScannedProcess BadApp.exe"), 1);
    EXPECT_EQ(engine().Processes.size(), static_cast<size_t>(std::count_if(
                                              sink->events.begin(), sink->events.end(), [](const std::string& e) {
                                                  return e.rfind("CurrentScannedProcess", 0) == 0;
                                              })));
    // Unreadable checksum values are logged once, under their definition's index.
    EXPECT_EQ(reported, (std::vector<std::string>{"ScanMemory: 13 Error while scanning Record#:2",
                                                  "ScanMemory: 6 Error while scanning Record#:2",
                                                  "ScanMemory: 9 Error while scanning Record#:2"}));
    EXPECT_NE(SessionLog().find("Start Scanning Memory.\r\n"), std::string::npos);
    EXPECT_FALSE(vantrell::test::IsStopped(child.Id()));
}

TEST_F(ScanEngineMemoryTest, AProcessWhosePathIsSystemIsReportedButNeverMatched) {
    // Outside the machine the image cannot be read: its path is "SYSTEM".
    Child outside(BuiltProgram("vantrell_sleeper"), {"1", "60"});
    WaitUntilMapped(outside);
    ModuleState().DBThreats = {Def("Sleeper", {{15, {"vantrell_sleeper"}}, {44, {"*sleeper"}}})};
    engine().IsDeepCustomScanMemory = true;

    EXPECT_EQ(engine().ScanMemory(Infected), 0);
    EXPECT_TRUE(Found().empty());
    EXPECT_EQ(CountOf("CurrentScannedProcess SYSTEM"), 17 * static_cast<long>(engine().Processes.size()));
    EXPECT_FALSE(engine().CheckMemory());
    EXPECT_FALSE(engine().IsSpyMemProcess("", 0));
    EXPECT_TRUE(engine().IsSpyMemProcess("VANTRELL_sleeper", 0));
}

TEST_F(ScanEngineMemoryTest, SuspendsARealChildOnceHoweverManyValuesMatchIt) {
    Child child(InstallSleeper(m, kTwiceExe), {"3", "60"});
    WaitForThreads(child, 3);
    WaitUntilMapped(child);
    ModuleState().DBThreats = {Def("Twice", {{15, {"TwiceApp.exe", "TWICEAPP.exe"}}}),
                               Def("Fragment", {{44, {"twiceapp*"}}})};
    engine().IsSuspendMemPro = true;

    EXPECT_EQ(Scan(), 3);
    ASSERT_TRUE(WaitFor([&] { return vantrell::test::IsStopped(child.Id()); }));
    const auto items = Items("Twice", 15);
    ASSERT_EQ(items.size(), 2u);
    const std::string prefix = "TwiceApp.exe|#|" + std::string(kTwiceExe) + "|#|";
    ASSERT_EQ(items[0].rfind(prefix, 0), 0u);
    const std::string tid = items[0].substr(prefix.size());
    ASSERT_FALSE(tid.empty());
    EXPECT_EQ(items[1], "TWICEAPP.exe|#|" + std::string(kTwiceExe) + "|#|" + tid);
    EXPECT_EQ(Items("Fragment", 44), std::vector<std::string>{"twiceapp*|#|" + std::string(kTwiceExe)});

    // One resume undoes the scan's one suspension.
    win::HANDLE thread = win::OpenThread(win::THREAD_SUSPEND_RESUME, win::FALSE, static_cast<win::DWORD>(std::stol(tid)));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(win::ResumeThread(thread), 1u);
    win::CloseHandle(thread);
    EXPECT_TRUE(WaitFor([&] { return !vantrell::test::IsStopped(child.Id()); }));
}

// The list of every process is read one process at a time, the loop running between two (read in
// one stretch, it held the window still): a process that ends before the list reaches it is left
// out, as one that ended before the list was taken.
TEST_F(ScanEngineMemoryTest, TheListIsReadAProcessAtATimeWithTheLoopRunningBetweenTwo) {
    auto child = std::make_unique<Child>(InstallSleeper(m, kGoneExe), std::vector<std::string>{"1", "60"});
    WaitUntilMapped(*child);
    ASSERT_GT(child->Id(), win::procfs::ListProcesses().front());
    ModuleState().DBThreats = {Def("Gone", {{15, {"GoneApp.exe"}}})};
    int pumps = 0;
    bool endedWhileTheListWasRead = false;
    sink->onEvent = [&](const std::string& e) {
        if (e == "StartScanningMemory") pumps = 0;
    };
    // The first pump comes before the list is taken, the second after its first process is read.
    const long count = ScanPumping([&] {
        if (++pumps != 2 || !child) return;
        endedWhileTheListWasRead = engine().Processes.empty();
        child.reset();
    });

    EXPECT_TRUE(endedWhileTheListWasRead);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(CountOf("CurrentScannedProcess GoneApp.exe"), 0);
    EXPECT_FALSE(engine().Processes.empty());
}

// Version resources on a running image: only a scripted process list can show them.
class ScanEngineMemoryScripted : public ScanEngineMemoryTest {
protected:
    void Plant(const std::string& windowsPath, const vantrell::test::PeVersion& version) {
        m.WriteFile(windowsPath, vantrell::test::BuildPe(version));
    }
    static win::ProcessRecord Process(win::DWORD pid, const std::string& name, const std::string& path) {
        win::ProcessRecord r;
        r.pid = pid;
        r.exeFile = name;
        r.imagePath = path;
        r.threadIds = {pid + 1, pid + 2};
        return r;
    }
};

TEST_F(ScanEngineMemoryScripted, VersionTextsAndOriginalFileNameFindAProcessOfAnyName) {
    vantrell::test::PeVersion v;
    v.OriginalFilename = "Evil.exe";
    v.CompanyName = "Evil Corp";
    v.ProductName = "Evil Toolbar";
    v.InternalName = "evilint";
    v.FileDescription = "Helper";
    Plant("C:\\Tools\\renamed.exe", v);
    const std::string sum = ChecksumValue(m.Host("C:\\Tools\\renamed.exe"));
    win::SetProcessSourceForTesting([] {
        return std::vector<win::ProcessRecord>{Process(500, "renamed.exe", "C:\\Tools\\renamed.exe")};
    });
    ModuleState().DBThreats = {
        Def("Original", {{15, {"EVIL.EXE"}}}),
        Def("Texts", {{48, {"helper"}}, {45, {"evil corp", "Other"}}, {47, {"EVIL TOOLBAR"}}, {46, {"EVILINT"}},
                      {49, {sum}}}),
    };

    EXPECT_EQ(Scan(), 6);
    EXPECT_EQ(Found(), (std::vector<std::string>{"SpyProcessFound 0 15 0", "SpyProcessFound 1 45 0",
                                                 "SpyProcessFound 1 46 0", "SpyProcessFound 1 47 0",
                                                 "SpyProcessFound 1 48 0", "SpyProcessFound 1 49 0"}));
    EXPECT_EQ(Items("Original", 15), std::vector<std::string>{"EVIL.EXE|#|C:\\Tools\\renamed.exe|#|"});

    // The start-up check reads names only.
    EXPECT_FALSE(engine().CheckMemory());
}

// Taking the list of every process, its modules and its files lets the window's loop run between
// two processes: on a busy system the list alone held it still for hundreds of milliseconds.
TEST_F(ScanEngineMemoryScripted, TheLoopRunsBetweenTheProcessesWhileTheListIsTaken) {
    std::vector<win::ProcessRecord> processes;
    for (win::DWORD pid = 600; pid < 610; pid += 2) {
        m.WriteFile("C:\\A\\p" + std::to_string(pid) + ".exe", "p");
        processes.push_back(Process(pid, "p" + std::to_string(pid) + ".exe", "C:\\A\\p" + std::to_string(pid) + ".exe"));
    }
    win::SetProcessSourceForTesting([processes] { return processes; });
    ModuleState().DBThreats = {Def("Nothing", {{15, {"none.exe"}}})};
    int pumps = 0;
    int beforeFirstProcess = -1;
    win::SetThreadEventPump([&] { ++pumps; });
    sink->onEvent = [&](const std::string& e) {
        if (e == "StartScanningMemory") pumps = 0;
        if (beforeFirstProcess < 0 && e.rfind("CurrentScannedProcess", 0) == 0) beforeFirstProcess = pumps;
    };
    Scan();
    win::SetThreadEventPump({});
    // Between two processes while their paths, their modules and their files are read.
    EXPECT_GE(beforeFirstProcess, 3 * static_cast<int>(processes.size() - 1));
}

// Each checksum-and-size value that cannot be read is reported, and the report written to disk:
// the loop runs between two reports once its time has come, not at all while it has not, and every
// value is reported either way, in the order of the definitions.
TEST_F(ScanEngineMemoryScripted, TheLoopRunsBetweenTheReportsOfUnreadableValues) {
    m.WriteFile("C:\\A\\p.exe", "p");
    win::SetProcessSourceForTesting([] { return std::vector<win::ProcessRecord>{Process(300, "p.exe", "C:\\A\\p.exe")}; });
    ModuleState().DBThreats = {Def("A", {{49, {"99999" + kSep + "5", "x" + kSep + "5"}}}),
                               Def("B", {{49, {"1" + kSep + "99999999999"}}})};
    const auto reports = [&](std::chrono::nanoseconds every) {
        reported.clear();
        ScanPumping([&] { reported.push_back("pump"); }, every);
        // From the first report to the last, the pumps between them included.
        const auto first = std::find_if(reported.begin(), reported.end(), [](const std::string& r) { return r != "pump"; });
        const auto last = std::find_if(reported.rbegin(), reported.rend(), [](const std::string& r) { return r != "pump"; });
        return first == reported.end() ? std::vector<std::string>{} : std::vector<std::string>(first, last.base());
    };
    const std::vector<std::string> paced = reports(std::chrono::hours(1));
    ASSERT_EQ(paced.size(), 3u);
    EXPECT_EQ(paced[0], "ScanMemory: 6 Error while scanning Record#:0");
    EXPECT_EQ(paced[1], "ScanMemory: 13 Error while scanning Record#:0");
    EXPECT_EQ(paced[2], "ScanMemory: 6 Error while scanning Record#:1");
    EXPECT_EQ(reports({}), (std::vector<std::string>{paced[0], "pump", paced[1], "pump", paced[2]}));
}

// The matcher over every definition is built with the loop running between its steps; definitions
// reloaded during one of them are the ones the phase then matches, as if loaded before it.
TEST_F(ScanEngineMemoryScripted, TheMatcherIsBuiltInStepsAndDefinitionsReloadedMeanwhileAreTheOnesMatched) {
    m.WriteFile("C:\\A\\old.exe", "o");
    m.WriteFile("C:\\A\\new.exe", "n");
    win::SetProcessSourceForTesting([] {
        return std::vector<win::ProcessRecord>{Process(300, "old.exe", "C:\\A\\old.exe"),
                                               Process(400, "new.exe", "C:\\A\\new.exe")};
    });
    // Enough definitions that the build takes many more yields than the rest of the phase.
    std::vector<DB_THREAT> old;
    for (int r = 0; r < 40000; ++r) {
        DB_THREAT def;
        def.Name = "Old" + std::to_string(r);
        def.Fields.assign(vantrell::FIELD_PROCESS_NAME + 1, vantrell::SINGLE_STRUCT{{""}});
        def.Fields[vantrell::FIELD_PROCESS_NAME].sValues.push_back(r == 39999 ? "old.exe" : "none" + std::to_string(r));
        old.push_back(std::move(def));
    }
    ModuleState().DBThreats = old;
    int pumps = 0;
    bool reloaded = false;
    sink->onEvent = [&](const std::string& e) {
        if (e == "StartScanningMemory") pumps = 0;
    };
    const long count = ScanPumping([&] {
        // Well past the pumps of taking the list of two processes: within the build.
        if (++pumps == 60 && !reloaded) {
            ModuleState().DBThreats = {Def("New", {{15, {"NEW.exe"}}})};
            reloaded = true;
        }
    });

    EXPECT_TRUE(reloaded);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Found(), std::vector<std::string>{"SpyProcessFound 0 15 0"});
    EXPECT_EQ(Items("New", 15), std::vector<std::string>{"NEW.exe|#|C:\\A\\new.exe|#|"});
    EXPECT_EQ(CountOf("CurrentScannedProcess old.exe"), 1);
    EXPECT_EQ(CountOf("CurrentScannedProcess new.exe"), 1);
}

TEST_F(ScanEngineMemoryScripted, NeverSuspendsItsOwnProcessNorOneWhoseImageChangedSinceTheList) {
    const auto self = static_cast<win::DWORD>(win::GetCurrentProcessId());
    m.WriteFile("C:\\A\\one.exe", "one");
    m.WriteFile("C:\\A\\two.exe", "two");
    m.WriteFile("C:\\A\\self.exe", "self");
    static bool replaced;
    replaced = false;
    win::SetProcessSourceForTesting([self] {
        auto two = Process(700, "two.exe", replaced ? "C:\\A\\other.exe" : "C:\\A\\two.exe");
        auto own = Process(self, "self.exe", "C:\\A\\self.exe");
        own.threadIds = {self};
        return std::vector<win::ProcessRecord>{Process(600, "one.exe", "C:\\A\\one.exe"), two, own};
    });
    // The second process's image is replaced once the first one was found.
    sink->onEvent = [](const std::string& e) {
        if (e.rfind("SpyProcessFound", 0) == 0) replaced = true;
    };
    ModuleState().DBThreats = {Def("All", {{15, {"one.exe", "two.exe", "self.exe"}}})};
    engine().IsSuspendMemPro = true;

    EXPECT_EQ(Scan(), 3);
    EXPECT_EQ(Items("All", 15), (std::vector<std::string>{"one.exe|#|C:\\A\\one.exe|#|601", "two.exe|#|C:\\A\\two.exe|#|",
                                                          "self.exe|#|C:\\A\\self.exe|#|"}));
}

TEST_F(ScanEngineMemoryScripted, NeverSuspendsAThreadNoLongerInTheListedProcess) {
    m.WriteFile("C:\\A\\one.exe", "one");
    m.WriteFile("C:\\A\\two.exe", "two");
    static bool moved;
    moved = false;
    win::SetProcessSourceForTesting([] {
        auto two = Process(700, "two.exe", "C:\\A\\two.exe");
        if (moved) two.threadIds = {900};
        return std::vector<win::ProcessRecord>{Process(600, "one.exe", "C:\\A\\one.exe"), two};
    });
    // The second process's listed threads end once the first one was found.
    sink->onEvent = [](const std::string& e) {
        if (e.rfind("SpyProcessFound", 0) == 0) moved = true;
    };
    ModuleState().DBThreats = {Def("All", {{15, {"one.exe", "two.exe"}}})};
    engine().IsSuspendMemPro = true;

    EXPECT_EQ(Scan(), 2);
    EXPECT_EQ(Items("All", 15),
              (std::vector<std::string>{"one.exe|#|C:\\A\\one.exe|#|601", "two.exe|#|C:\\A\\two.exe|#|"}));
}

TEST_F(ScanEngineMemoryScripted, AStopInPassTwoEndsThePhaseBeforeTheFragmentsAndTheProcessReport) {
    vantrell::test::PeVersion v;
    v.CompanyName = "Evil Corp";
    Plant("C:\\A\\spy.exe", v);
    m.WriteFile("C:\\A\\first.exe", "x");
    win::SetProcessSourceForTesting([] {
        return std::vector<win::ProcessRecord>{Process(300, "first.exe", "C:\\A\\first.exe"),
                                               Process(400, "spy.exe", "C:\\A\\spy.exe"),
                                               Process(500, "later.exe", "C:\\A\\spy.exe")};
    });
    ModuleState().DBThreats = {Def("Spy", {{15, {"spy.exe"}}, {45, {"evil corp"}}, {44, {"*spy"}}})};
    sink->onEvent = [&](const std::string& e) {
        if (e == "SpyProcessFound 0 45 0") engine().StopScan();
    };
    engine().IsDeepCustomScanMemory = true;

    EXPECT_EQ(Scan(), 2);
    EXPECT_EQ(Found(), (std::vector<std::string>{"SpyProcessFound 0 15 0", "SpyProcessFound 0 45 0"}));
    EXPECT_EQ(CountOf("CurrentScannedProcess C:\\A\\first.exe"), 17);
    EXPECT_EQ(CountOf("CurrentScannedProcess C:\\A\\spy.exe"), 0);
    EXPECT_TRUE(engine().bStopScan);
}

// A scan stopped before its memory phase (while it prepared) ends the phase at its first process,
// whether or not that process's path can be read: none is reported.
TEST_F(ScanEngineMemoryScripted, AStopBeforeThePhaseReportsNoProcessNotEvenOneWithoutAPath) {
    m.WriteFile("C:\\A\\spy.exe", "x");
    win::SetProcessSourceForTesting([] {
        return std::vector<win::ProcessRecord>{Process(300, "host.exe", ""), Process(400, "spy.exe", "C:\\A\\spy.exe")};
    });
    ModuleState().DBThreats = {Def("Spy", {{15, {"spy.exe"}}})};
    engine().StopScan();

    EXPECT_EQ(Scan(), 0);
    EXPECT_EQ(sink->events, (std::vector<std::string>{"StartScanningMemory"}));
    EXPECT_TRUE(engine().bStopScan);
}

TEST_F(ScanEngineMemoryScripted, AStopAtTheVeryLastValueStillReportsThatProcessButNoLaterOne) {
    m.WriteFile("C:\\A\\spy.exe", "x");
    win::SetProcessSourceForTesting([] {
        return std::vector<win::ProcessRecord>{Process(300, "spy.exe", "C:\\A\\spy.exe"),
                                               Process(400, "later.exe", "C:\\A\\spy.exe")};
    });
    ModuleState().DBThreats = {Def("Spy", {{44, {"*spy"}}})};
    sink->onEvent = [&](const std::string& e) {
        if (e.rfind("SpyProcessFound", 0) == 0) engine().StopScan();
    };

    EXPECT_EQ(Scan(), 1);
    EXPECT_EQ(CountOf("CurrentScannedProcess spy.exe"), 1);
    EXPECT_EQ(CountOf("CurrentScannedProcess later.exe"), 0);
}

TEST_F(ScanEngineMemoryScripted, TheMemoryCheckPassesOverAListedNameWhosePathCannotBeRead) {
    ModuleState().DBThreats = {Def("Spy", {{15, {"spy.exe"}}})};
    // A process of another user or of the system shows no path: it is never the threat.
    win::SetProcessSourceForTesting([] { return std::vector<win::ProcessRecord>{Process(300, "spy.exe", "")}; });
    EXPECT_FALSE(engine().CheckMemory());
    m.WriteFile("C:\\A\\spy.exe", "x");
    win::SetProcessSourceForTesting([] {
        return std::vector<win::ProcessRecord>{Process(300, "spy.exe", ""), Process(400, "SPY.EXE", "C:\\A\\spy.exe")};
    });
    EXPECT_TRUE(engine().CheckMemory());
}

struct CheckCase {
    const char* name;
    std::vector<DB_THREAT> defs;
    bool expected;
};

class ScanEngineCheckMemoryTest : public ScanEngineMemoryTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ScanEngineCheckMemoryTest, AnswersByNameAloneAndLogsItsLines) {
    Child child(InstallSleeper(m, kBadExe), {"1", "60"});
    WaitUntilMapped(child);
    ModuleState().DBThreats = GetParam().defs;
    EXPECT_EQ(engine().CheckMemory(), GetParam().expected);
    EXPECT_EQ(sink->events, std::vector<std::string>{"StartScanningMemory"});
    EXPECT_EQ(SessionLog(), GetParam().expected ? "Start Checking Memory.\r\n"
                                                : "Start Checking Memory.\r\nEnd of Checking Memory.\r\n");
    EXPECT_TRUE(reported.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, ScanEngineCheckMemoryTest,
    ::testing::Values(CheckCase{"NameInAnotherCase", {Def("A", {{15, {"nothing.exe"}}}), Def("B", {{15, {"BADAPP.EXE"}}})}, true},
                      CheckCase{"OtherFieldsOnly",
                                {Def("A", {{44, {"*badapp*"}}, {45, {"x"}}, {49, {"0" + kSep + "0"}}})},
                                false},
                      CheckCase{"NoDefinitions", {}, false},
                      CheckCase{"FieldsStopBeforeFifteen", {DB_THREAT{0, 0, {}, "Short", "", "", "", "", {{}, {{"", "BadApp.exe"}}}}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
