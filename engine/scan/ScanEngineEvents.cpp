// Raising the events of __ScanEngine: a direct call into every advised sink, in order.
#include "engine/scan/ScanEngine.h"

#include <cstddef>
#include <string>
#include <deque>

namespace {

// Each sink gets its own copy of an event's text (it is passed by reference and a sink may change
// it). The copies live in storage kept for the thread, one per nesting level (a handler may raise
// events itself), so an event raised a million times a scan allocates nothing.
class EventText {
public:
    explicit EventText(const std::string& text) : depth_(Depth()++) {
        auto& pool = Pool();
        if (pool.size() <= depth_) pool.resize(depth_ + 1);
        pool[depth_].assign(text);
    }
    ~EventText() { --Depth(); }
    EventText(const EventText&) = delete;
    EventText& operator=(const EventText&) = delete;
    std::string* get() { return &Pool()[depth_]; }

private:
    // A deque: growing it for a nested event leaves the outer texts where they are.
    static std::deque<std::string>& Pool() {
        thread_local std::deque<std::string> pool;
        return pool;
    }
    static std::size_t& Depth() {
        thread_local std::size_t depth = 0;
        return depth;
    }
    std::size_t depth_;
};

template <class Call>
void RaiseOn(win::ConnectionPoint<engine::__ScanEngine>* point, Call&& call) {
    if (point) point->Raise(call);
}
}  // namespace

void ScanEngine::RaiseInitializeScanning(const std::string& sTitle) {
    if (!EventPoint || !EventPoint->HasSinks()) return;
    // Each sink gets its own copy: the argument is passed by reference and a sink may change it.
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) {
        std::string arg = sTitle;
        s->InitializeScanning(&arg);
    });
}
void ScanEngine::RaiseStartScanningMemory() {
    RaiseOn(EventPoint, [](engine::__ScanEngine* s) { s->StartScanningMemory(); });
}
void ScanEngine::RaiseStartScanningRegistry() {
    RaiseOn(EventPoint, [](engine::__ScanEngine* s) { s->StartScanningRegistry(); });
}
void ScanEngine::RaiseStartScanningFilesFolders() {
    RaiseOn(EventPoint, [](engine::__ScanEngine* s) { s->StartScanningFilesFolders(); });
}
void ScanEngine::RaiseStartScanningCookies() {
    RaiseOn(EventPoint, [](engine::__ScanEngine* s) { s->StartScanningCookies(); });
}
void ScanEngine::RaiseCurrentScannedProcess(const std::string& sFileName) {
    if (!EventPoint || !EventPoint->HasSinks()) return;
    // Each sink gets its own copy: the argument is passed by reference and a sink may change it.
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) {
        EventText arg(sFileName);
        s->CurrentScannedProcess(arg.get());
    });
}
void ScanEngine::RaiseCurrentScannedRegItem(const std::string& sRegItem) {
    if (!EventPoint || !EventPoint->HasSinks()) return;
    // Each sink gets its own copy: the argument is passed by reference and a sink may change it.
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) {
        EventText arg(sRegItem);
        s->CurrentScannedRegItem(arg.get());
    });
}
void ScanEngine::RaiseCurrentScannedFileFolder(const std::string& sPath) {
    if (!EventPoint || !EventPoint->HasSinks()) return;
    // Each sink gets its own copy: the argument is passed by reference and a sink may change it.
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) {
        EventText arg(sPath);
        s->CurrentScannedFileFolder(arg.get());
    });
}
void ScanEngine::RaiseCurrentScannedCookie(const std::string& sPath) {
    if (!EventPoint || !EventPoint->HasSinks()) return;
    // Each sink gets its own copy: the argument is passed by reference and a sink may change it.
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) {
        EventText arg(sPath);
        s->CurrentScannedCookie(arg.get());
    });
}
void ScanEngine::RaiseSpyProcessFound(long iRecord, std::int16_t iField, std::int16_t iIndex) {
    win::LONG r = static_cast<win::LONG>(iRecord);
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->SpyProcessFound(&r, &iField, &iIndex); });
}
void ScanEngine::RaiseSpyRegItemFound(long iRecord, std::int16_t iField, std::int16_t iIndex) {
    win::LONG r = static_cast<win::LONG>(iRecord);
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->SpyRegItemFound(&r, &iField, &iIndex); });
}
void ScanEngine::RaiseSpyFileFolderFound(long iRecord, std::int16_t iField, std::int16_t iIndex) {
    win::LONG r = static_cast<win::LONG>(iRecord);
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->SpyFileFolderFound(&r, &iField, &iIndex); });
}
void ScanEngine::RaiseSpyCookieFound(long iRecord, std::int16_t iField, std::int16_t iIndex) {
    win::LONG r = static_cast<win::LONG>(iRecord);
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->SpyCookieFound(&r, &iField, &iIndex); });
}
void ScanEngine::RaiseScanFinished() {
    RaiseOn(EventPoint, [](engine::__ScanEngine* s) { s->ScanFinished(); });
}
