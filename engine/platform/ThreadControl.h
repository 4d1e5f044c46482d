#pragma once
// The worker-thread machinery: the controller that starts, registers, signals and forgets the
// threads of its owner (one controller per owner; the owner is Monitor_Engine), its record of
// one thread, and the thread start routine.
//
// A new thread creates its worker by class identifier in its own single-threaded apartment,
// receives the controller marshalled for that apartment, releases the creator (start event) and
// spends its life in the worker's Go. Stopping is cooperative: the controller raises the
// worker's stop flag and sets the thread's stop event, which ends the worker's waits; threads
// are never killed, and StopAndJoin lets an owner wait for them with a time limit.
#include <map>
#include <memory>

#include "engine/platform/ThreadLaunch.h"
#include "os/com/ComBase.h"
#include "os/com/ComMarshal.h"
#include "os/processes/Threads.h"

class ThreadControl;

// The controller's lock, shared with its threads so that it outlives whichever ends last.
struct ThreadControlLock {
    ThreadControlLock() { win::InitializeCriticalSection(&section); }
    ~ThreadControlLock() { win::DeleteCriticalSection(&section); }
    ThreadControlLock(const ThreadControlLock&) = delete;
    ThreadControlLock& operator=(const ThreadControlLock&) = delete;
    void Enter() { win::EnterCriticalSection(&section); }
    void Leave() { win::LeaveCriticalSection(&section); }
    win::CRITICAL_SECTION section;
};

using ThreadFinishCounter = std::shared_ptr<std::atomic<win::LONG>>;
// Raised by a worker once it does what it was started for (a watcher: once it waits for changes).
// The event lets its owner wake at that moment rather than at its next look.
struct ThreadReady {
    ThreadReady() : event(win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr)) {}
    ~ThreadReady() {
        if (event != nullptr) win::CloseHandle(event);
    }
    ThreadReady(const ThreadReady&) = delete;
    ThreadReady& operator=(const ThreadReady&) = delete;
    void Raise() {
        flag.store(true);
        if (event != nullptr) win::SetEvent(event);
    }
    std::atomic<bool> flag{false};
    win::HANDLE event;
};
using ThreadReadyFlag = std::shared_ptr<ThreadReady>;

// Called by a worker on its own thread: it is ready, its owner need not wait for it any longer.
void MarkWorkerReady();

// The controller's record of one thread. Lives on the controller's thread.
class ThreadData {
public:
    ThreadData();
    ~ThreadData();
    ThreadData(const ThreadData&) = delete;
    ThreadData& operator=(const ThreadData&) = delete;

    // True once the thread has counted itself finished and has exited (or never existed).
    bool HasEnded();
    const ThreadFinishCounter& FinishCounterAddress() const { return finished_; }
    const ThreadReadyFlag& ReadyFlag() const { return ready_; }
    void StoreStopFlagAddress(ThreadStopFlag flag) { stopFlag_ = std::move(flag); }
    void StoreHandle(win::HANDLE handle) { handle_ = handle; }
    win::HANDLE StoredHandle() const { return handle_; }
    bool bRegistered = false;
    // Signals the worker once: increments its stop flag (while it has not finished) and sets the
    // thread's stop event. Enters `lock` unless `bInLock` says the caller holds it already, and
    // then sets `bInLock` (the caller leaves it).
    void RaiseStopFlag(ThreadControlLock& lock, bool& bInLock);
    void HoldController(ThreadControl* controller);
    void PutStartData(ThreadStartData& Data, bool bSteal);
    void TakeStartData(ThreadStartData& Data);

    // Set when the owner asked this thread in particular to stop: its registration is then
    // signalled at once.
    bool bStopRequested = false;

private:
    ThreadFinishCounter finished_;
    ThreadReadyFlag ready_ = std::make_shared<ThreadReady>();
    ThreadStopFlag stopFlag_;
    win::HANDLE handle_ = nullptr;
    ThreadStartData data_;
    win::ComPtr<ThreadControl> controller_;
};

// What LaunchWorker hands to WorkerThreadEntry; lives in the creator's frame during the start
// handshake only.
struct WORKER_START_BLOCK {
    win::IStream* MarshalledController = nullptr;
    win::HANDLE StartEvent = nullptr;
    win::CLSID WorkerClass;
    win::LONG Result = 0;
    win::LONG ThreadDataCookie = 0;
    ThreadFinishCounter FinishCounter;
    ThreadReadyFlag Ready;
    std::shared_ptr<ThreadControlLock> Lock;
};

// The thread start routine; its result is the thread's exit code.
win::DWORD WorkerThreadEntry(win::LPVOID startBlock);

class ThreadControl final : public win::ComObject<_ThreadControl> {
public:
    ThreadControl();
    ~ThreadControl() override;

    // Starts a thread running a new object of `WorkerClass` and returns once that thread has
    // taken its start data. `hThread` receives the thread's handle, which stays owned by the
    // record (never close it). The result is a duplicate of that handle when `bReturnHandle` is
    // set and the start succeeded, otherwise 0. Raises error 5 "Can't create new monitoring
    // thread while shutting down" during a stop pass, and the failure code of a thread that could
    // not create its worker. A thread that cannot be created at all gives 0 without an error.
    win::HANDLE LaunchWorker(const win::CLSID& WorkerClass, ThreadStartData& Data, bool bSteal, bool bReturnHandle,
                             win::HANDLE& hThread);

    win::HRESULT RegisterNewThread(win::LONG ThreadDataCookie, ThreadStopFlag ThreadSignalPointer,
                                   _ThreadControl** Controller, ThreadStartData* Data) override;

    // Signals every running worker (no handle), or the one of `hThread`, once; then carries out
    // the registrations already waiting at this thread's OLE window, which are signalled at once.
    // A call made while a stop pass runs returns at once.
    void HaltWorkers(win::HANDLE hThread = nullptr);
    void PurgeFinishedRecords();
    void FlagAllWorkers();

    // For the owner that must not leave threads behind: signals the thread `hThread` (0: every
    // thread of this controller, registered or not) and waits up to `milliseconds` for it to
    // end, carrying out the calls that arrive at this thread's OLE window meanwhile (a worker
    // still registering). Ended threads are dropped. True when every such thread has ended.
    bool StopAndJoin(win::HANDLE hThread, win::DWORD milliseconds);

    // Waits up to `milliseconds` until the worker of `hThread` is ready (MarkWorkerReady) or its
    // thread has ended, carrying out its registration, which arrives at this thread's OLE
    // window, meanwhile. True unless the time ran out.
    bool WaitUntilReady(win::HANDLE hThread, win::DWORD milliseconds);

    // True once the worker of `hThread` has registered (its start data taken).
    bool HasRegistered(win::HANDLE hThread) const;
    // The number of records held (threads not yet dropped).
    std::size_t RecordCount() const { return records_.size(); }
    bool IsStopping() const { return bStopping_; }

private:
    void SignalRecords(win::HANDLE hThread, bool bAll);

    std::map<win::LONG, std::shared_ptr<ThreadData>> records_;
    bool bStopping_ = false;
    win::HANDLE hStartEvent_ = nullptr;
    std::shared_ptr<ThreadControlLock> lock_;
};
