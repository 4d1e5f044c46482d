/*
 * Implements the Windows process and thread handle calls on Linux processes, or on a scripted
 * process source when IsScriptedProcessSource() says one is in use. Opening a process or thread
 * records an Identity (pid, start time, image file) and, where the kernel has one, a pidfd. Later
 * calls re-check that identity through /proc, so a reused id is not acted on. Adopted children
 * have a reaper thread that marks them exited through ChangeState, which wakes waiters on their
 * handles. Terminate codes and suspend counts live in process-wide maps keyed by pid and start
 * time, each under its own mutex.
 */
#include "os/processes/Processes.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "os/files/internal/FileCommon.h"
#include "os/processes/KernelObject.h"
#include "os/processes/internal/ProcFs.h"
#include "os/processes/ToolHelp.h"
#include "os/types/WinError.h"

namespace win {

namespace {

// Set as the last error when a thread's suspend count is already at MAXIMUM_SUSPEND_COUNT.
constexpr DWORD ERROR_SIGNAL_REFUSED = 156;
// Rights that act on a process rather than only read it. Asking for any of them needs the target
// to run an image inside the machine, or, for a scripted source, to have an image path.
constexpr DWORD kActingRights = PROCESS_TERMINATE | PROCESS_CREATE_THREAD | PROCESS_VM_OPERATION |
                                PROCESS_VM_WRITE | PROCESS_DUP_HANDLE | PROCESS_CREATE_PROCESS |
                                PROCESS_SET_QUOTA | PROCESS_SET_INFORMATION | PROCESS_SUSPEND_RESUME;
constexpr DWORD kThreadActingRights = THREAD_TERMINATE | THREAD_SUSPEND_RESUME | THREAD_SET_CONTEXT;
// The (DWORD)-1 that SuspendThread and ResumeThread return on failure.
constexpr DWORD kFailed = static_cast<DWORD>(-1);

// Sets the last error and gives no handle, the way out of a failed open.
HANDLE NoHandle(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// What a handle saw of its process when it was opened.
struct Identity {
    DWORD pid = 0;
    // Start time from /proc stat, which tells one process from a later one given the same id; for
    // a scripted source it holds ScriptedSourceGeneration() instead.
    unsigned long long startTime = 0;
    // Device and inode of the image at open; when it is nullopt, Check skips the image comparison.
    std::optional<std::pair<dev_t, ino_t>> image;
};

enum class Liveness { Running, Ended, Gone };

// Gone: no process with that id, or another process now has it.
Liveness Check(const Identity& id) {
    // A missing stat or a different start time means the id names nothing or another process. The
    // state is tested before the image, so a zombie whose exe link no longer resolves is reported
    // Ended rather than Gone.
    const auto stat = procfs::ReadStat(id.pid);
    if (!stat || stat->startTime != id.startTime) return Liveness::Gone;
    if (stat->state == 'Z' || stat->state == 'X') return Liveness::Ended;
    if (id.image && procfs::ImageFileId(id.pid) != id.image) return Liveness::Gone;
    return Liveness::Running;
}

// A process is in the machine when its image path maps to a Windows path; no readable image means
// it is not.
bool InMachine(DWORD pid) {
    const auto host = procfs::ImageHostPath(pid);
    return host && procfs::MachinePath(*host).has_value();
}

// Called through syscall(): the C library's declarations are not usable from C++ everywhere.
int OpenPidFd(DWORD pid) {
    // -1 where the kernel has none: the identity check still guards.
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

// Signals through the pidfd, which cannot reach a later process that was given the same id.
int PidFdSendSignal(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// Children we started and reap.
struct ChildState {
    // Start time of the adopted child, or 0 if its stat could not be read at adoption; FindChild
    // matches handles on it.
    unsigned long long startTime = 0;
    bool exited = false;  // under the wait lock
    // Raw waitpid status, or 0 when waitpid failed; it means something only once exited is set.
    int status = 0;
};
std::mutex gChildrenMutex;
// Weak pointers: an entry stays live only while a handle or the reaper thread still holds its
// ChildState. Expired entries are pruned on each adoption.
std::map<DWORD, std::weak_ptr<ChildState>> gChildren;

// Matches by pid and start time, so a handle opened on a reused id does not pick up an earlier
// child's state.
std::shared_ptr<ChildState> FindChild(const Identity& id) {
    std::lock_guard lock(gChildrenMutex);
    const auto it = gChildren.find(id.pid);
    if (it == gChildren.end()) return nullptr;
    auto child = it->second.lock();
    return child && child->startTime == id.startTime ? child : nullptr;
}

// Exit codes given to TerminateProcess, by process and start time.
std::mutex gTerminatedMutex;
// Recorded before the kill is sent and checked first by GetExitCodeProcess, so the given code is
// reported instead of the signal's status.
std::map<std::pair<DWORD, unsigned long long>, DWORD> gTerminated;

std::optional<DWORD> TerminatedCode(const Identity& id) {
    std::lock_guard lock(gTerminatedMutex);
    const auto it = gTerminated.find({id.pid, id.startTime});
    if (it == gTerminated.end()) return std::nullopt;
    return it->second;
}

// A normal exit gives its exit status, and death by signal n gives 128 + n (SIGKILL, 9, gives
// 137); any other status gives 0.
DWORD StatusToExitCode(int status) {
    if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<DWORD>(WTERMSIG(status));
    return 0;
}

class ProcessObject : public KernelObject {
public:
    ~ProcessObject() override {
        if (pidfd >= 0) ::close(pidfd);
    }
    bool IsSignaled() override { return HasEnded(); }
    // Without an adopted child nothing wakes waiters when the process ends; its end is seen only
    // by asking the pidfd or /proc again.
    bool NeedsPolling() const override { return child == nullptr; }

    // Checks in order. A scripted process has ended when the source no longer lists it, and an
    // adopted child when the reaper has set its exited flag. Any other process is asked through
    // its pidfd or, without one, through the identity check, where Gone also counts as ended.
    // Reads child->exited, so callers hold the wait lock.
    bool HasEnded() {
        if (scripted) return !ReadProcess(id.pid, false).has_value();
        if (child && child->exited) return true;
        if (child) return false;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            // A pidfd becomes readable when its process exits; a poll error returns -1 and so
            // reads as still running.
            return ::poll(&p, 1, 0) > 0;
        }
        return Check(id) != Liveness::Running;
    }

    // The rights asked for at open, tested by each call that acts or queries.
    DWORD access = 0;
    Identity id;
    int pidfd = -1;
    bool scripted = false;
    // Set only for processes adopted here; the ChildState is shared with the reaper thread.
    std::shared_ptr<ChildState> child;
};

class ThreadObject : public KernelObject {
public:
    ~ThreadObject() override {
        if (pidfd >= 0) ::close(pidfd);
    }
    DWORD access = 0;
    DWORD tid = 0;
    // Start time of the thread itself, to tell it from a later thread given the same id.
    unsigned long long threadStart = 0;
    Identity process;
    // pidfd of the owning process: the stop and continue signals go to the whole process.
    int pidfd = -1;
    bool scripted = false;
};

// Suspend counts per thread of each process we stopped.
struct SuspendState {
    unsigned long long startTime = 0;
    std::map<DWORD, DWORD> counts;
    DWORD Total() const {
        DWORD total = 0;
        for (const auto& [tid, count] : counts) total += count;
        return total;
    }
};
std::mutex gSuspendMutex;
std::map<DWORD, SuspendState> gSuspended;

// Uses the pidfd when there is one, else kill by pid. EPERM becomes ERROR_ACCESS_DENIED and any
// other failure ERROR_INVALID_PARAMETER.
bool SendSignal(int pidfd, DWORD pid, int signal) {
    const int result = pidfd >= 0 ? PidFdSendSignal(pidfd, signal)
                                  : ::kill(static_cast<pid_t>(pid), signal);
    if (result == 0) return true;
    SetLastError(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return false;
}

// Copies at most size - 1 characters, always ends with a NUL, and returns the count without it.
// Example: "C:\a.exe" (8 characters) into size 5 copies "C:\a" and returns 4, which callers
// compare with the length to detect truncation.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

// The process behind a query handle, still the one that was opened.
std::optional<ProcessRecord> QueriedProcess(HANDLE handle, bool withModules) {
    // Either PROCESS_VM_READ or PROCESS_QUERY_INFORMATION is enough. A non-scripted process must
    // still be Running by its identity, so an ended or replaced one fails before ReadProcess is
    // asked for a record.
    auto object = LookupHandleAs<ProcessObject>(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    if ((object->access & (PROCESS_VM_READ | PROCESS_QUERY_INFORMATION)) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    if (!object->scripted && Check(object->id) != Liveness::Running) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    auto record = ReadProcess(object->id.pid, withModules);
    if (!record) SetLastError(ERROR_INVALID_PARAMETER);
    return record;
}

}  // namespace


// The ChildState is entered in the table before the reaper starts, so a later OpenProcess on the
// pid finds it. The detached reaper holds a reference and blocks in waitpid until the child ends.
// A requested handle gets all access and shares that ChildState.
HANDLE AdoptChildProcess(pid_t pid, bool wantHandle) {
    auto child = std::make_shared<ChildState>();
    if (const auto stat = procfs::ReadStat(static_cast<DWORD>(pid))) child->startTime = stat->startTime;
    {
        std::lock_guard lock(gChildrenMutex);
        // Drops entries whose handles and reaper are all gone; an existing entry for the same pid
        // is replaced.
        std::erase_if(gChildren, [](const auto& entry) { return entry.second.expired(); });
        gChildren[static_cast<DWORD>(pid)] = child;
    }
    HANDLE handle = nullptr;
    if (wantHandle) {
        auto object = std::make_shared<ProcessObject>();
        object->access = PROCESS_ALL_ACCESS;
        object->id.pid = static_cast<DWORD>(pid);
        object->id.startTime = child->startTime;
        object->id.image = procfs::ImageFileId(static_cast<DWORD>(pid));
        object->pidfd = OpenPidFd(static_cast<DWORD>(pid));
        object->child = child;
        handle = RegisterHandle(std::move(object));
    }
    // Only this thread reaps the child; waitpid is retried when a signal interrupts it.
    std::thread([pid, child] {
        int status = 0;
        pid_t result;
        do {
            result = ::waitpid(pid, &status, 0);
        } while (result < 0 && errno == EINTR);
        // ChangeState holds the wait lock while exited and status are set and then wakes every
        // waiter, so waits on the handle re-check IsSignaled. A failed waitpid still marks the
        // child exited, with status 0.
        ChangeState([&] {
            child->exited = true;
            child->status = result == pid ? status : 0;
        });
    }).detach();
    return handle;
}

// With a scripted source, the pid must be listed and acting rights need an image path, and the
// handle's start time is the source's generation. Otherwise, acting rights need the target in the
// machine and PROCESS_VM_READ needs a readable image link, except for this process and for
// zombies.
HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId) {
    if (processId == 0) return NoHandle(ERROR_INVALID_PARAMETER);
    auto object = std::make_shared<ProcessObject>();
    object->access = desiredAccess;
    object->id.pid = processId;
    if (IsScriptedProcessSource()) {
        const auto record = ReadProcess(processId, false);
        if (!record) return NoHandle(ERROR_INVALID_PARAMETER);
        if ((desiredAccess & kActingRights) != 0 && record->imagePath.empty()) return NoHandle(ERROR_ACCESS_DENIED);
        object->scripted = true;
        object->id.startTime = ScriptedSourceGeneration();
        return RegisterHandle(std::move(object));
    }
    const auto stat = procfs::ReadStat(processId);
    if (!stat) return NoHandle(ERROR_INVALID_PARAMETER);
    const bool own = processId == GetCurrentProcessId();
    const bool zombie = stat->state == 'Z';
    if (!own && !zombie) {
        if ((desiredAccess & kActingRights) != 0 && !InMachine(processId)) return NoHandle(ERROR_ACCESS_DENIED);
        if ((desiredAccess & PROCESS_VM_READ) != 0 && !procfs::ImageHostPath(processId))
            return NoHandle(ERROR_ACCESS_DENIED);
    }
    object->id.startTime = stat->startTime;
    object->id.image = procfs::ImageFileId(processId);
    object->pidfd = OpenPidFd(processId);
    // The descriptor must name the process whose start time we took.
    const auto again = procfs::ReadStat(processId);
    if (!again || again->startTime != stat->startTime) return NoHandle(ERROR_INVALID_PARAMETER);
    // Links the handle to an adopted child with the same pid and start time, so its end and exit
    // status come from the reaper.
    object->child = FindChild(object->id);
    return RegisterHandle(std::move(object));
}

// The end test and the child's status are read together under the wait lock, because the reaper
// writes both under it. A running process reports STILL_ACTIVE. An ended one reports the code
// given to TerminateProcess, else an adopted child's status, else what its pidfd still shows, else
// 0.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    auto object = LookupHandleAs<ProcessObject>(process);
    if (!object || exitCode == nullptr) return FailWith(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    bool ended;
    int childStatus = 0;
    {
        std::lock_guard lock(WaitLock());
        ended = object->HasEnded();
        if (object->child) childStatus = object->child->status;
    }
    if (!ended) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    if (const auto code = TerminatedCode(object->id)) {
        *exitCode = *code;
    } else if (object->child) {
        *exitCode = StatusToExitCode(childStatus);
    } else {
        // A child someone else started and not yet reaped still tells its status.
        siginfo_t info{};
        // WNOWAIT leaves the status for its parent to collect, and si_pid of 0 under WNOHANG means
        // no exit was found. A signal n reports 128 + n, as StatusToExitCode does.
        if (object->pidfd >= 0 &&
            ::waitid(P_PIDFD, static_cast<id_t>(object->pidfd), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid != 0) {
            *exitCode = info.si_code == CLD_EXITED ? static_cast<DWORD>(info.si_status)
                                                   : 128u + static_cast<DWORD>(info.si_status);
        } else {
            *exitCode = 0;
        }
    }
    return TRUE;
}

// This process cannot be terminated through a handle. A scripted process is ended through the
// source once its code is recorded. Otherwise the code is recorded before SIGKILL and withdrawn if
// the signal fails; an ended process gives ERROR_ACCESS_DENIED and a gone one
// ERROR_INVALID_PARAMETER. On success the suspend counts kept for the pid are dropped.
BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    auto object = LookupHandleAs<ProcessObject>(process);
    if (!object) return FailWith(ERROR_INVALID_HANDLE);
    if ((object->access & PROCESS_TERMINATE) == 0 || object->id.pid == GetCurrentProcessId())
        return FailWith(ERROR_ACCESS_DENIED);
    if (object->scripted) {
        if (!ReadProcess(object->id.pid, false)) return FailWith(ERROR_ACCESS_DENIED);
        {
            std::lock_guard lock(gTerminatedMutex);
            gTerminated[{object->id.pid, object->id.startTime}] = exitCode;
        }
        EndScriptedProcess(object->id.pid);
        return TRUE;
    }
    switch (Check(object->id)) {
        case Liveness::Gone:
            return FailWith(ERROR_INVALID_PARAMETER);
        case Liveness::Ended:
            return FailWith(ERROR_ACCESS_DENIED);
        case Liveness::Running:
            break;
    }
    {
        std::lock_guard lock(gTerminatedMutex);
        gTerminated[{object->id.pid, object->id.startTime}] = exitCode;
    }
    if (!SendSignal(object->pidfd, object->id.pid, SIGKILL)) {
        std::lock_guard lock(gTerminatedMutex);
        gTerminated.erase({object->id.pid, object->id.startTime});
        return FALSE;
    }
    std::lock_guard lock(gSuspendMutex);
    gSuspended.erase(object->id.pid);
    return TRUE;
}

// With a scripted source, the first listed process holding the thread id owns it. Otherwise the
// owner comes from the thread's Tgid, and the stats of both thread and owner must be readable.
// Acting rights need the owner to be this process or in the machine. After the pidfd is opened,
// the owner's stat is read again to confirm the start time is unchanged.
HANDLE OpenThread(DWORD desiredAccess, BOOL, DWORD threadId) {
    if (threadId == 0) return NoHandle(ERROR_INVALID_PARAMETER);
    auto object = std::make_shared<ThreadObject>();
    object->access = desiredAccess;
    object->tid = threadId;
    if (IsScriptedProcessSource()) {
        for (const auto& record : ReadProcesses(false)) {
            if (std::find(record.threadIds.begin(), record.threadIds.end(), threadId) == record.threadIds.end())
                continue;
            if ((desiredAccess & kThreadActingRights) != 0 && record.imagePath.empty())
                return NoHandle(ERROR_ACCESS_DENIED);
            object->scripted = true;
            object->process.pid = record.pid;
            object->process.startTime = ScriptedSourceGeneration();
            return RegisterHandle(std::move(object));
        }
        return NoHandle(ERROR_INVALID_PARAMETER);
    }
    const auto owner = procfs::OwnerProcess(threadId);
    const auto threadStat = procfs::ReadStat(threadId);
    const auto processStat = owner ? procfs::ReadStat(*owner) : std::nullopt;
    if (!owner || !threadStat || !processStat) return NoHandle(ERROR_INVALID_PARAMETER);
    if ((desiredAccess & kThreadActingRights) != 0 && *owner != GetCurrentProcessId() && !InMachine(*owner))
        return NoHandle(ERROR_ACCESS_DENIED);
    object->threadStart = threadStat->startTime;
    object->process.pid = *owner;
    object->process.startTime = processStat->startTime;
    object->process.image = procfs::ImageFileId(*owner);
    object->pidfd = OpenPidFd(*owner);
    const auto again = procfs::ReadStat(*owner);
    if (!again || again->startTime != processStat->startTime) return NoHandle(ERROR_INVALID_PARAMETER);
    return RegisterHandle(std::move(object));
}

namespace {

// The thread behind a suspend/resume handle, checked to be the one that was opened and to be
// one we may stop. nullptr with the last error set otherwise.
std::shared_ptr<ThreadObject> ActableThread(HANDLE thread) {
    // Refuses threads of this process, since SIGSTOP would stop this process itself. Otherwise the
    // owner must not be Gone, and the thread must still exist with the same start time and owner.
    // An Ended owner gives ERROR_ACCESS_DENIED; the other failures give ERROR_INVALID_PARAMETER.
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if ((object->access & THREAD_SUSPEND_RESUME) == 0 || object->process.pid == GetCurrentProcessId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (object->scripted) {
        if (ReadProcess(object->process.pid, false)) return object;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto threadStat = procfs::ReadStat(object->tid);
    const Liveness process = Check(object->process);
    if (process == Liveness::Gone || !threadStat || threadStat->startTime != object->threadStart ||
        procfs::OwnerProcess(object->tid) != object->process.pid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (process == Liveness::Ended) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return object;
}

// Creates the pid's entry on first use and clears one left by an earlier process with the same
// pid; callers hold gSuspendMutex.
SuspendState& StateOf(const ThreadObject& thread) {
    SuspendState& state = gSuspended[thread.process.pid];
    if (state.startTime != thread.process.startTime) state = SuspendState{thread.process.startTime, {}};
    return state;
}

}  // namespace

// Returns the count before the call. Only the first suspend among all threads of the process sends
// SIGSTOP; later ones only count. Example: suspending thread A twice, then thread B once, sends
// one SIGSTOP and returns 0, 1, 0. If the signal fails, the count stays as it was.
DWORD SuspendThread(HANDLE thread) {
    auto object = ActableThread(thread);
    if (!object) return kFailed;
    std::lock_guard lock(gSuspendMutex);
    SuspendState& state = StateOf(*object);
    DWORD& count = state.counts[object->tid];
    const DWORD previous = count;
    if (previous >= MAXIMUM_SUSPEND_COUNT) {
        SetLastError(ERROR_SIGNAL_REFUSED);
        return kFailed;
    }
    if (state.Total() == 0 && !object->scripted &&
        !SendSignal(object->pidfd, object->process.pid, SIGSTOP))
        return kFailed;
    ++count;
    return previous;
}

// A thread that is not suspended returns 0 and sends nothing. SIGCONT goes out only when the last
// count in the process reaches zero; if it fails, the count is restored. Continuing the example:
// resuming A returns 2, then 1, and resuming B returns 1, and only that last call sends SIGCONT
// and drops the entry.
DWORD ResumeThread(HANDLE thread) {
    auto object = ActableThread(thread);
    if (!object) return kFailed;
    std::lock_guard lock(gSuspendMutex);
    SuspendState& state = StateOf(*object);
    DWORD& count = state.counts[object->tid];
    const DWORD previous = count;
    if (previous == 0) return 0;
    --count;
    if (state.Total() == 0 && !object->scripted &&
        !SendSignal(object->pidfd, object->process.pid, SIGCONT)) {
        ++count;
        return kFailed;
    }
    if (state.Total() == 0) gSuspended.erase(object->process.pid);
    return previous;
}

// Copies as many ids as fit in whole DWORDs of bytes, so 10 bytes take 2 ids and report 8. A short
// buffer is not an error; bytesReturned equal to bytes is the only sign that more ids may exist.
BOOL EnumProcesses(DWORD* processIds, DWORD bytes, DWORD* bytesReturned) {
    if (processIds == nullptr || bytesReturned == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    std::vector<DWORD> ids;
    if (IsScriptedProcessSource()) {
        for (const auto& record : ReadProcesses(false)) ids.push_back(record.pid);
    } else {
        ids = procfs::ListProcesses();
    }
    const std::size_t count = std::min<std::size_t>(ids.size(), bytes / sizeof(DWORD));
    std::copy_n(ids.begin(), count, processIds);
    *bytesReturned = static_cast<DWORD>(count * sizeof(DWORD));
    return TRUE;
}

// bytesNeeded covers the whole list while only the bases that fit are written, so bytesNeeded
// above bytes shows truncation. Each module handle is the base address that ReadProcess reports
// for it.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD bytesNeeded) {
    if (bytesNeeded == nullptr || (modules == nullptr && bytes != 0)) return FailWith(ERROR_INVALID_PARAMETER);
    const auto record = QueriedProcess(process, true);
    if (!record) return FALSE;
    const auto& list = record->modules;
    if (list.empty()) {
        // Nothing of it lies in the machine, or its mappings cannot be read.
        return FailWith(ERROR_PARTIAL_COPY);
    }
    *bytesNeeded = static_cast<DWORD>(list.size() * sizeof(HMODULE));
    const std::size_t count = std::min<std::size_t>(list.size(), bytes / sizeof(HMODULE));
    for (std::size_t i = 0; i < count; ++i) modules[i] = reinterpret_cast<HMODULE>(list[i].base);
    return TRUE;
}

DWORD GetModuleFileNameEx(HANDLE process, HMODULE module, LPSTR fileName, DWORD size) {
    // Modules are read only when a specific module is asked for; a null module asks for the image
    // path alone.
    const auto record = QueriedProcess(process, module != nullptr);
    if (!record) return 0;
    if (module == nullptr) {
        if (record->imagePath.empty()) {
            SetLastError(ERROR_PARTIAL_COPY);
            return 0;
        }
        return CopyOut(record->imagePath, fileName, size);
    }
    for (const auto& m : record->modules)
        if (reinterpret_cast<HMODULE>(m.base) == module) return CopyOut(m.path, fileName, size);
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

BOOL GetModuleHandleEx(DWORD flags, LPCSTR moduleName, HMODULE* module) {
    // Only the FROM_ADDRESS form is handled: moduleName is taken as an address, and dladdr gives
    // the base of the loaded object that contains it.
    if (module == nullptr || (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0) return FailWith(ERROR_INVALID_PARAMETER);
    *module = nullptr;
    Dl_info info{};
    if (dladdr(moduleName, &info) == 0 || info.dli_fbase == nullptr) return FailWith(ERROR_MOD_NOT_FOUND);
    *module = static_cast<HMODULE>(info.dli_fbase);
    return TRUE;
}

DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
    std::optional<std::filesystem::path> host;
    if (module == nullptr) {
        host = procfs::ImageHostPath(GetCurrentProcessId());
    } else {
        Dl_info info{};
        // The module must be the exact base that dladdr reports, not merely an address inside it.
        if (dladdr(module, &info) == 0 || info.dli_fbase != module) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        // The program's own image is named only as it was started: its path comes from the system.
        std::error_code ec;
        if (info.dli_fname != nullptr && std::filesystem::path(info.dli_fname).is_absolute())
            host = std::filesystem::canonical(info.dli_fname, ec);
        if (!host || ec) host = procfs::ImageHostPath(GetCurrentProcessId());
    }
    // The host path must map to a Windows path, either directly or below drive C:.
    const auto path = host ? procfs::MachinePath(*host) : std::nullopt;
    if (!path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const DWORD copied = CopyOut(*path, fileName, size);
    // On truncation the call returns size, although the buffer holds size - 1 characters and a
    // NUL. The size test keeps a zero-size buffer returning 0, with the error CopyOut set.
    if (copied < path->size() && size != 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return copied;
}

}  // namespace win
