// Raising the events of __ScanEngine: a direct call into every advised sink, in order.
#include "engine/scan/ScanEngine.h"

namespace {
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
        std::string arg = sFileName;
        s->CurrentScannedProcess(&arg);
    });
}
void ScanEngine::RaiseCurrentScannedRegItem(const std::string& sRegItem) {
    if (!EventPoint || !EventPoint->HasSinks()) return;
    // Each sink gets its own copy: the argument is passed by reference and a sink may change it.
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) {
        std::string arg = sRegItem;
        s->CurrentScannedRegItem(&arg);
    });
}
void ScanEngine::RaiseCurrentScannedFileFolder(const std::string& sPath) {
    if (!EventPoint || !EventPoint->HasSinks()) return;
    // Each sink gets its own copy: the argument is passed by reference and a sink may change it.
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) {
        std::string arg = sPath;
        s->CurrentScannedFileFolder(&arg);
    });
}
void ScanEngine::RaiseCurrentScannedCookie(const std::string& sPath) {
    if (!EventPoint || !EventPoint->HasSinks()) return;
    // Each sink gets its own copy: the argument is passed by reference and a sink may change it.
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) {
        std::string arg = sPath;
        s->CurrentScannedCookie(&arg);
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
