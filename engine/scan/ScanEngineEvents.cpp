// Raising the events of __ScanEngine: a direct call into every advised sink, in order.
//
// The "current item" events come a million times a scan, one for every probe: they are held back
// and handed over together, in order, by one pass over the sinks. Whatever could see them first
// sees them first: every other event, the message loop before it dispatches anything (a yield
// with nothing to dispatch shows nobody anything), and the end of each phase.
#include "engine/scan/ScanEngine.h"

#include <cstddef>
#include <string>

#include "os/windows/Windows.h"

namespace {

template <class Call>
void RaiseOn(win::ConnectionPoint<engine::__ScanEngine>* point, Call&& call) {
    if (point) point->Raise(call);
}
}  // namespace

ScanEngine::~ScanEngine() {
    if (hooked_) win::SetThreadBeforeDispatch(nullptr);
}

ScanEngine::EventFlush::~EventFlush() {
    // A sink's failure is its own: the phase has returned already.
    try {
        engine.FlushEvents();
    } catch (...) {
    }
    if (engine.hooked_) {
        win::SetThreadBeforeDispatch(nullptr);
        engine.hooked_ = false;
    }
}

void ScanEngine::Hook() {
    // Kept until the phase returns: a run of events is held back at every value.
    if (hooked_) return;
    win::SetThreadBeforeDispatch([this] { FlushEvents(); });
    hooked_ = true;
}

std::string& ScanEngine::NewHeldText() { return heldTexts_.emplace_back(); }

void ScanEngine::HoldCurrent(Current kind, const std::string& sText) {
    if (!EventPoint || !EventPoint->HasSinks()) return;
    Hook();
    HeldText().assign(sText);
    Held(kind);
}


void ScanEngine::FlushEvents() {
    // A handler that yields lands here again: the outer run hands over what it raised, in order.
    if (flushing_ || held_.empty()) return;
    flushing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{flushing_};
    while (!held_.empty()) {
        handing_.swap(held_);
        handingTexts_.swap(heldTexts_);
        held_.clear();
        if (EventPoint) {
            // The run stays where it is while handlers run: what they raise is held in the others.
            const Current* const kinds = handing_.data();
            std::string* const texts = handingTexts_.data();
            EventPoint->RaiseMany(handing_.size(), [&](engine::__ScanEngine* s, std::size_t i, bool bOnly) {
                // Each sink gets its own copy: the argument is passed by reference and a sink may
                // change it. The held text is that copy when no other sink takes the event.
                std::string* arg = &texts[i];
                if (!bOnly) [[unlikely]] {
                    handingArg_.assign(*arg);
                    arg = &handingArg_;
                }
                switch (kinds[i]) {
                case Current::Process: s->CurrentScannedProcess(arg); break;
                case Current::RegItem: s->CurrentScannedRegItem(arg); break;
                case Current::FileFolder: s->CurrentScannedFileFolder(arg); break;
                case Current::Cookie: s->CurrentScannedCookie(arg); break;
                }
            });
        }
        handing_.clear();
    }
}

void ScanEngine::RaiseInitializeScanning(const std::string& sTitle) {
    FlushEvents();
    if (!EventPoint || !EventPoint->HasSinks()) return;
    // Each sink gets its own copy: the argument is passed by reference and a sink may change it.
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) {
        std::string arg = sTitle;
        s->InitializeScanning(&arg);
    });
}
void ScanEngine::RaiseStartScanningMemory() {
    FlushEvents();
    RaiseOn(EventPoint, [](engine::__ScanEngine* s) { s->StartScanningMemory(); });
}
void ScanEngine::RaiseStartScanningRegistry() {
    FlushEvents();
    RaiseOn(EventPoint, [](engine::__ScanEngine* s) { s->StartScanningRegistry(); });
}
void ScanEngine::RaiseStartScanningFilesFolders() {
    FlushEvents();
    RaiseOn(EventPoint, [](engine::__ScanEngine* s) { s->StartScanningFilesFolders(); });
}
void ScanEngine::RaiseStartScanningCookies() {
    FlushEvents();
    RaiseOn(EventPoint, [](engine::__ScanEngine* s) { s->StartScanningCookies(); });
}
void ScanEngine::RaiseCurrentScannedProcess(const std::string& sFileName) { HoldCurrent(Current::Process, sFileName); }
void ScanEngine::RaiseCurrentScannedRegItem(const std::string& sRegItem) { HoldCurrent(Current::RegItem, sRegItem); }
void ScanEngine::RaiseCurrentScannedFileFolder(const std::string& sPath) { HoldCurrent(Current::FileFolder, sPath); }
void ScanEngine::RaiseCurrentScannedCookie(const std::string& sPath) { HoldCurrent(Current::Cookie, sPath); }
void ScanEngine::RaiseSpyProcessFound(long iRecord, std::int16_t iField, std::int16_t iIndex) {
    FlushEvents();
    win::LONG r = static_cast<win::LONG>(iRecord);
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->SpyProcessFound(&r, &iField, &iIndex); });
}
void ScanEngine::RaiseSpyRegItemFound(long iRecord, std::int16_t iField, std::int16_t iIndex) {
    FlushEvents();
    win::LONG r = static_cast<win::LONG>(iRecord);
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->SpyRegItemFound(&r, &iField, &iIndex); });
}
void ScanEngine::RaiseSpyFileFolderFound(long iRecord, std::int16_t iField, std::int16_t iIndex) {
    FlushEvents();
    win::LONG r = static_cast<win::LONG>(iRecord);
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->SpyFileFolderFound(&r, &iField, &iIndex); });
}
void ScanEngine::RaiseSpyCookieFound(long iRecord, std::int16_t iField, std::int16_t iIndex) {
    FlushEvents();
    win::LONG r = static_cast<win::LONG>(iRecord);
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->SpyCookieFound(&r, &iField, &iIndex); });
}
void ScanEngine::RaiseScanFinished() {
    FlushEvents();
    RaiseOn(EventPoint, [](engine::__ScanEngine* s) { s->ScanFinished(); });
}
