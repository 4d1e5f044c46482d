// Scanner procedures whose own files have not landed yet: each runs its start as the real one does
// and finds nothing. A scanner's file replaces its definitions here (delete them when it lands).
#include "engine/scan/ScanEngine.h"

// ---- Registry (ScanEngineRegistry.cpp) ----
long ScanEngine::ScanRegistry(Threats&) {
    RaiseStartScanningRegistry();
    RegLocationLists = {};
    RegScanItems.clear();
    return 0;
}
void ScanEngine::InitRegistryScanItems() {}
std::string ScanEngine::Test(const std::string&, const std::string&) { return ""; }

// ---- Cookies (ScanEngineCookies.cpp) ----
long ScanEngine::ScanCookies(Threats&) {
    RaiseStartScanningCookies();
    return 0;
}
