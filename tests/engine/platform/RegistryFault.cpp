/*
 * Holds, per thread, the value name whose registry queries should raise and the number that did.
 * It also defines the linker wrapper around the value query that acts on them. FailValueQueriesOf
 * sets the name and zeroes the count. The wrapper raises run-time error 5 for a matching name and
 * forwards every other query to the real one unchanged.
 */
#include "tests/engine/platform/RegistryFault.h"

#include "os/registry/Registry.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"

namespace vantrell::test {

namespace {
thread_local std::string tFailing;
thread_local int tFailed = 0;
}  // namespace

void FailValueQueriesOf(const std::string& valueName) {
    // Setting a name, even the same one again, restarts the count.
    tFailing = valueName;
    tFailed = 0;
}

int FailedValueQueries() { return tFailed; }

}  // namespace vantrell::test

// The real query, reached through the linker's wrap of win::RegQueryValueEx.
extern "C" win::LONG __real__ZN3win15RegQueryValueExEPvPKcPjS3_PhS3_(win::HKEY, win::LPCSTR, win::LPDWORD,
                                                                    win::LPDWORD, win::LPBYTE, win::LPDWORD);

extern "C" win::LONG __wrap__ZN3win15RegQueryValueExEPvPKcPjS3_PhS3_(win::HKEY key, win::LPCSTR name,
                                                                    win::LPDWORD reserved, win::LPDWORD type,
                                                                    win::LPBYTE data, win::LPDWORD size) {
    using namespace vantrell::test;
    // Names match without regard to case; an empty setting disables the fault, and a null name
    // never matches.
    if (!tFailing.empty() && name != nullptr && win::EqualsNoCase(name, tFailing)) {
        // Counted before raising, so the count includes queries whose error is later trapped.
        ++tFailed;
        win::Raise(5, "Registry", "Invalid procedure call or argument");
    }
    return __real__ZN3win15RegQueryValueExEPvPKcPjS3_PhS3_(key, name, reserved, type, data, size);
}
