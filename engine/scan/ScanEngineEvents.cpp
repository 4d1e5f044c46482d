// Raising the events of __ScanEngine: a direct call into every advised sink, in order.
#include "engine/scan/ScanEngine.h"

namespace {
template <class Call>
void RaiseOn(win::ConnectionPoint<engine::__ScanEngine>* point, Call&& call) {
    if (point) point->Raise(call);
}
}  // namespace

void ScanEngine::RaiseInitializeScanning(std::string sTitle) {
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->InitializeScanning(&sTitle); });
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
void ScanEngine::RaiseCurrentScannedProcess(std::string sFileName) {
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->CurrentScannedProcess(&sFileName); });
}
void ScanEngine::RaiseCurrentScannedRegItem(std::string sRegItem) {
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->CurrentScannedRegItem(&sRegItem); });
}
void ScanEngine::RaiseCurrentScannedFileFolder(std::string sPath) {
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->CurrentScannedFileFolder(&sPath); });
}
void ScanEngine::RaiseCurrentScannedCookie(std::string sPath) {
    RaiseOn(EventPoint, [&](engine::__ScanEngine* s) { s->CurrentScannedCookie(&sPath); });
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
