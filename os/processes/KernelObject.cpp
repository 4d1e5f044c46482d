/*
 * Keeps a process-wide table from handle values to shared kernel objects, and implements waiting
 * on them. Registering, looking up and closing handles lock gTableMutex. State changes go through
 * ChangeState under gWaitMutex and then wake every waiter. WaitForKernelObjects checks IsSignaled
 * while holding that same mutex, so a change cannot fall between a check and the sleep. Events are
 * defined here: Set and Reset route through ChangeState, and CreateEvent registers a new one.
 */
#include "os/processes/KernelObject.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "os/types/WinError.h"

namespace win {

namespace {

std::mutex gTableMutex;
std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> gTable;
// Handle values start at 0x100 and grow by 4, so none is null and none is handed out twice, even
// after a close.
std::uintptr_t gNextHandle = 0x100;

std::mutex gWaitMutex;
std::condition_variable gWaitCondition;

constexpr auto kPollInterval = std::chrono::milliseconds(5);

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard lock(gTableMutex);
    const std::uintptr_t value = gNextHandle;
    gNextHandle += 4;
    gTable.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// The caller gets its own shared_ptr, so the object outlives a CloseHandle made during the
// caller's use.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    std::lock_guard lock(gTableMutex);
    const auto it = gTable.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == gTable.end() ? nullptr : it->second;
}

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> released;  // destroyed outside the table lock
    {
        std::lock_guard lock(gTableMutex);
        const auto it = gTable.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == gTable.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // A waiter still holding its own copy keeps the object alive until the wait returns.
        released = std::move(it->second);
        gTable.erase(it);
    }
    return TRUE;
}

// Lets object code read or change its state under the lock the waiters check it with.
std::mutex& WaitLock() { return gWaitMutex; }

void ChangeState(const std::function<void()>& change) {
    {
        std::lock_guard lock(gWaitMutex);
        change();
    }
    // Notifies after unlocking; each woken waiter rechecks all of its objects.
    gWaitCondition.notify_all();
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<KernelObject>> objects;
    // Every handle is resolved before any waiting, so one bad handle fails the whole call.
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupHandle(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    return WaitForKernelObjects(objects, waitAll, milliseconds);
}

DWORD WaitForKernelObjects(const std::vector<std::shared_ptr<KernelObject>>& objects, BOOL waitAll,
                           DWORD milliseconds) {
    const auto count = static_cast<DWORD>(objects.size());
    if (count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Computed even for INFINITE, but only the timed branch reads it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(gWaitMutex);
    for (;;) {
        // Asked on every turn: a message queue needs polling only while it has timers.
        bool polling = false;
        for (auto& object : objects) polling = polling || object->NeedsPolling();
        if (waitAll) {
            bool all = true;
            // All objects must be signaled at the same check, under the lock, before any of them
            // has its wait satisfied.
            for (auto& object : objects) all = all && object->IsSignaled();
            if (all) {
                for (auto& object : objects) object->OnWaitSatisfied();
                return WAIT_OBJECT_0;
            }
        } else {
            // The lowest index wins. If objects 0 and 2 are both signaled, the result is
            // WAIT_OBJECT_0, and only object 0 gets OnWaitSatisfied.
            for (DWORD i = 0; i < count; ++i) {
                if (objects[i]->IsSignaled()) {
                    objects[i]->OnWaitSatisfied();
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        // A zero timeout means exactly one check.
        if (milliseconds == 0) return WAIT_TIMEOUT;
        if (milliseconds == INFINITE) {
            // Polling objects can change without ChangeState, so the wait wakes every 5 ms to
            // recheck them.
            if (polling)
                gWaitCondition.wait_for(lock, kPollInterval);
            else
                gWaitCondition.wait(lock);
        } else {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return WAIT_TIMEOUT;
            auto until = deadline;
            // For a 100 ms wait with polling, each turn sleeps at most 5 ms and never past the
            // deadline; early wakeups just loop to the next check.
            if (polling && now + kPollInterval < until) until = now + kPollInterval;
            gWaitCondition.wait_until(lock, until);
        }
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // With one object waitAll makes no difference; the result is WAIT_OBJECT_0, WAIT_TIMEOUT or
    // WAIT_FAILED.
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

void Event::Set() {
    // Goes through ChangeState so threads blocked on this event wake and recheck.
    ChangeState([this] { signaled_ = true; });
}

void Event::Reset() {
    ChangeState([this] { signaled_ = false; });
}

// Security attributes and the name are ignored, so each call makes a new, separate event.
HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, LPCSTR) {
    return RegisterHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE handle) {
    auto event = LookupHandleAs<Event>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    auto event = LookupHandleAs<Event>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->Reset();
    return TRUE;
}

}  // namespace win
