/*
 * Checks the Toolhelp32 snapshot calls for processes, threads and modules, together with the /proc
 * reading beneath them. The cases are processes inside the machine, processes outside it, a
 * process owned by another user, and a scripted process list. Helpers walk a snapshot with its
 * First and Next calls into vectors, and ImagePathOf follows the psapi route of reading the first
 * module's file name. ToolHelpScripted swaps the live process source for two fixed records in
 * SetUp and restores it in TearDown, so open, suspend and terminate can be checked on ids that no
 * real process holds.
 */
#include "os/processes/ToolHelp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <future>
#include <pthread.h>
#include <unistd.h>
#include <thread>
#include <string>
#include <vector>

#include "os/processes/KernelObject.h"
#include "os/processes/internal/ProcFs.h"
#include "os/processes/Processes.h"
#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "tests/os/ChildProcess.h"

namespace {

using namespace win;
using vantrell::test::BuiltProgram;
using vantrell::test::Child;
using vantrell::test::InstallSleeper;
using vantrell::test::TestMachine;
using vantrell::test::WaitForThreads;

constexpr const char* kBadExe = "C:\\Program Files\\Bad\\bad.exe";

std::vector<PROCESSENTRY32> Processes() {
    std::vector<PROCESSENTRY32> out;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entry;
    // dwSize must be set before the first call. The loop stops at the first failing call, and the
    // error check then shows the list ran out rather than failed.
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32First(snapshot, &entry); ok; ok = Process32Next(snapshot, &entry)) out.push_back(entry);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    CloseHandle(snapshot);
    return out;
}

std::optional<PROCESSENTRY32> FindProcess(DWORD pid) {
    for (const auto& entry : Processes())
        if (entry.th32ProcessID == pid) return entry;
    return std::nullopt;
}

std::vector<DWORD> ThreadsOf(DWORD pid) {
    std::vector<DWORD> out;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, pid);
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL ok = Thread32First(snapshot, &entry); ok; ok = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == pid) out.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
    return out;
}

// What the engine does to get a process's path: psapi's first module.
std::string ImagePathOf(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    std::string path;
    HMODULE modules[50];
    DWORD needed = 0;
    if (process != nullptr && EnumProcessModules(process, modules, sizeof modules, &needed)) {
        char buffer[MAX_PATH];
        const DWORD length = GetModuleFileNameExA(process, modules[0], buffer, MAX_PATH);
        // A failed name query returns length 0, which gives an empty string. The same empty string
        // results when the process cannot be opened or listed.
        path.assign(buffer, length);
    }
    CloseHandle(process);
    return path;
}

TEST(ToolHelp, ListsAProcessOfTheMachineWithItsWindowsPathThreadsAndModules) {
    TestMachine m;
    Child child(InstallSleeper(m, kBadExe), {"3", "60"});
    WaitForThreads(child, 3);

    const auto entry = FindProcess(child.Id());
    ASSERT_TRUE(entry);
    // Outside Windows 9x, the process entry carries only the image's file name, not its full
    // Windows path.
    EXPECT_STREQ(entry->szExeFile, "bad.exe");
    EXPECT_EQ(entry->th32ParentProcessID, GetCurrentProcessId());
    EXPECT_EQ(entry->cntThreads, 3u);
    EXPECT_EQ(ImagePathOf(child.Id()), kBadExe);

    auto threads = ThreadsOf(child.Id());
    auto expected = procfs::ListThreads(child.Id());
    std::sort(threads.begin(), threads.end());
    EXPECT_EQ(threads, expected);
    // The process's main thread has the same id as the process, so it must appear among the
    // threads.
    EXPECT_NE(std::find(threads.begin(), threads.end(), child.Id()), threads.end());

    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, child.Id());
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    MODULEENTRY32 module;
    module.dwSize = sizeof module;
    std::vector<MODULEENTRY32> modules;
    for (BOOL ok = Module32First(snapshot, &module); ok; ok = Module32Next(snapshot, &module)) modules.push_back(module);
    CloseHandle(snapshot);
    // The image first; the host's libraries are not part of the machine and are not listed.
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_STREQ(modules[0].szModule, "bad.exe");
    EXPECT_STREQ(modules[0].szExePath, kBadExe);
    EXPECT_EQ(modules[0].th32ProcessID, child.Id());
    EXPECT_GT(modules[0].modBaseSize, 0u);
    // A module's handle is its base address.
    EXPECT_EQ(static_cast<void*>(modules[0].modBaseAddr), modules[0].hModule);
}

// A name may hold spaces and parentheses; the fields after it must still be found.
TEST(ToolHelp, AStatLineIsReadPastANameWithParenthesesAndSpaces) {
    // named hands the thread's id out to the test. done keeps the thread alive until its stat line
    // has been read.
    std::promise<DWORD> named;
    std::promise<void> done;
    std::thread thread([&] {
        // The name contains ") (" and digits, so a parser that stopped at the first ')' would read
        // the name's tail as the following fields.
        pthread_setname_np(pthread_self(), "a) (b c) 7 8");
        named.set_value(GetCurrentThreadId());
        done.get_future().wait();
    });
    const DWORD tid = named.get_future().get();
    const auto stat = procfs::ReadStat(tid);
    done.set_value();
    thread.join();
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->comm, "a) (b c) 7 8");
    // For a thread of this process, the parent is the test's parent. The thread count covers at
    // least the main thread and this one.
    EXPECT_EQ(stat->parentPid, static_cast<DWORD>(getppid()));
    EXPECT_GE(stat->threadCount, 2u);
    EXPECT_FALSE(procfs::ReadStat(0));
}

TEST(ToolHelp, AProcessOutsideTheMachineShowsAPlainNameAndNoPath) {
    TestMachine m;
    Child child(BuiltProgram("vantrell_sleeper"), {"1", "60"});
    vantrell::test::WaitUntilMapped(child);

    const auto entry = FindProcess(child.Id());
    ASSERT_TRUE(entry);
    // A host program shows its plain file name, has no path, and has a single thread whose id
    // equals the process id.
    EXPECT_STREQ(entry->szExeFile, "vantrell_sleeper");
    EXPECT_EQ(ImagePathOf(child.Id()), "");  // the engine's "SYSTEM"
    EXPECT_EQ(ThreadsOf(child.Id()), std::vector<DWORD>{child.Id()});

    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, child.Id());
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    MODULEENTRY32 module;
    module.dwSize = sizeof module;
    EXPECT_FALSE(Module32First(snapshot, &module));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    CloseHandle(snapshot);
}

TEST(ToolHelp, OnWindows9xAProcessIsNamedByItsFullPath) {
    TestMachine m({OsKind::Win98, "User"});
    Child inside(InstallSleeper(m, kBadExe), {"1", "60"});
    Child outside(BuiltProgram("vantrell_sleeper"), {"1", "60"});
    const auto entry = FindProcess(inside.Id());
    ASSERT_TRUE(entry);
    // On Windows 98 a process inside the machine is named by its full Windows path, while a host
    // process keeps its plain name.
    EXPECT_STREQ(entry->szExeFile, kBadExe);
    const auto host = FindProcess(outside.Id());
    ASSERT_TRUE(host);
    EXPECT_STREQ(host->szExeFile, "vantrell_sleeper");
}

TEST(ToolHelp, ProcessesOfOtherUsersShowNoPath) {
    TestMachine m;
    // pid 1 belongs to root unless the tests themselves run as root.
    if (geteuid() == 0 || procfs::ImageHostPath(1)) GTEST_SKIP() << "pid 1 is readable here";
    const auto entry = FindProcess(1);
    ASSERT_TRUE(entry);
    EXPECT_STRNE(entry->szExeFile, "");
    EXPECT_EQ(ImagePathOf(1), "");
    // A module snapshot of a process whose image cannot be read fails outright with
    // ERROR_ACCESS_DENIED.
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 1), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(ToolHelp, ReadsFailTheWayCallersExpect) {
    TestMachine m;
    // A missing process gives ERROR_INVALID_PARAMETER, and a snapshot asked for nothing fails.
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0x7FFFFFF0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateToolhelp32Snapshot(0, 0), INVALID_HANDLE_VALUE);

    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entry;
    // A size of 0 is refused with ERROR_BAD_LENGTH before anything is written.
    entry.dwSize = 0;
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
    entry.dwSize = kProcessEntrySize32;  // what a caller written for 32-bit Windows passes
    ASSERT_TRUE(Process32First(snapshot, &entry));
    const DWORD first = entry.th32ProcessID;
    ASSERT_TRUE(Process32Next(snapshot, &entry));
    ASSERT_TRUE(Process32First(snapshot, &entry));  // First starts over
    EXPECT_EQ(entry.th32ProcessID, first);
    THREADENTRY32 thread;
    thread.dwSize = sizeof thread;
    EXPECT_TRUE(Thread32First(snapshot, &thread));
    MODULEENTRY32 module;
    module.dwSize = sizeof module;
    EXPECT_FALSE(Module32First(snapshot, &module));  // no module part taken
    EXPECT_TRUE(CloseHandle(snapshot));
    // Once closed, the snapshot handle is invalid.
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

class ToolHelpScripted : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted source returns two records. Pid 4 has no image path and one thread. Pid
        // 1200 is its child, with a Windows path and two threads.
        SetProcessSourceForTesting([] {
            ProcessRecord system;
            system.pid = 4;
            system.exeFile = "System";
            system.threadIds = {8};
            ProcessRecord spy;
            spy.pid = 1200;
            spy.parentPid = 4;
            spy.exeFile = "spy.exe";
            spy.imagePath = "C:\\WINDOWS\\spy.exe";
            spy.threadIds = {1204, 1208};
            return std::vector<ProcessRecord>{system, spy};
        });
    }
    // Passing an empty function restores the live process source.
    void TearDown() override { SetProcessSourceForTesting({}); }
    // The fixture's members are built before SetUp runs, so the machine already exists while the
    // source is swapped.
    TestMachine m;
};

TEST_F(ToolHelpScripted, ServesSnapshotsQueriesAndActs) {
    const auto list = Processes();
    ASSERT_EQ(list.size(), 2u);
    // Entries come in the order the source returns them, so the second entry is the record for pid
    // 1200.
    EXPECT_STREQ(list[1].szExeFile, "spy.exe");
    EXPECT_EQ(list[1].cntThreads, 2u);
    EXPECT_EQ(ImagePathOf(1200), "C:\\WINDOWS\\spy.exe");
    EXPECT_EQ(ImagePathOf(4), "");
    EXPECT_EQ(ThreadsOf(1200), (std::vector<DWORD>{1204, 1208}));
    HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 1200);
    MODULEENTRY32 module;
    module.dwSize = sizeof module;
    ASSERT_TRUE(Module32First(modules, &module));
    EXPECT_STREQ(module.szModule, "spy.exe");
    EXPECT_STREQ(module.szExePath, "C:\\WINDOWS\\spy.exe");
    CloseHandle(modules);

    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, 1208);
    ASSERT_NE(thread, nullptr);
    // Suspend counts are kept for a scripted thread too: 0, then 1, and the resume returns 2.
    EXPECT_EQ(SuspendThread(thread), 0u);
    EXPECT_EQ(SuspendThread(thread), 1u);
    EXPECT_EQ(ResumeThread(thread), 2u);
    CloseHandle(thread);
    EXPECT_EQ(OpenThread(THREAD_SUSPEND_RESUME, FALSE, 8), nullptr);  // no path: not ours to stop
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, 1200);
    ASSERT_NE(process, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // Once terminated, the scripted process's handle reads as signalled and later snapshots no
    // longer list it.
    EXPECT_TRUE(TerminateProcess(process, 259));
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(FindProcess(1200));
    CloseHandle(process);
}

}  // namespace
