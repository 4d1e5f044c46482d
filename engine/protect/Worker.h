#pragma once
// The body of one shield watcher thread: waits for changes of one registry key or one folder
// (its WatchSpec "KIND#location#subtree#window#ShieldPathId", read once at the start) and after
// each change writes the location's ShieldPathId into the program's window with WM_SETTEXT. It
// never looks at what changed: the program reads the location when it handles the report, and
// the watcher waits for the next change again before it reports, so that a change made while the
// program reads is reported in turn. Its waits and its report also end on its thread's stop
// event, which its controller sets when the shield stops.
#include <string>

#include "engine/platform/ThreadLaunch.h"
#include "engine/protect/ShieldLocations.h"
#include "os/com/ComBase.h"

class _Worker : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{C4F1A7D2-3E65-4B8A-A0D9-7E2C61B5F304}");
    virtual win::HRESULT ThreadLaunch_Go(_ThreadControl** Controller, win::LONG ThreadDataCookie, win::LONG* result) = 0;
    virtual win::HRESULT RegGetKeyHandle(const std::string& sKeyPath, win::LONG OpenMode, win::HKEY* hRetKey,
                                         win::VARIANT_BOOL bCreate, win::LONG* result) = 0;

protected:
    ~_Worker() = default;
};

class Worker final : public win::ComObject<_Worker, _ThreadLaunch> {
public:
    win::HRESULT Go(_ThreadControl** Controller, win::LONG ThreadDataCookie, win::LONG* result) override {
        return ThreadLaunch_Go(Controller, ThreadDataCookie, result);
    }
    win::HRESULT ThreadLaunch_Go(_ThreadControl** Controller, win::LONG ThreadDataCookie, win::LONG* result) override;
    win::HRESULT RegGetKeyHandle(const std::string& sKeyPath, win::LONG OpenMode, win::HKEY* hRetKey,
                                 win::VARIANT_BOOL bCreate, win::LONG* result) override;

    // The key-opening rule itself: the result code, 1010 until the open is tried.
    win::LONG OpenWatchedKey(const std::string& sKeyPath, win::LONG OpenMode, win::HKEY& hRetKey, bool bCreate);

private:
    bool Stopping() const;
    // Waits `delay` (growing it for the next time); false when a stop was asked meanwhile.
    bool BackOff(win::DWORD& delay) const;
    // WM_SETTEXT with the ShieldPathId; false when the send was given up for a stop.
    bool Report(const shields::WatchTarget& target, const std::string& sPathId) const;
    void WatchKey(const shields::WatchTarget& target, const std::string& sPathId);
    void WatchFolder(const shields::WatchTarget& target, const std::string& sPathId);

    ThreadStopFlag lStopFlag = std::make_shared<std::atomic<win::LONG>>(0);
};
