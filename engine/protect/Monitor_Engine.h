#pragma once
// Monitor_Engine: starts and stops the shields. A shield's start takes the snapshots of its
// locations and starts one watcher thread per location through the object's ThreadControl; its
// stop drops the snapshots and stops those watchers and waits for them. Every method runs on the
// thread that created the object.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineInterfaces.h"
#include "engine/platform/ThreadControl.h"
#include "engine/protect/ShieldSnapshots.h"

// One started watcher: the charge it was started with (its WatchSpec, read back), kept as it is
// so that a stop finds it without writing and comparing texts.
struct THREAD_INFO {
    shields::WatchTarget Target;
    win::HANDLE iThreadHandle = nullptr;  // owned by the ThreadControl; 0 once stopped
};

class Monitor_Engine final : public win::ComObject<engine::_Monitor_Engine> {
public:
    Monitor_Engine();
    // Stops every watcher still running and waits for it (with a time limit) before the
    // controller goes.
    ~Monitor_Engine() override;

    win::HRESULT StartPreDefiendSheild(vantrell::SHEILD_TYPE* iSheild, win::LONG* iTextBoxhWnd) override;
    win::HRESULT StopPreDefiendSheild(vantrell::SHEILD_TYPE* iSheild, win::LONG* iTextBoxhWnd) override;
    win::HRESULT FillSheildData(vantrell::SHEILD_TYPE* s) override;
    win::HRESULT Add2SheildData(vantrell::ALERT_INFO* sItem, vantrell::SHEILD_TYPE* s) override;
    win::HRESULT EraseSheildData(vantrell::SHEILD_TYPE* s) override;
    win::HRESULT GetChange(std::int16_t* iShieldPathID,
                           std::optional<std::vector<vantrell::ALERT_INFO>>* result) override;
    win::HRESULT RefreshSheildPath(std::int16_t* iShieldPathID) override;
    win::HRESULT RestoreSheildValue(std::int16_t* iShieldPathID, std::string* sValueName,
                                    win::VARIANT_BOOL* restored) override;

    // The watchers started in the object's life, stopped ones included.
    const std::vector<THREAD_INFO>& WatchThreads() const { return WatchThreads_; }

    // How long a stop waits for one watcher to end.
    static constexpr win::DWORD kJoinLimitMs = 30000;
    // How long a start waits for its watchers to be waiting for changes.
    static constexpr win::DWORD kReadyLimitMs = 30000;

private:
    void StartShield(vantrell::SHEILD_TYPE iSheild, win::LONG iTextBoxhWnd);
    void StopShield(vantrell::SHEILD_TYPE iSheild, win::LONG iTextBoxhWnd);
    void StartWatch(const shields::WatchTarget& target);
    // Stops the watchers of the charge; every watcher when there is none.
    void StopWatch(const std::optional<shields::WatchTarget>& target);

    win::ComPtr<ThreadControl> Control;
    std::int16_t iWatchCount = 0;
    std::vector<THREAD_INFO> WatchThreads_;
    shields::ShieldSnapshots Snapshots;
};
