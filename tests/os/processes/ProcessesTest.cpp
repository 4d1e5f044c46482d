/*
 * Checks the Windows process and thread calls against real Linux children started from a test
 * machine: suspend counts, termination, exit codes, refusals, and psapi-style module and file-name
 * queries. Each test builds a TestMachine first. It then starts a Child either from a sleeper
 * copied into the machine under a Windows path or from a built program that stays outside it, so
 * rights and file names can be compared between the two. Handles come from OpenProcess or
 * OpenThread and are closed at the end. GetLastError is always read right after the call whose
 * failure it explains.
 */
#include "os/processes/Processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "os/processes/KernelObject.h"
#include "os/types/WinError.h"
#include "tests/os/ChildProcess.h"

namespace {

using namespace win;
using vantrell::test::BuiltProgram;
using vantrell::test::Child;
using vantrell::test::InstallSleeper;
using vantrell::test::IsStopped;
using vantrell::test::StateOf;
using vantrell::test::TestMachine;
using vantrell::test::WaitFor;
using vantrell::test::WaitForThreads;

constexpr const char* kBadExe = "C:\\Program Files\\Bad\\bad.exe";
constexpr DWORD kMissingPid = 0x7FFFFFF0;  // above any pid_max
// The value the suspend and resume calls return on failure, with every bit set. It is compared
// directly against their DWORD results.
constexpr DWORD kFailed = static_cast<DWORD>(-1);

// Reads the one-letter process state from StateOf. Sleeping, running and disk-wait count as
// running, so a stopped process ('T') does not.
bool IsRunning(DWORD pid) {
    const char state = StateOf(pid);
    return state == 'S' || state == 'R' || state == 'D';
}

TEST(Processes, SuspendStopsTheWholeProcessUntilEveryThreadIsResumed) {
    TestMachine m;
    Child child(InstallSleeper(m, kBadExe), {"3", "60"});
    // Waiting for three threads makes sure that at least two thread ids exist to open below.
    WaitForThreads(child, 3);
    const auto tids = procfs::ListThreads(child.Id());
    ASSERT_GE(tids.size(), 2u);
    HANDLE a = OpenThread(THREAD_SUSPEND_RESUME, FALSE, tids[0]);
    HANDLE b = OpenThread(THREAD_SUSPEND_RESUME, FALSE, tids[1]);
    // A second handle to the same thread as a, which shows that the suspend count is kept per
    // thread and not per handle.
    HANDLE aAgain = OpenThread(THREAD_SUSPEND_RESUME, FALSE, tids[0]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(aAgain, nullptr);

    // SuspendThread returns the count before the call. The first suspend of any one thread stops
    // the whole process, which IsStopped then sees.
    EXPECT_EQ(SuspendThread(a), 0u);
    EXPECT_TRUE(WaitFor([&] { return IsStopped(child.Id()); }));
    EXPECT_EQ(SuspendThread(aAgain), 1u);  // the count belongs to the thread, not the handle
    // b has its own count, starting at 0. After this line a's count is 2 and b's count is 1.
    EXPECT_EQ(SuspendThread(b), 0u);

    // Each resume returns the count it had before: a goes from 2 to 1, then from 1 to 0.
    EXPECT_EQ(ResumeThread(a), 2u);
    EXPECT_EQ(ResumeThread(a), 1u);
    EXPECT_EQ(ResumeThread(a), 0u);  // not suspended: nothing happens
    EXPECT_TRUE(IsStopped(child.Id())) << "b still holds the process";
    // The process runs again only once b's count also drops to 0. It stays stopped while any
    // thread still has a count above zero.
    EXPECT_EQ(ResumeThread(b), 1u);
    EXPECT_TRUE(WaitFor([&] { return IsRunning(child.Id()); }));

    // Rights are checked per handle: a handle opened only for queries cannot suspend, even though
    // a handle to the same thread could.
    HANDLE queryOnly = OpenThread(THREAD_QUERY_INFORMATION, FALSE, tids[0]);
    EXPECT_EQ(SuspendThread(queryOnly), kFailed);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    for (HANDLE h : {a, b, aAgain, queryOnly}) CloseHandle(h);
}

TEST(Processes, TerminateEndsTheProcessWithTheCodeGivenAndSignalsTheHandle) {
    TestMachine m;
    Child child(InstallSleeper(m, kBadExe), {"1", "60"});
    HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, child.Id());
    ASSERT_NE(process, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);

    // The process is ended with STILL_ACTIVE itself as its code. This shows the code is stored
    // exactly as given, so only the signalled handle, and not the code, tells that the process has
    // ended.
    ASSERT_TRUE(TerminateProcess(process, code));
    EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);  // the code it was ended with
    // A second terminate of a process that has already ended fails.
    EXPECT_FALSE(TerminateProcess(process, 0));
    // On the host the child always dies by SIGKILL, whatever exit code the Windows call was given.
    const int status = child.Reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    CloseHandle(process);
}

TEST(Processes, ExitCodeOfAChildThatEndedByItself) {
    TestMachine m;
    // The test expects 7, the third argument, back as the exit code once the child ends on its
    // own.
    Child child(InstallSleeper(m, kBadExe), {"1", "0", "7"});
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, child.Id());
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(process);
}

TEST(Processes, NeverActsOnAProcessThatIsNoLongerTheOneOpened) {
    TestMachine m;
    Child child(InstallSleeper(m, kBadExe), {"1", "60"});
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, child.Id());
    // The process id is used as a thread id here, because on Linux a process's main thread has the
    // same id as the process.
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, child.Id());
    ASSERT_NE(process, nullptr);
    ASSERT_NE(thread, nullptr);
    ::kill(child.Pid(), SIGKILL);
    child.Reap();  // the id is free for the system to give again

    // After the reap, both handles refuse to act rather than reach whatever process may now hold
    // the id. The process handle still reads as ended.
    EXPECT_FALSE(TerminateProcess(process, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SuspendThread(thread), kFailed);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ResumeThread(thread), kFailed);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    CloseHandle(process);
    CloseHandle(thread);
}

TEST(Processes, RefusesToActOnItselfOrOnProgramsOutsideTheMachine) {
    TestMachine m;
    // The test's own process can be opened and queried with full rights, but any attempt to
    // terminate it or suspend one of its threads is refused.
    HANDLE self = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_FALSE(TerminateProcess(self, 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(self, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    HANDLE ownThread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, static_cast<DWORD>(gettid()));
    ASSERT_NE(ownThread, nullptr);
    EXPECT_EQ(SuspendThread(ownThread), kFailed);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(self);
    CloseHandle(ownThread);

    // This program lies outside the machine. Opening it to terminate or suspend is refused at open
    // time, while opening it for queries is allowed. The last check shows it was left running.
    Child host(BuiltProgram("vantrell_sleeper"), {"1", "60"});
    EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, host.Id()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(OpenThread(THREAD_SUSPEND_RESUME, FALSE, host.Id()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE query = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, host.Id());
    EXPECT_NE(query, nullptr);
    CloseHandle(query);
    EXPECT_TRUE(IsRunning(host.Id()));
}

TEST(Processes, OpeningAnIdWithoutAProcessFails) {
    TestMachine m;
    // Both pid 0 and an id with no process fail to open with ERROR_INVALID_PARAMETER, not
    // ERROR_ACCESS_DENIED.
    for (const DWORD pid : {DWORD{0}, kMissingPid}) {
        EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid), nullptr) << pid;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(OpenThread(THREAD_SUSPEND_RESUME, FALSE, pid), nullptr) << pid;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x12345), &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Processes, ProcessStatusCallsGiveTheModulesOfAMachineProgram) {
    TestMachine m;
    Child child(InstallSleeper(m, kBadExe), {"1", "60"});
    vantrell::test::WaitUntilMapped(child);
    // returned is in bytes, so it is divided by sizeof(DWORD) to get the number of ids. For
    // example, 48 bytes returned means 12 ids.
    std::vector<DWORD> ids(65536);
    DWORD returned = 0;
    ASSERT_TRUE(EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &returned));
    ids.resize(returned / sizeof(DWORD));
    EXPECT_NE(std::find(ids.begin(), ids.end(), child.Id()), ids.end());

    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, child.Id());
    ASSERT_NE(process, nullptr);
    HMODULE modules[50];
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcessModules(process, modules, sizeof modules, &needed));
    // needed is also in bytes, so a value of one HMODULE means only the image is listed and no
    // host libraries are.
    EXPECT_EQ(needed, sizeof(HMODULE));
    char path[MAX_PATH];
    // On success the call returns the length without the NUL, which is why it matches strlen of
    // the path.
    EXPECT_EQ(GetModuleFileNameExA(process, modules[0], path, MAX_PATH), std::strlen(kBadExe));
    EXPECT_STREQ(path, kBadExe);
    EXPECT_EQ(GetModuleFileNameEx(process, nullptr, path, 5), 4u);  // cut to fit, NUL kept
    EXPECT_STREQ(path, "C:\\P");
    // A module handle that does not belong to the process yields 0 characters.
    EXPECT_EQ(GetModuleFileNameEx(process, reinterpret_cast<HMODULE>(0x10), path, MAX_PATH), 0u);
    CloseHandle(process);

    // A handle opened with only SYNCHRONIZE lacks query and read rights, so a file-name query
    // through it is refused.
    HANDLE noRights = OpenProcess(SYNCHRONIZE, FALSE, child.Id());
    EXPECT_EQ(GetModuleFileNameEx(noRights, nullptr, path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(noRights);
}

// Runs a program with its output in a file and returns that output.
std::string OutputOf(const std::filesystem::path& program, const std::filesystem::path& output) {
    // The file action opens the output file as descriptor 1 in the child, creating or truncating
    // it with mode 0600, so whatever the child writes to standard output lands in that file.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string name = program.string();
    char* argv[] = {name.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // If the spawn fails, the function returns a fixed text that no test expects, so the
    // comparison fails visibly.
    if (error != 0) return "cannot start";
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the file is read only after the child has
    // ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(output);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Processes, OwnFileNameIsItsWindowsPathWhenItsImageLiesInTheMachine) {
    TestMachine m;
    // Host maps the Windows path to its place in the machine's host folder.
    const auto inside = m.Host("C:\\Program Files\\Vantrell\\Vantrell.exe");
    std::filesystem::create_directories(inside.parent_path());
    std::filesystem::copy_file(BuiltProgram("vantrell_whoami"), inside);
    EXPECT_EQ(OutputOf(inside, m.Folder() / "inside.txt"), "C:\\Program Files\\Vantrell\\Vantrell.exe");
    // Run from outside the machine, the same program prints an error text instead of a path, just
    // as this test process gets an error below.
    EXPECT_EQ(OutputOf(BuiltProgram("vantrell_whoami"), m.Folder() / "outside.txt"), "error 2");

    char path[MAX_PATH];
    EXPECT_EQ(GetModuleFileName(nullptr, path, MAX_PATH), 0u);  // this test program lives outside it
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A library's handle is the address it is loaded at, found from any address inside it.
TEST(Processes, ALoadedLibrarysFileNameIsItsWindowsPathWhenItLiesInTheMachine) {
    TestMachine m;
    const char* const kDll = "C:\\Program Files\\Test\\server.dll";
    const auto inside = m.Host(kDll);
    std::filesystem::create_directories(inside.parent_path());
    // The library file comes from a path the build provides. It is copied under a Windows path
    // inside the machine before being loaded.
    std::filesystem::copy_file(VANTRELL_COM_TEST_SERVER, inside);
    void* library = dlopen(inside.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // FROM_ADDRESS makes the string argument an address inside the module. UNCHANGED_REFCOUNT
    // means no reference is taken, so no FreeLibrary has to balance it.
    const DWORD fromAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    HMODULE module = nullptr;
    // The address of an exported function inside the library is enough to find the library's
    // module handle.
    ASSERT_TRUE(GetModuleHandleEx(fromAddress, static_cast<LPCSTR>(dlsym(library, "DllGetClassObject")), &module));
    char path[MAX_PATH];
    EXPECT_EQ(GetModuleFileName(module, path, MAX_PATH), std::strlen(kDll));
    EXPECT_STREQ(path, kDll);

    // This test program's own module lies outside the machine; an address in no module names none.
    static const char here = 0;
    HMODULE own = nullptr;
    ASSERT_TRUE(GetModuleHandleEx(fromAddress, &here, &own));
    EXPECT_NE(own, module);
    EXPECT_EQ(GetModuleFileName(own, path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // An address in no module gives ERROR_MOD_NOT_FOUND. A module outside the machine gives
    // ERROR_FILE_NOT_FOUND instead.
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(0x10), path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    dlclose(library);
}

}  // namespace
