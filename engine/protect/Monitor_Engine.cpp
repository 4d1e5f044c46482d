#include "engine/protect/Monitor_Engine.h"

#include <algorithm>
#include <chrono>

#include "engine/EngineClasses.h"
#include "engine/platform/EngineModuleState.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"

using namespace vantrell;

namespace {

engine::EngineClassEntry gMonitor_EngineClass({engine::kClsidMonitor_Engine, "Monitor_Engine", engine::kProgIdMonitor_Engine, true,
                                []() -> win::IUnknown* {
                                    return static_cast<engine::_Monitor_Engine*>(new Monitor_Engine());
                                }});

bool IsSheildType(SHEILD_TYPE s) { return s >= STARTUP_MONITOR && s <= SERVICES; }

// The watcher splits its WatchSpec at "#", which has no escape: a folder holding "#" would name
// another folder to it.
bool IsWatchable(const shields::ShieldLocation& location) { return location.sPath.find('#') == std::string::npos; }

}  // namespace

Monitor_Engine::Monitor_Engine() : Control(win::MakeComObject<ThreadControl>()) {}

Monitor_Engine::~Monitor_Engine() {
    StopWatch(std::nullopt);
    // Watchers still registering or not in the list (a failed start) are stopped here too.
    Control->StopAndJoin(nullptr, kJoinLimitMs);
    Control->HaltWorkers();
}

void Monitor_Engine::StartShield(SHEILD_TYPE iSheild, win::LONG iTextBoxhWnd) {
    if (!IsSheildType(iSheild)) return;
    if (iSheild == ALL_MONITOR) {
        for (SHEILD_TYPE s : {STARTUP_MONITOR, FAVORITES_MONITOR, IEHIJACK, ACTIVEX, Hosts})
            StartShield(s, iTextBoxhWnd);
        return;
    }
    // Every location has its snapshot before any of its watchers runs.
    Snapshots.FillSheildData(iSheild);
    const std::size_t first = WatchThreads_.size();
    for (std::int16_t id : shields::LocationsOfShield(iSheild)) StartWatch({shields::LocationOf(id), iTextBoxhWnd});
    // A watcher only waits for changes once this thread has carried out its registration; what
    // changed before would never be reported. The shield runs once its watchers wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyLimitMs);
    for (std::size_t i = first; i < WatchThreads_.size(); ++i) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (WatchThreads_[i].iThreadHandle != nullptr)
            Control->WaitUntilReady(WatchThreads_[i].iThreadHandle, static_cast<win::DWORD>(std::max<long long>(left.count(), 0)));
    }
}

void Monitor_Engine::StopShield(SHEILD_TYPE iSheild, win::LONG iTextBoxhWnd) {
    if (!IsSheildType(iSheild)) return;
    Snapshots.EraseSheildData(iSheild);
    if (iSheild == ALL_MONITOR) {
        StopWatch(std::nullopt);
        return;
    }
    // Folders are resolved again: one that moved since the start is not found.
    for (std::int16_t id : shields::LocationsOfShield(iSheild))
        StopWatch(shields::WatchTarget{shields::LocationOf(id), iTextBoxhWnd});
}

void Monitor_Engine::StartWatch(const shields::WatchTarget& target) {
    win::CLSID clsid;
    const win::HRESULT hr = win::CLSIDFromProgID(engine::kProgIdWorker, &clsid);
    if (win::FAILED(hr)) win::Raise(win::NumberFromHResult(hr), "Engine", win::DefaultDescription(win::NumberFromHResult(hr)));
    // The watcher's start data is the WatchSpec text; it reads it once.
    ThreadStartData data = shields::WatchSpec(target.Location, target.iTextBoxhWnd);
    if (!IsWatchable(target.Location)) {
        ErrorLogObject().LoggError(
            win::RuntimeError(win::vbErrInvalidProcedureCall, "Engine", "The location cannot be watched"),
            "StartWatch", *data);
        return;
    }
    if (iWatchCount == INT16_MAX) win::Raise(win::vbErrOverflow, "Engine", "Overflow");
    WatchThreads_.push_back({target, nullptr});
    win::HANDLE hThread = nullptr;
    Control->LaunchWorker(clsid, data, true, false, hThread);
    WatchThreads_.back().iThreadHandle = hThread;
    ++iWatchCount;
}

void Monitor_Engine::StopWatch(const std::optional<shields::WatchTarget>& target) {
    try {
        for (THREAD_INFO& watcher : WatchThreads_) {
            if (watcher.iThreadHandle == nullptr) continue;
            if (target && !shields::SameWatch(watcher.Target, *target)) continue;
            // Signals the watcher's stop event, which also gives up a report still waiting to be
            // delivered, and waits for its thread; no thread is ever killed.
            Control->StopAndJoin(watcher.iThreadHandle, kJoinLimitMs);
            watcher.iThreadHandle = nullptr;
        }
    } catch (const std::exception&) {
        // A stop never fails its caller.
    }
}

win::HRESULT Monitor_Engine::StartPreDefiendSheild(SHEILD_TYPE* iSheild, win::LONG* iTextBoxhWnd) {
    // Waiting for its watchers, this thread carries out the messages sent to it, a shield's report
    // among them: whatever the program does then (its end, which lets this object go) must not
    // free the object under this call.
    const win::ComPtr<Monitor_Engine> self(this);
    return win::ComBoundary([&] {
        if (!iSheild || !iTextBoxhWnd) return win::E_POINTER;
        StartShield(*iSheild, *iTextBoxhWnd);
        return win::S_OK;
    });
}

win::HRESULT Monitor_Engine::StopPreDefiendSheild(SHEILD_TYPE* iSheild, win::LONG* iTextBoxhWnd) {
    // The same while it waits for the watchers to end.
    const win::ComPtr<Monitor_Engine> self(this);
    return win::ComBoundary([&] {
        if (!iSheild || !iTextBoxhWnd) return win::E_POINTER;
        StopShield(*iSheild, *iTextBoxhWnd);
        return win::S_OK;
    });
}

win::HRESULT Monitor_Engine::FillSheildData(SHEILD_TYPE* s) {
    return win::ComBoundary([&] {
        if (!s) return win::E_POINTER;
        Snapshots.FillSheildData(*s);
        return win::S_OK;
    });
}

win::HRESULT Monitor_Engine::Add2SheildData(ALERT_INFO* sItem, SHEILD_TYPE*) {
    return win::ComBoundary([&] {
        if (!sItem) return win::E_POINTER;
        Snapshots.Add2SheildData(*sItem);
        return win::S_OK;
    });
}

win::HRESULT Monitor_Engine::EraseSheildData(SHEILD_TYPE* s) {
    return win::ComBoundary([&] {
        if (!s) return win::E_POINTER;
        Snapshots.EraseSheildData(*s);
        return win::S_OK;
    });
}

win::HRESULT Monitor_Engine::GetChange(std::int16_t* iShieldPathID, std::optional<std::vector<ALERT_INFO>>* result) {
    return win::ComBoundary([&] {
        if (!result) return win::E_POINTER;
        *result = Snapshots.GetChange(iShieldPathID ? *iShieldPathID : std::int16_t{0});
        return win::S_OK;
    });
}

win::HRESULT Monitor_Engine::RefreshSheildPath(std::int16_t* iShieldPathID) {
    return win::ComBoundary([&] {
        if (!iShieldPathID) return win::E_POINTER;
        Snapshots.RefreshLocation(*iShieldPathID);
        return win::S_OK;
    });
}

win::HRESULT Monitor_Engine::RestoreSheildValue(std::int16_t* iShieldPathID, std::string* sValueName,
                                                win::VARIANT_BOOL* restored) {
    return win::ComBoundary([&] {
        if (!iShieldPathID || !sValueName || !restored) return win::E_POINTER;
        *restored = Snapshots.RestoreValue(*iShieldPathID, *sValueName) ? win::VARIANT_TRUE : win::VARIANT_FALSE;
        return win::S_OK;
    });
}
