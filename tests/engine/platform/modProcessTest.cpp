/*
 * Tests modProcess on an emulated Windows running on Linux: the process snapshot
 * (BuildProcessListNT or BuildProcessList9x, then FillProcessModules and FillProcessThreads), the
 * Tool Help enumerators, Function_Exist, Kill_Process and Suspend_Thread. Programs started through
 * InstallSleeper run inside the TestMachine, while BuiltProgram children run outside it and stand
 * for processes whose image path cannot be read. Reports gathers what the error traps report, and
 * Missing makes DeclaredFunctions treat a library or function as absent while it lives. Several
 * cases check which failures a routine traps and reports and which it throws to its caller.
 */
#include "engine/platform/modProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/modMain.h"
#include "engine/platform/DeclaredFunctions.h"
#include "engine/platform/EngineModuleState.h"
#include "os/processes/KernelObject.h"
#include "os/processes/internal/ProcFs.h"
#include "os/processes/Processes.h"
#include "os/registry/Registry.h"
#include "tests/os/ChildProcess.h"
#include "tests/support/TestMachine.h"
#include "tests/support/TrappedReports.h"

namespace {

using namespace modProcess;
using vantrell::test::BuiltProgram;
using vantrell::test::Child;
using vantrell::test::InstallSleeper;
using vantrell::test::Report;
using vantrell::test::TestMachine;
using vantrell::test::WaitFor;
using vantrell::test::WaitForThreads;
using vantrell::test::WaitUntilMapped;

// The sleeper is installed under this path inside the machine.
constexpr const char* kBadExe = "C:\\Program Files\\Bad\\bad.exe";

// Collects what the error traps report while it lives, and sorts it.
class Reports : public vantrell::test::TrappedReports {
public:
    // Reports that carry a run-time error (the only ones the error log writes).
    std::vector<Report> Errors() const {
        std::vector<Report> out;
        // Only reports with a nonzero run-time error number are kept.
        std::copy_if(list.begin(), list.end(), std::back_inserter(out), [](const Report& r) { return r.number != 0; });
        return out;
    }
    // Gives the plain texts, those without an error number, that the named method reported, in the
    // order they arrived.
    std::vector<std::string> Texts(const std::string& method) const {
        std::vector<std::string> out;
        for (const auto& r : list)
            if (r.method == method && r.number == 0) out.push_back(r.extra);
        return out;
    }
};

// A system without the given function (an empty name: without the whole library).
class Missing {
public:
    Missing(const std::string& library, const std::string& function) {
        DeclaredFunctions::SetMissingForTesting(library, function, true);
    }
    // ClearMissingForTesting takes no name, so it clears every mark and not only the one this
    // object set.
    ~Missing() { DeclaredFunctions::ClearMissingForTesting(); }
};

// The snapshot the way the memory scan builds it.
std::vector<PROCESS_INFO> Snapshot() {
    std::vector<PROCESS_INFO> list;
    // Platform 0 selects the Windows 9x builder; modules and threads are then filled into the same
    // list, in that order.
    if (modMain::GetOSPlatform() == 0)
        BuildProcessList9x(list);
    else
        BuildProcessListNT(list);
    FillProcessModules(list);
    FillProcessThreads(list);
    return list;
}

const PROCESS_INFO* Find(const std::vector<PROCESS_INFO>& list, win::DWORD pid) {
    for (const auto& process : list)
        if (process.lProcessID == static_cast<win::LONG>(pid)) return &process;
    return nullptr;
}

std::vector<win::LONG> Sorted(std::vector<win::LONG> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Thread ids read from /proc, sorted so they can be compared with ThreadIDs, whose order is not
// fixed.
std::vector<win::LONG> ThreadsOf(win::DWORD pid) {
    std::vector<win::LONG> out;
    for (const auto tid : win::procfs::ListThreads(pid)) out.push_back(static_cast<win::LONG>(tid));
    return Sorted(out);
}

TEST(modProcess, FindsAProcessOfTheMachineWithItsPathModulesAndThreads) {
    TestMachine m;
    Child child(InstallSleeper(m, kBadExe), {"3", "60"});
    // Waiting for the threads and for the mapped image keeps the snapshot from catching the child
    // half started.
    WaitForThreads(child, 3);
    WaitUntilMapped(child);

    const auto list = Snapshot();
    const PROCESS_INFO* bad = Find(list, child.Id());
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->sName, "bad.exe");
    EXPECT_EQ(bad->sPath, kBadExe);
    // The only module listed is the executable itself.
    ASSERT_EQ(bad->Modules.size(), 1u);
    EXPECT_EQ(bad->Modules[0].sName, "bad.exe");
    EXPECT_EQ(bad->Modules[0].sPath, kBadExe);
    EXPECT_EQ(bad->Modules[0].lProcessID, static_cast<win::LONG>(child.Id()));
    EXPECT_EQ(Sorted(bad->ThreadIDs), ThreadsOf(child.Id()));
    EXPECT_EQ(bad->ThreadIDs.size(), 3u);

    // Every process holds only its own thread ids.
    for (const auto& process : list) {
        if (&process == bad) continue;
        for (const auto tid : bad->ThreadIDs)
            EXPECT_EQ(std::count(process.ThreadIDs.begin(), process.ThreadIDs.end(), tid), 0) << process.sName;
    }
    const PROCESS_INFO* self = Find(list, win::GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    // The test's own thread, from gettid, must appear under the current process.
    EXPECT_NE(std::find(self->ThreadIDs.begin(), self->ThreadIDs.end(), static_cast<win::LONG>(gettid())),
              self->ThreadIDs.end());
}

// FillProcessModules replaces a "SYSTEM" path with the path of the module whose name equals sName
// exactly, case included.
TEST(modProcess, TheModuleNamedExactlyLikeTheProcessGivesItsPath) {
    TestMachine m;
    Child child(InstallSleeper(m, kBadExe), {"1", "60"});
    WaitUntilMapped(child);
    std::vector<PROCESS_INFO> list;
    BuildProcessListNT(list);
    ASSERT_NE(Find(list, child.Id()), nullptr);

    struct Case {
        const char* name;
        const char* expectedPath;
    } cases[] = {
        {"bad.exe", kBadExe},   // a path the list builder could not read is found after all
        {"BAD.EXE", "SYSTEM"},  // names differing in case only leave the path alone
    };
    for (const auto& c : cases) {
        // Each case copies the entry, so it starts from the same record.
        auto process = *Find(list, child.Id());
        process.sName = c.name;
        process.sPath = "SYSTEM";
        std::vector<PROCESS_INFO> one{process};
        FillProcessModules(one);
        EXPECT_EQ(one[0].sPath, c.expectedPath) << c.name;
        ASSERT_EQ(one[0].Modules.size(), 1u);
        EXPECT_EQ(one[0].Modules[0].sName, "bad.exe");
    }
}

// A path that cannot be read gives "SYSTEM", as does an id with no process; such a process gets
// one placeholder module with empty names and process id -1.
TEST(modProcess, AProcessWhosePathCannotBeReadIsSystemWithThePlaceholderModule) {
    TestMachine m;
    Child outside(BuiltProgram("vantrell_sleeper"), {"1", "60"});
    WaitUntilMapped(outside);

    EXPECT_EQ(GetProcessImagePath(static_cast<win::LONG>(outside.Id())), "SYSTEM");
    EXPECT_EQ(GetProcessImagePath(0x7FFFFFF0), "SYSTEM");
    const auto list = Snapshot();
    const PROCESS_INFO* process = Find(list, outside.Id());
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->sName, "vantrell_sleeper");
    EXPECT_EQ(process->sPath, "SYSTEM");
    ASSERT_EQ(process->Modules.size(), 1u);
    EXPECT_EQ(process->Modules[0].sName, "");
    EXPECT_EQ(process->Modules[0].sPath, "");
    EXPECT_EQ(process->Modules[0].lProcessID, -1);
    // Its one thread id equals its process id, which is how Linux numbers a main thread.
    EXPECT_EQ(process->ThreadIDs, std::vector<win::LONG>{static_cast<win::LONG>(outside.Id())});
}

TEST(modProcess, OnWindows9xTheProcessIsNamedFromTheFullPathTheSnapshotGives) {
    // Under the 9x builder the name comes from the full path the snapshot gives, and an outside
    // program keeps its bare name as its path.
    TestMachine m({win::OsKind::Win98, "User"});
    Child inside(InstallSleeper(m, kBadExe), {"2", "60"});
    Child outside(BuiltProgram("vantrell_sleeper"), {"1", "60"});
    WaitForThreads(inside, 2);
    WaitUntilMapped(inside);
    WaitUntilMapped(outside);
    ASSERT_EQ(modMain::GetOSPlatform(), 0);

    const auto list = Snapshot();
    const PROCESS_INFO* bad = Find(list, inside.Id());
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->sName, "bad.exe");
    EXPECT_EQ(bad->sPath, kBadExe);
    EXPECT_EQ(Sorted(bad->ThreadIDs), ThreadsOf(inside.Id()));
    // No "SYSTEM" on Windows 9x: the path is whatever the snapshot names the process by.
    const PROCESS_INFO* host = Find(list, outside.Id());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->sName, "vantrell_sleeper");
    EXPECT_EQ(host->sPath, "vantrell_sleeper");
}

// Stale threads, modules and file info are planted and 50 extra entries added; rebuilding must
// clear all of them and size the list like ModuleState().ProcessEntries.
TEST(modProcess, AReusedListGetsNothingOfThePreviousSnapshot) {
    TestMachine m;
    std::vector<PROCESS_INFO> list;
    BuildProcessListNT(list);
    ASSERT_FALSE(list.empty());
    for (auto& process : list) {
        process.ThreadIDs = {1, 2, 3};
        process.Modules.assign(2, {"old.dll", "C:\\old.dll", 1});
        process.FileInfo.OriginalFileName = "old.exe";
    }
    list.resize(list.size() + 50);
    BuildProcessListNT(list);
    for (const auto& process : list) {
        EXPECT_TRUE(process.ThreadIDs.empty());
        EXPECT_TRUE(process.Modules.empty());
        EXPECT_EQ(process.FileInfo.OriginalFileName, "");
    }
    EXPECT_EQ(list.size(), ModuleState().ProcessEntries.size());
}

// Linux has no thread 0 and no idle process: a scripted list stands in.
TEST(modProcess, ThreadIdZeroIsNeverListedAndTheLastModuleNamedLikeTheProcessWins) {
    TestMachine m;
    win::SetProcessSourceForTesting([] {
        win::ProcessRecord idle;
        idle.pid = 4;
        idle.exeFile = "System";
        idle.threadIds = {0, 8};
        win::ProcessRecord spy;
        spy.pid = 1200;
        spy.exeFile = "spy.exe";  // its image path cannot be read
        spy.threadIds = {1204, 0, 1208};
        spy.modules = {{"spy.exe", "C:\\A\\spy.exe", 0, 0},
                       {"hook.dll", "C:\\A\\hook.dll", 0, 0},
                       {"spy.exe", "C:\\B\\spy.exe", 0, 0}};
        return std::vector<win::ProcessRecord>{idle, spy};
    });
    const auto list = Snapshot();
    // The scripted source is reset right away so later tests read real processes.
    win::SetProcessSourceForTesting({});

    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].sPath, "SYSTEM");
    // Thread id 0 is dropped, leaving only 8 for the idle process.
    EXPECT_EQ(list[0].ThreadIDs, std::vector<win::LONG>{8});
    EXPECT_EQ(list[1].ThreadIDs, (std::vector<win::LONG>{1204, 1208}));
    ASSERT_EQ(list[1].Modules.size(), 3u);
    EXPECT_EQ(list[1].Modules[1].sName, "hook.dll");
    // Two modules share the process's name; the later one, from C:\B, gives the path.
    EXPECT_EQ(list[1].sPath, "C:\\B\\spy.exe");
}

// With CreateToolhelp32Snapshot missing, Process32_Enum returns -1 and shrinks the list to a
// single zeroed entry, Thread32_Enum returns -1, and both builders leave a given list untouched.
TEST(modProcess, AnUnreadableSnapshotLeavesTheListAndTheEnumeratorsTrapTheMissingCall) {
    TestMachine m;
    std::vector<PROCESS_INFO> built;
    BuildProcessListNT(built);
    ASSERT_FALSE(built.empty());

    Reports reports;
    Missing missing("kernel32.dll", "CreateToolhelp32Snapshot");
    std::vector<win::PROCESSENTRY32> entries(5);
    EXPECT_EQ(Process32_Enum(entries), -1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].th32ProcessID, 0u);
    std::vector<win::THREADENTRY32> threads;
    EXPECT_EQ(Thread32_Enum(threads, 0), -1);

    const std::vector<PROCESS_INFO> sentinel{{"keep.exe", "C:\\keep.exe", 77, {}, {7}, {}}};
    using Build = void (*)(std::vector<PROCESS_INFO>&);
    // Casting to a function pointer lets the NT builder, wrapped in a lambda without captures, and
    // the 9x builder share one loop.
    for (Build build : {Build([](std::vector<PROCESS_INFO>& l) { BuildProcessListNT(l); }), Build(BuildProcessList9x)}) {
        auto list = sentinel;
        build(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].sName, "keep.exe");
        EXPECT_EQ(list[0].ThreadIDs, std::vector<win::LONG>{7});
    }
    const auto errors = reports.Errors();
    // At least the two enumerators report a run-time error, the first with the
    // entry-point-not-found number.
    ASSERT_GE(errors.size(), 3u);
    EXPECT_EQ(errors[0].method, "Process32_Enum");
    EXPECT_EQ(errors[0].number, win::vbErrDllEntryPointNotFound);
    EXPECT_EQ(errors[1].method, "Thread32_Enum");
    // Process32_Enum also leaves a plain text besides its error.
    EXPECT_EQ(reports.Texts("Process32_Enum").front(), "Process32First failed");

    // Without Tool Help every process gets one blank module and keeps its path.
    auto list = built;
    // Without Tool Help each process gets one blank module with process id 0, and its path is left
    // as built.
    FillProcessModules(list);
    for (const auto& process : list) {
        ASSERT_EQ(process.Modules.size(), 1u);
        EXPECT_EQ(process.Modules[0].sName, "");
        EXPECT_EQ(process.Modules[0].lProcessID, 0);
    }
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].sPath, built[i].sPath);
    EXPECT_FALSE(Function_Exist("kernel32.dll", "CreateToolhelp32Snapshot"));
    // back() takes the text of the latest Function_Exist call.
    EXPECT_EQ(reports.Texts("Function_Exist").back(), "GetProcAdress failed");
}

// The library name matches regardless of case but the function name does not; a missing function
// and a missing library leave different texts, and a library marked missing returns false with no
// run-time error.
TEST(modProcess, FunctionExistAnswersForTheLibrariesOfTheSystem) {
    TestMachine m;
    Reports reports;
    EXPECT_TRUE(Function_Exist("KERNEL32.DLL", "CreateToolhelp32Snapshot"));
    EXPECT_FALSE(Function_Exist("kernel32.dll", "createtoolhelp32snapshot"));
    EXPECT_FALSE(Function_Exist("nosuch.dll", "Anything"));
    EXPECT_EQ(reports.Texts("Function_Exist"),
              (std::vector<std::string>{"GetProcAdress failed", "LoadLibraryEx failed"}));
    Missing missing("psapi.dll", "");
    EXPECT_FALSE(Function_Exist("psapi.dll", "EnumProcessModules"));
    EXPECT_TRUE(reports.Errors().empty());
}

// Routines without a trap throw to their caller: an empty list is out of range, a missing
// psapi.dll is file-not-found, and a missing TerminateProcess is entry-point-not-found; none of
// them reports anything.
TEST(modProcess, RoutinesWithoutATrapLeaveTheirErrorsToTheCaller) {
    TestMachine m;
    auto numberOf = [](auto&& call) -> long {
        try {
            call();
        } catch (const win::RuntimeError& error) {
            return error.Number;
        }
        return 0;
    };
    std::vector<PROCESS_INFO> empty;
    EXPECT_EQ(numberOf([&] { FillProcessModules(empty); }), win::vbErrSubscriptOutOfRange);
    EXPECT_EQ(numberOf([&] { FillProcessThreads(empty); }), win::vbErrSubscriptOutOfRange);

    Reports reports;
    {
        // Windows 95 has no psapi.dll: the NT list builder fails at its first process.
        Missing missing("psapi.dll", "");
        std::vector<PROCESS_INFO> list;
        EXPECT_EQ(numberOf([&] { BuildProcessListNT(list); }), win::vbErrFileNotFound);
        EXPECT_EQ(numberOf([&] { GetProcessImagePath(static_cast<win::LONG>(win::GetCurrentProcessId())); }),
                  win::vbErrFileNotFound);
    }
    {
        Missing missing("kernel32.dll", "TerminateProcess");
        EXPECT_EQ(numberOf([] { Kill_Process(0x7FFFFFF0); }), win::vbErrDllEntryPointNotFound);
    }
    EXPECT_TRUE(reports.Errors().empty());
}

// The exit code is read while the process still runs and is then passed on, so the watcher sees
// STILL_ACTIVE, while on Linux the child dies of SIGKILL.
TEST(modProcess, KillProcessEndsItWithTheCodeItReportedWhileRunning) {
    TestMachine m;
    Child child(InstallSleeper(m, kBadExe), {"1", "60"});
    win::HANDLE watch = win::OpenProcess(win::PROCESS_QUERY_INFORMATION | win::SYNCHRONIZE, win::FALSE, child.Id());
    ASSERT_NE(watch, nullptr);
    Reports reports;

    Kill_Process(static_cast<win::LONG>(child.Id()));
    EXPECT_EQ(win::WaitForSingleObject(watch, 60000), win::WAIT_OBJECT_0);
    win::DWORD code = 0;
    EXPECT_TRUE(win::GetExitCodeProcess(watch, &code));
    EXPECT_EQ(code, win::STILL_ACTIVE);
    win::CloseHandle(watch);
    const int status = child.Reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(reports.list.empty());

    // An id that cannot be opened: every step still runs, on the empty handle, and fails.
    Kill_Process(0x7FFFFFF0);
    // Each of the four steps reports its own failure, in call order.
    EXPECT_EQ(reports.Texts("Kill_Process"), (std::vector<std::string>{"OpenProcess failed", "GetExitCodeProcess failed",
                                                                      "TerminateProcess failed", "CloseHandle failed"}));
    EXPECT_TRUE(reports.Errors().empty());
}

// waitpid with WNOHANG returning 0 means the outside program is still running.
TEST(modProcess, KillProcessNeverEndsAProgramOutsideTheMachine) {
    TestMachine m;
    Child outside(BuiltProgram("vantrell_sleeper"), {"1", "60"});
    WaitUntilMapped(outside);
    Kill_Process(static_cast<win::LONG>(outside.Id()));
    int status = 0;
    EXPECT_EQ(::waitpid(outside.Pid(), &status, WNOHANG), 0);
}

TEST(modProcess, SuspendThreadGivesThePreviousCountOrMinusOne) {
    TestMachine m;
    Child child(InstallSleeper(m, kBadExe), {"2", "60"});
    WaitForThreads(child, 2);
    const auto tid = static_cast<win::LONG>(win::procfs::ListThreads(child.Id()).back());
    Reports reports;

    // The result is the suspend count before the call: 0 first, then 1 once the thread is already
    // stopped.
    EXPECT_EQ(Suspend_Thread(tid), 0);
    EXPECT_TRUE(WaitFor([&] { return vantrell::test::IsStopped(child.Id()); }));
    EXPECT_EQ(Suspend_Thread(tid), 1);
    EXPECT_EQ(Suspend_Thread(0x7FFFFFF0), -1);
    // An id that cannot be opened gives -1 and three texts, one per step.
    EXPECT_EQ(reports.Texts("Thread_Suspend"),
              (std::vector<std::string>{"OpenThread failed", "Suspend failed", "CloseThread failed"}));
    EXPECT_TRUE(reports.Errors().empty());

    // Windows 95 has no OpenThread: the trap reports the call and the result is -1.
    Missing missing("kernel32.dll", "OpenThread");
    EXPECT_EQ(Suspend_Thread(tid), -1);
    const auto errors = reports.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].method, "Thread_Suspend");
    EXPECT_EQ(errors[0].number, win::vbErrDllEntryPointNotFound);
}

// With saving of logs switched on and C:\Logs as the folder, a trapped run-time error becomes one
// line of C:\Logs\Errors.txt.
TEST(modProcess, ATrappedMissingCallReachesTheErrorLog) {
    TestMachine m;
    InitEnginePlatform();
    std::filesystem::create_directories(m.Host("C:\\Logs"));
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Settings\\General Settings", 0,
                                  nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    for (const auto& [name, text] : {std::pair<const char*, std::string>{"Is Save Logs", "True"},
                                     std::pair<const char*, std::string>{"Log Files Path", "C:\\Logs"}})
        win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(text.c_str()),
                           static_cast<win::DWORD>(text.size() + 1));
    win::RegCloseKey(key);

    {
        Missing missing("kernel32.dll", "OpenThread");
        EXPECT_EQ(Suspend_Thread(static_cast<win::LONG>(gettid())), -1);
        // Kill_Process fails here without a run-time error, so it must add no line to the log.
        Kill_Process(0x7FFFFFF0);
    }
    vantrell::SetErrorReporter(nullptr);
    const std::string log = m.ReadFile("C:\\Logs\\Errors.txt");
    EXPECT_NE(log.find("Error Number: 453, Description: Can't find DLL entry point OpenThread in kernel32.dll - , "
                       "Function: dnepsuS_daerhT : On : "),
              std::string::npos)
        << log;
    // Failed calls without a run-time error leave no line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

}  // namespace
