#pragma once
// Kernel objects behind HANDLEs, and waiting on them.
//
// Every waitable object keeps its signalled state under one process-wide wait lock; a change of
// state goes through ChangeState(), which wakes every waiter to re-check. Objects whose state
// changes outside the process (a child process ending) say so through NeedsPolling().
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "os/types/WinTypes.h"

namespace win {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Called with the wait lock held.
    virtual bool IsSignaled() { return false; }
    // Called with the wait lock held when a wait is satisfied by this object (auto-reset).
    virtual void OnWaitSatisfied() {}
    virtual bool NeedsPolling() const { return false; }
};

// Handle table. Handles are small numbers, never 0 and never INVALID_HANDLE_VALUE.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
BOOL CloseHandle(HANDLE handle);

// Runs `change` under the wait lock, then wakes all waiters.
void ChangeState(const std::function<void()>& change);
std::mutex& WaitLock();

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
// The same wait on objects that need no handle (a thread's message queue, a pending sent message).
DWORD WaitForKernelObjects(const std::vector<std::shared_ptr<KernelObject>>& objects, BOOL waitAll,
                           DWORD milliseconds);

// Events.
class Event : public KernelObject {
public:
    Event(bool manualReset, bool initialState) : manualReset_(manualReset), signaled_(initialState) {}
    bool IsSignaled() override { return signaled_; }
    void OnWaitSatisfied() override {
        if (!manualReset_) signaled_ = false;
    }
    void Set();
    void Reset();

private:
    bool manualReset_;
    bool signaled_;
};

HANDLE CreateEvent(void* attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

}  // namespace win
