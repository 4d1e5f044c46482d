/*
 * Keeps the per-thread counter and list behind YieldCount and Deletions, and defines the linker
 * wrappers that feed them. Each wrapper records its call and then forwards to the matching __real_
 * symbol, so the platform call still happens. Because the state is thread_local, calls made on
 * other threads are neither counted nor recorded.
 */
#include "tests/engine/platform/RegistryCallLog.h"

#include "os/types/WinTypes.h"

namespace vantrell::test {

namespace {
thread_local int tYields = 0;
thread_local std::vector<std::string> tDeletions;
}  // namespace

int YieldCount() { return tYields; }
void ResetYieldCount() { tYields = 0; }
const std::vector<std::string>& Deletions() { return tDeletions; }
void ResetDeletions() { tDeletions.clear(); }

}  // namespace vantrell::test

extern "C" void __real__ZN3win8DoEventsEv();
extern "C" void __wrap__ZN3win8DoEventsEv() {
    ++vantrell::test::tYields;
    __real__ZN3win8DoEventsEv();
}

extern "C" win::LONG __real__ZN3win12RegDeleteKeyEPvPKc(win::HKEY, win::LPCSTR);
extern "C" win::LONG __wrap__ZN3win12RegDeleteKeyEPvPKc(win::HKEY key, win::LPCSTR subKey) {
    // Recorded before the real call, so a failed deletion still appears; a null subkey is recorded
    // as empty.
    vantrell::test::tDeletions.push_back(std::string("key ") + (subKey == nullptr ? "" : subKey));
    return __real__ZN3win12RegDeleteKeyEPvPKc(key, subKey);
}

extern "C" win::LONG __real__ZN3win14RegDeleteValueEPvPKc(win::HKEY, win::LPCSTR);
extern "C" win::LONG __wrap__ZN3win14RegDeleteValueEPvPKc(win::HKEY key, win::LPCSTR name) {
    vantrell::test::tDeletions.push_back(std::string("value ") + (name == nullptr ? "" : name));
    return __real__ZN3win14RegDeleteValueEPvPKc(key, name);
}
