/*
 * Starts, registers, signals and forgets worker threads. LaunchWorker builds a start block on its
 * own stack, starts WorkerThreadEntry, and blocks on the start event until the new thread has
 * created its worker and copied what it needs. The worker then calls RegisterNewThread through a
 * marshalled proxy; that call runs on the controller's thread and hands over the start data in
 * exchange for the stop flag. Records are keyed by a process-wide cookie and hold the thread
 * handle, a finish counter the thread raises when done, and a ready flag. StopAndJoin and
 * WaitUntilReady pump this thread's OLE window while they wait, because a registering worker needs
 * this thread to carry out its call.
 */
#include "engine/platform/ThreadControl.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/EngineClasses.h"
#include "engine/platform/ThreadOlePump.h"
#include "os/windows/Messages.h"
#include "os/windows/Windows.h"
#include "os/com/ComApartment.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"
#include "os/types/RuntimeError.h"

using namespace win;

namespace {

// Cookies are ids, never addresses: unique across the controllers of the process.
std::atomic<LONG> gNextCookie{0};

// The longest single wait, in milliseconds, between checks in the join and ready loops.
// WaitUntilReady waits ten of these (100 ms) for messages, and half of one after stray input.
constexpr DWORD kJoinSlice = 10;

// The ready flag of the worker running on this thread. WorkerThreadEntry sets it, so
// MarkWorkerReady can find it without arguments.
thread_local ThreadReadyFlag tReady;

class ThreadControlProxy final : public InterfaceProxy<_ThreadControl> {
public:
    using InterfaceProxy::InterfaceProxy;
    // The real object is passed null for the controller. The proxy then releases the caller's
    // reference itself, so on success the caller's pointer comes back null, as RegisterNewThread
    // leaves it.
    HRESULT RegisterNewThread(LONG ThreadDataCookie, ThreadStopFlag ThreadSignalPointer, _ThreadControl** Controller,
                              ThreadStartData* Data) override {
        const HRESULT hr = Forward([&](_ThreadControl* target) {
            return target->RegisterNewThread(ThreadDataCookie, ThreadSignalPointer, nullptr, Data);
        });
        // The caller's reference is this proxy: let it go last.
        if (SUCCEEDED(hr) && Controller != nullptr && *Controller != nullptr) {
            _ThreadControl* held = *Controller;
            *Controller = nullptr;
            held->Release();
        }
        return hr;
    }
};
ProxyRegistration<_ThreadControl, ThreadControlProxy> gThreadControlProxy;

engine::EngineClassEntry gThreadControlClass({kClsidThreadControl, "ThreadControl", "", false, nullptr});
engine::EngineClassEntry gThreadLaunchClass({kClsidThreadLaunch, "ThreadLaunch", "", false, nullptr});

}  // namespace

// ThreadData -------------------------------------------------------------------------------------

ThreadData::ThreadData() : finished_(std::make_shared<std::atomic<LONG>>(0)) {}

// The record owns the thread handle: it is closed here or in HasEnded, never by callers of
// StoredHandle.
ThreadData::~ThreadData() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

bool ThreadData::HasEnded() {
    // Finishing takes two steps. The thread raises its counter just before it returns, so the
    // handle is still checked for STILL_ACTIVE. A record with no handle (CreateThread failed) ends
    // as soon as its counter is raised.
    if (finished_->load() == 0) return false;
    if (handle_ == nullptr) return true;
    DWORD code = 0;
    // If GetExitCodeThread fails, the thread is treated as ended and its handle closed.
    if (GetExitCodeThread(handle_, &code) && code == STILL_ACTIVE) return false;
    CloseHandle(handle_);
    handle_ = nullptr;
    return true;
}

void ThreadData::RaiseStopFlag(ThreadControlLock& lock, bool& bInLock) {
    // Does nothing once the flag is gone (not yet registered, or already signalled), so repeated
    // stop passes signal a worker at most once.
    if (!stopFlag_) return;
    if (!bInLock) {
        lock.Enter();
        bInLock = true;
    }
    // This is checked under the same lock the worker holds while it raises its finish counter, so
    // a worker that has counted itself finished is never signalled.
    if (finished_->load() == 0) {
        stopFlag_->fetch_add(1);
        if (handle_ != nullptr) RequestThreadStop(handle_);
    }
    stopFlag_.reset();
}

void ThreadData::HoldController(ThreadControl* controller) { controller_ = controller; }

void ThreadData::PutStartData(ThreadStartData& Data, bool bSteal) {
    // Empty data is not stored, which leaves whatever the record held. With bSteal the caller's
    // Data ends up empty; otherwise the record keeps a copy.
    if (!Data) return;
    if (bSteal) {
        data_ = std::move(Data);
        Data.reset();
    } else {
        data_ = Data;
    }
}

void ThreadData::TakeStartData(ThreadStartData& Data) {
    // The caller's previous value is discarded and the record is left empty, so a second take
    // yields nothing.
    Data.reset();
    Data = std::move(data_);
    data_.reset();
}

// WorkerThreadEntry ------------------------------------------------------------------------------

DWORD WorkerThreadEntry(LPVOID startBlock) {
    auto* block = static_cast<WORKER_START_BLOCK*>(startBlock);
    // Copied before the start event is set, because the block lives only in the creator's frame.
    const ThreadFinishCounter finished = block->FinishCounter;
    // Every failure before the handshake reports its HRESULT in block->Result and sets the start
    // event, so LaunchWorker stops waiting and can raise it.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) {
        block->Result = hr;
        SetEvent(block->StartEvent);
        return 0;
    }
    ComPtr<IUnknown> unknown;
    hr = CoCreateInstance(block->WorkerClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, unknown.Out());
    if (FAILED(hr)) {
        block->Result = hr;
        SetEvent(block->StartEvent);
        CoUninitialize();
        return 0;
    }
    ComPtr<_ThreadLaunch> worker;
    hr = unknown.As(worker);
    unknown.Reset();
    if (FAILED(hr)) {
        block->Result = hr;
        SetEvent(block->StartEvent);
        CoUninitialize();
        return 0;
    }
    const LONG cookie = block->ThreadDataCookie;
    IStream* stream = block->MarshalledController;
    // This copy keeps the lock alive even if the controller is destroyed before the thread ends.
    const std::shared_ptr<ThreadControlLock> lock = block->Lock;
    tReady = block->Ready;
    SetEvent(block->StartEvent);
    // From here on the start block may be gone with the creator's frame.
    block = nullptr;

    ComPtr<IUnknown> controllerUnknown;
    _ThreadControl* controller = nullptr;
    // Unmarshalling happens after the handshake. A failure here only counts the thread as
    // finished, because the creator has already resumed and cannot be told.
    hr = CoGetInterfaceAndReleaseStream(stream, IID_IUnknown, controllerUnknown.Out());
    if (SUCCEEDED(hr)) hr = controllerUnknown->QueryInterface(IidOf<_ThreadControl>(), reinterpret_cast<void**>(&controller));
    controllerUnknown.Reset();
    if (FAILED(hr)) {
        finished->fetch_add(1);
        worker.Reset();
        CoUninitialize();
        return 0;
    }
    LONG result = 0;
    // Go gets the address of the controller pointer. Its registration call releases that reference
    // and nulls it, which is why the later Release is guarded.
    worker->Go(&controller, cookie, &result);
    // The counter is raised under the lock, so RaiseStopFlag cannot increment the stop flag
    // between its finished check and this point.
    lock->Enter();
    finished->fetch_add(1);
    lock->Leave();
    worker.Reset();
    if (controller != nullptr) controller->Release();
    CoUninitialize();
    return static_cast<DWORD>(result);
}

// ThreadControl ----------------------------------------------------------------------------------

ThreadControl::ThreadControl()
    : hStartEvent_(CreateEvent(nullptr, FALSE, FALSE, nullptr)), lock_(std::make_shared<ThreadControlLock>()) {}

ThreadControl::~ThreadControl() {
    PurgeFinishedRecords();
    CloseHandle(hStartEvent_);
}

HANDLE ThreadControl::LaunchWorker(const CLSID& WorkerClass, ThreadStartData& Data, bool bSteal, bool bReturnHandle,
                                   HANDLE& hThread) {
    if (bStopping_) Raise(vbErrInvalidProcedureCall, "", "Can't create new monitoring thread while shutting down");
    // Holds a reference to itself so the object stays alive until the call returns.
    const ComPtr<ThreadControl> self(this);
    PurgeFinishedRecords();

    auto record = std::make_shared<ThreadData>();
    WORKER_START_BLOCK block;
    block.WorkerClass = WorkerClass;
    block.StartEvent = hStartEvent_;
    // The stream is consumed either by the new thread or, when the start fails, by the cleanup
    // below.
    const HRESULT marshalled = CoMarshalInterThreadInterfaceInStream(IID_IUnknown, Unknown(), &block.MarshalledController);
    if (FAILED(marshalled)) CheckHResult(marshalled);
    block.FinishCounter = record->FinishCounterAddress();
    block.Ready = record->ReadyFlag();
    // Pre-increment gives 1 for the process's first worker and 2 for the next, counted across all
    // controllers.
    block.ThreadDataCookie = ++gNextCookie;
    block.Lock = lock_;

    record->PutStartData(Data, bSteal);
    record->HoldController(this);
    // Stored before the thread starts, so the worker's registration always finds its cookie.
    records_[block.ThreadDataCookie] = record;

    HANDLE result = nullptr;
    const HANDLE thread = CreateThread(nullptr, 0, WorkerThreadEntry, &block, 0, nullptr);
    bool failed = thread == nullptr;
    if (thread != nullptr) {
        record->StoreHandle(thread);
        hThread = thread;
        // A plain wait is enough here: the thread sets the event before its first call back to
        // this apartment.
        WaitForSingleObject(hStartEvent_, INFINITE);
        failed = block.Result != 0;
        if (!failed && bReturnHandle)
            DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &result, 0, FALSE, DUPLICATE_SAME_ACCESS);
    }
    if (failed) {
        // The thread never took the stream: its marshalled reference goes with it.
        if (block.MarshalledController != nullptr) {
            ComPtr<IUnknown> unused;
            CoGetInterfaceAndReleaseStream(block.MarshalledController, IID_IUnknown, unused.Out());
        }
        // A failed start is counted finished by hand so the purge can drop it. With no handle it
        // goes at once; otherwise it goes once the thread has exited.
        record->FinishCounterAddress()->fetch_add(1);
        PurgeFinishedRecords();
    }
    // A CreateThread failure leaves Result at 0, so only a failure inside the thread raises here.
    if (block.Result != 0) Raise(NumberFromHResult(block.Result), "", DefaultDescription(NumberFromHResult(block.Result)));
    return result;
}

HRESULT ThreadControl::RegisterNewThread(LONG ThreadDataCookie, ThreadStopFlag ThreadSignalPointer,
                                         _ThreadControl** Controller, ThreadStartData* Data) {
    return ComBoundary([&]() -> HRESULT {
        const auto it = records_.find(ThreadDataCookie);
        // An unknown cookie, such as one whose record was already purged, raises error 5.
        if (it == records_.end()) Raise(vbErrInvalidProcedureCall, "", DefaultDescription(vbErrInvalidProcedureCall));
        const std::shared_ptr<ThreadData> record = it->second;
        record->StoreStopFlagAddress(std::move(ThreadSignalPointer));
        record->bRegistered = true;
        ThreadStartData taken;
        record->TakeStartData(taken);
        // With Data null the start data is still taken from the record, and then dropped.
        if (Data != nullptr) *Data = std::move(taken);
        if (Controller != nullptr && *Controller != nullptr) {
            _ThreadControl* held = *Controller;
            *Controller = nullptr;
            held->Release();
        }
        // A worker that registers during a stop pass, or after StopAndJoin marked it, is signalled
        // straight away: the earlier signal found no stop flag to raise.
        if (bStopping_ || record->bStopRequested) {
            bool bInLock = false;
            record->RaiseStopFlag(*lock_, bInLock);
            if (bInLock) lock_->Leave();
        }
        return S_OK;
    });
}

void ThreadControl::SignalRecords(HANDLE hThread, bool bAll) {
    bool bInLock = false;
    for (auto it = records_.begin(); it != records_.end();) {
        // Ended records are dropped during the walk. A null hThread matches every record, just as
        // bAll does.
        if (it->second->HasEnded()) {
            it = records_.erase(it);
            continue;
        }
        if (bAll || hThread == nullptr || it->second->StoredHandle() == hThread) it->second->RaiseStopFlag(*lock_, bInLock);
        ++it;
    }
    // The first record signalled enters the lock, once for the whole walk, and it is left here.
    if (bInLock) lock_->Leave();
}

void ThreadControl::HaltWorkers(HANDLE hThread) {
    if (bStopping_) return;
    const ComPtr<ThreadControl> self(this);
    // While set, registrations carried out by the drain are signalled at once and LaunchWorker
    // refuses new threads. It is cleared afterwards so later launches work.
    bStopping_ = true;
    SignalRecords(hThread, false);
    DrainOleWindow(LocateOleWindow(), false);
    Sleep(0);
    bStopping_ = false;
}

void ThreadControl::FlagAllWorkers() {
    const ComPtr<ThreadControl> self(this);
    SignalRecords(nullptr, true);
}

void ThreadControl::PurgeFinishedRecords() {
    std::vector<std::shared_ptr<ThreadData>> dropped;  // released after the walk
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->second->HasEnded()) {
            dropped.push_back(it->second);
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
}

bool ThreadControl::StopAndJoin(HANDLE hThread, DWORD milliseconds) {
    const ComPtr<ThreadControl> self(this);
    std::vector<std::shared_ptr<ThreadData>> waiting;
    bool bInLock = false;
    // Every matching record is marked and signalled. One that has not registered has no flag yet,
    // so bStopRequested makes its later registration signal it.
    for (auto& [cookie, record] : records_) {
        if (hThread != nullptr && record->StoredHandle() != hThread) continue;
        record->bStopRequested = true;
        record->RaiseStopFlag(*lock_, bInLock);
        // Also a thread that has not registered yet: its waits end on this event.
        if (record->StoredHandle() != nullptr) RequestThreadStop(record->StoredHandle());
        // Holding the records here keeps their handles open through the wait, even if something
        // purges the map meanwhile.
        waiting.push_back(record);
    }
    if (bInLock) lock_->Leave();

    // A limit of 0 still checks once, and any thread still running then gives false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bool allEnded = false;
    for (;;) {
        HANDLE running = nullptr;
        for (auto& record : waiting) {
            const HANDLE h = record->StoredHandle();
            // Polled with a zero wait; a record without a handle counts as ended.
            if (h != nullptr && WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
                running = h;
                break;
            }
        }
        if (running == nullptr) {
            allEnded = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        // A worker still registering waits for this thread: carry its call out.
        DrainOleWindow(LocateOleWindow(), false);
        // Waits at most one slice on the first running thread, then rescans. The deadline is
        // overshot by about one slice plus the drain at most.
        WaitForSingleObject(running, kJoinSlice);
    }
    waiting.clear();
    PurgeFinishedRecords();
    return allEnded;
}

// On a thread not started by WorkerThreadEntry, tReady is empty and this does nothing.
void MarkWorkerReady() {
    if (tReady) tReady->Raise();
}

bool ThreadControl::WaitUntilReady(HANDLE hThread, DWORD milliseconds) {
    const ComPtr<ThreadControl> self(this);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        std::shared_ptr<ThreadData> record;
        for (const auto& [cookie, each] : records_)
            if (hThread != nullptr && each->StoredHandle() == hThread) record = each;
        // Ready, ended and unknown all count as success; only the deadline gives false.
        if (!record || record->ReadyFlag()->flag.load() || WaitForSingleObject(hThread, 0) != WAIT_TIMEOUT) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // The worker's registration waits for this thread: wake for it, for the worker being
        // ready or for its end, whichever comes first.
        const HWND ole = LocateOleWindow();
        DrainOleWindow(ole, false);
        const HANDLE wake[] = {record->ReadyFlag()->event, hThread};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // With 250 ms left the wait is capped at 100 ms; with 30 ms left it is 30 ms.
        const DWORD slice = static_cast<DWORD>(std::min<long long>(left, kJoinSlice * 10));
        // Without a ready event this falls back to a plain 10 ms wait on the thread.
        const DWORD woke = wake[0] != nullptr ? MsgWaitForMultipleObjects(2, wake, FALSE, slice, QS_ALLINPUT) : WAIT_FAILED;
        MSG msg;
        // Input that belongs neither to the OLE window nor, when there is no window, to the
        // filter's message range is left queued. A short wait on the two handles keeps the loop
        // from spinning.
        if (woke == WAIT_FAILED) {
            WaitForSingleObject(hThread, kJoinSlice);
        } else if (woke == WAIT_OBJECT_0 + 2 && !PeekMessage(&msg, ole, ole != 0 ? 0 : WM_USER, ole != 0 ? 0 : 0x7FFF, PM_NOREMOVE)) {
            // Other input stays queued for the thread's own loop: don't spin on it.
            WaitForMultipleObjects(2, wake, FALSE, kJoinSlice / 2);
        }
    }
}

// The first record with that handle decides; an unknown handle gives false.
bool ThreadControl::HasRegistered(HANDLE hThread) const {
    for (const auto& [cookie, record] : records_)
        if (record->StoredHandle() == hThread) return record->bRegistered;
    return false;
}
