/*
 * Tests change notification on the registry. A watch armed with RegNotifyChangeKeyValue must fire
 * only for changes under the watched key, whether they come from another thread, from a child
 * process running the built reg program, or from a later write in this thread. The blocking form
 * must return when a change wakes it, or with ERROR_OPERATION_ABORTED once a stop event registered
 * through SetRegNotifyStopEvent is set. Each test first constructs a TestMachine and then works
 * through the public registry calls. A final test checks that RegistryChangeStamp holds still
 * across reads and moves with each kind of write.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "os/processes/KernelObject.h"
#include "os/registry/Registry.h"
#include "os/types/WinError.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::BuiltProgram;
using vantrell::test::StartProgram;
using vantrell::test::TestMachine;

namespace {

// Wait time in milliseconds for a notification that must arrive. At 20000 it leaves room for a
// slow machine, so only a wake that never comes fails. Waits that must time out use 300 instead.
constexpr DWORD kGenerous = 20000;
// Notify filter passed to every watch except the name-only one, so the cases differ only in key,
// subtree flag and writer.
constexpr DWORD kFilter = 0xF;

// Creates or opens a key with full access. A failure is recorded against the path but does not
// stop the test. key starts as nullptr, so a call that writes nothing hands back nullptr.
HKEY Create(HKEY root, const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0) << path;
    return key;
}

// Writes a DWORD through a freshly created key and closes it at once. The result of the set is not
// checked, so a failed write shows only in the wait or stamp checks that follow.
void SetDword(HKEY root, const char* path, const char* name, DWORD v) {
    HKEY key = Create(root, path);
    // 4 bytes, the size of a DWORD, passed as the value's bytes lie in memory.
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    RegCloseKey(key);
}

// What each thread of a process is blocked in, for a report.
std::string ThreadsOf(pid_t pid) {
    std::string report;
    std::error_code ec;
    // Linux keeps one directory per thread under /proc/<pid>/task. Because the error_code overload
    // is used, a process that has vanished gives an empty report instead of throwing.
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        // wchan names the kernel function the thread sleeps in, and syscall holds the call it is
        // in. Only the first line of each is read.
        std::ifstream wchan(task.path() / "wchan");
        std::ifstream syscall(task.path() / "syscall");
        std::string where;
        std::string call;
        std::getline(wchan, where);
        std::getline(syscall, call);
        // One entry per thread, each starting with a space: " thread <tid>: <wchan> [<syscall>]".
        report += " thread " + task.path().filename().string() + ": " + where + " [" + call + "]";
    }
    return report;
}

// reg's exit code; a run still going after a minute is reported with where it stands and stopped,
// so that a stuck child fails the test instead of hanging it.
int RunReg(const std::vector<std::string>& args) {
    // The built reg program's path comes first, followed by the caller's arguments.
    std::vector<std::string> command{BuiltProgram("reg").string()};
    command.insert(command.end(), args.begin(), args.end());
    const pid_t pid = StartProgram(std::move(command));
    // A negative pid means the child never started. The failure is reported with errno's text, and
    // -3 keeps this case apart from the other failure codes.
    if (pid < 0) {
        ADD_FAILURE() << "cannot start reg: " << std::strerror(errno);
        return -3;
    }
    // steady_clock is used so that a change of the wall clock cannot shorten or stretch the
    // minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so this loop polls every 5 ms.
    // Any nonzero return ends it.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "reg " << args.front() << " still running after a minute;" << ThreadsOf(pid);
            // The thread dump is taken before the kill, while the stuck threads still exist. The
            // blocking waitpid then reaps the killed child.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Returns reg's exit code after a normal exit, or -1 when the child ended any other way.
    // Callers can therefore tell -1, -2 (timed out) and -3 (not started) apart from reg's own
    // codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Each case arms a fresh one-shot watch on SOFTWARE\Watched, writes a value from a second thread,
// and expects the event either set or still clear. A direct write wakes the watch. A write two
// levels down wakes it only when subtree is set, and a write one level down with subtree clear
// does not. A sibling whose name merely starts with Watched does not wake it even with subtree
// set.
TEST(RegistryNotify, SubtreeAndDirectChangesFromAnotherThread) {
    TestMachine m;
    HKEY watched = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Watched");
    // Child\Deep exists before any watch is armed, so the writes under it below only open the key
    // and set a value.
    RegCloseKey(Create(watched, "Child\\Deep"));
    const struct {
        const char* change;  // where a value is written
        bool subtree;
        bool signalled;
    } cases[] = {
        {"SOFTWARE\\Watched", false, true},
        {"SOFTWARE\\Watched\\Child", false, false},
        {"SOFTWARE\\Watched\\Child\\Deep", true, true},
        {"SOFTWARE\\WatchedOther", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Manual-reset and initially clear: once set, the event stays set, so the wait below still
        // sees a notification that came before the wait began.
        HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        // The last argument TRUE selects the asynchronous form. The call returns at once, and the
        // event carries the notification.
        ASSERT_EQ(RegNotifyChangeKeyValue(watched, c.subtree, kFilter, event, TRUE), 0);
        std::thread writer([&] { SetDword(HKEY_LOCAL_MACHINE, c.change, "v", 1); });
        // Joining first means the write has finished before the wait starts, so the short 300 ms
        // wait for the quiet cases does not race an unfinished write.
        writer.join();
        EXPECT_EQ(WaitForSingleObject(event, c.signalled ? kGenerous : 300), c.signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        CloseHandle(event);
    }
    // A new direct sub-key is a change of the key itself.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(RegNotifyChangeKeyValue(watched, FALSE, REG_NOTIFY_CHANGE_NAME, event, TRUE), 0);
    // The key is made on this thread and no value is written, so only a change of names under the
    // watched key can account for the wake.
    RegCloseKey(Create(watched, "NewChild"));
    EXPECT_EQ(WaitForSingleObject(event, kGenerous), WAIT_OBJECT_0);
    CloseHandle(event);
    RegCloseKey(watched);
}

// The one-shot event form must first see a value added under the Run key by a separate reg
// process. After that, the blocking form must be woken by such a process while it waits.
TEST(RegistryNotify, ChildProcessWriteWakesWaiter) {
    TestMachine m;
    HKEY watched = Create(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(RegNotifyChangeKeyValue(watched, FALSE, kFilter, event, TRUE), 0);
    // reg is run to completion before the wait, so the event can only have been set by the change
    // another process made.
    ASSERT_EQ(RunReg({"add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "Intruder", "/d",
                      "C:\\bad.exe", "/f"}),
              0);
    EXPECT_EQ(WaitForSingleObject(event, kGenerous), WAIT_OBJECT_0);
    CloseHandle(event);

    // The waiting form, woken by a child process while it waits. A change made before the wait
    // began wakes nothing, so the child changes the key until the wait has returned. If a minute of
    // changes wakes nothing, the child ends the wait so that the test reports what reg did.
    std::atomic<bool> woken{false};
    HANDLE giveUp = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::string codes;
    // Each round writes the data n, so every run makes a new change. codes collects reg's exit
    // codes for the failure message and is read only after the join.
    std::thread child([&woken, &codes, giveUp] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The loop ends once the main thread reports that the wait returned, or after a minute.
        // The 100 ms sleep spaces out the reg runs.
        for (int n = 0; !woken && std::chrono::steady_clock::now() < deadline; ++n) {
            codes += ' ' + std::to_string(RunReg({"add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                                  "/v", "Second", "/d", std::to_string(n), "/f"}));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Set on either way out. After a wake, giveUp is no longer the registered stop event.
        // After a minute without a wake, setting it ends the wait.
        SetEvent(giveUp);
    });
    // Registered just before the wait and cleared just after, so only this wait can be ended by
    // giveUp.
    SetRegNotifyStopEvent(giveUp);
    // Subtree TRUE, no event and FALSE select the blocking form. It returns 0 when a change wakes
    // it; a nonzero result means it was ended some other way, such as by the stop event.
    const LONG waited = RegNotifyChangeKeyValue(watched, TRUE, kFilter, nullptr, FALSE);
    SetRegNotifyStopEvent(nullptr);
    // woken is set only after the wait has returned, so the child keeps changing the key until
    // then. This covers changes that landed before the wait began.
    woken = true;
    child.join();
    // A nonzero result means the wait was ended without a wake. codes then shows whether reg
    // itself failed on each run.
    EXPECT_EQ(waited, 0) << "not woken; reg exited with" << codes;
    CloseHandle(giveUp);
    RegCloseKey(watched);
}

// A blocking wait on a key no one writes must end with ERROR_OPERATION_ABORTED once the stop event
// registered by the waiting thread is set.
TEST(RegistryNotify, StopEventEndsAWait) {
    TestMachine m;
    HKEY watched = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quiet");
    HANDLE stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    LONG result = -1;
    std::thread waiter([&] {
        SetRegNotifyStopEvent(stop);
        result = RegNotifyChangeKeyValue(watched, TRUE, kFilter, nullptr, FALSE);
        SetRegNotifyStopEvent(nullptr);
    });
    // The sleep aims to set stop while the waiter is blocked. stop is manual-reset, so it stays
    // set even if the waiter has not yet started waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SetEvent(stop);
    waiter.join();
    EXPECT_EQ(result, static_cast<LONG>(ERROR_OPERATION_ABORTED));
    CloseHandle(stop);
    RegCloseKey(watched);
}

// Two watches are armed at once on sibling keys. An unrelated write and a wake for Second must not
// consume First's watch, so First's own later write still sets a.
TEST(RegistryNotify, AWaiterPassedOverByAnotherChangeStillWakesForItsOwn) {
    TestMachine m;
    HKEY first = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\First");
    HKEY second = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Second");
    HANDLE a = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(RegNotifyChangeKeyValue(first, FALSE, kFilter, a, TRUE), 0);
    ASSERT_EQ(RegNotifyChangeKeyValue(second, FALSE, kFilter, b, TRUE), 0);
    // Neither waiter's key: both stay registered, unchanged.
    SetDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Elsewhere", "v", 1);
    // Second is written before First, so First's watch is passed over by a wake for another key
    // and must still fire for its own write below.
    SetDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Second", "v", 1);
    EXPECT_EQ(WaitForSingleObject(b, kGenerous), WAIT_OBJECT_0);
    SetDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\First", "v", 1);
    EXPECT_EQ(WaitForSingleObject(a, kGenerous), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
    RegCloseKey(first);
    RegCloseKey(second);
}

// The stamp stands while the registry is only read, and moves with a write of this process, of
// another process, and a delete.
TEST(RegistryNotify, ChangeStampMovesWithEveryWrite) {
    TestMachine m;
    // Child exists before the first stamp is read, so the delete case has something to remove, and
    // the last case makes it again through reg.
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Stamped\\Child"));
    // Read after the setup writes. Each round of the loop compares against the stamp left by the
    // change before it.
    std::uint64_t stamp = RegistryChangeStamp();
    // An open, an enumeration and a failing value query: reads of several kinds that must not move
    // the stamp. An ASSERT inside this void lambda leaves only the lambda.
    const auto reads = [] {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Stamped", 0, KEY_READ, &key), 0);
        char name[256];
        DWORD size = sizeof name;
        RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(RegQueryValueEx(key, "missing", nullptr, nullptr, nullptr, nullptr), 0);
        RegCloseKey(key);
    };
    const struct {
        const char* write;
        std::function<void()> change;
    } cases[] = {
        {"a value here", [] { SetDword(HKEY_CURRENT_USER, "Software\\Stamped", "v", 1); }},
        {"a value by another process",
         [] { EXPECT_EQ(RunReg({"add", "HKCU\\Software\\Stamped", "/v", "w", "/d", "x", "/f"}), 0); }},
        {"a key deleted", [] { EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Stamped\\Child"), 0); }},
        {"a key made by another process", [] { EXPECT_EQ(RunReg({"add", "HKCU\\Software\\Stamped\\Child", "/f"}), 0); }},
    };
    // The order of the cases matters: the delete needs the Child made during setup, and the last
    // case adds it back.
    for (const auto& c : cases) {
        reads();
        // The reads just before a change must leave the stamp where the previous change put it.
        EXPECT_EQ(RegistryChangeStamp(), stamp) << "before " << c.write;
        c.change();
        const std::uint64_t moved = RegistryChangeStamp();
        EXPECT_NE(moved, stamp) << c.write;
        // The new stamp is carried forward so that each case is judged on its own change alone.
        stamp = moved;
    }
}
