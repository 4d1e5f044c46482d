/*
 * Answers whether a library or one of its functions exists by looking in a fixed table of system
 * exports, minus what tests have marked missing. IsLibraryPresent checks the marks and then the
 * table, IsExported adds the function's own entry and mark, and Bind turns a failed check into a
 * run-time error. Library names are lowered before every lookup and mark; function names keep
 * their case. Every read and change of the marks takes one mutex.
 */
#include "engine/platform/DeclaredFunctions.h"

#include <mutex>
#include <set>
#include <utility>

#include "os/types/RuntimeError.h"
#include "os/types/Text.h"

namespace DeclaredFunctions {

namespace {

// What the system exports of the libraries the engine declares functions from.
const std::set<std::pair<std::string, std::string>>& SystemExports() {
    // A library counts as present only while at least one of its functions is listed here, so a
    // library with no entries is always absent.
    static const std::set<std::pair<std::string, std::string>> exports = {
        {"kernel32.dll", "CloseHandle"},        {"kernel32.dll", "CreateToolhelp32Snapshot"},
        {"kernel32.dll", "FreeLibrary"},        {"kernel32.dll", "GetExitCodeProcess"},
        {"kernel32.dll", "GetModuleHandleA"},   {"kernel32.dll", "GetProcAddress"},
        {"kernel32.dll", "LoadLibraryExA"},     {"kernel32.dll", "Module32First"},
        {"kernel32.dll", "Module32Next"},       {"kernel32.dll", "OpenProcess"},
        {"kernel32.dll", "OpenThread"},         {"kernel32.dll", "Process32First"},
        {"kernel32.dll", "Process32Next"},      {"kernel32.dll", "ResumeThread"},
        {"kernel32.dll", "SuspendThread"},      {"kernel32.dll", "TerminateProcess"},
        {"kernel32.dll", "Thread32First"},      {"kernel32.dll", "Thread32Next"},
        {"psapi.dll", "EnumProcessModules"},    {"psapi.dll", "GetModuleFileNameExA"},
    };
    return exports;
}

std::mutex gMissingMutex;
// A mark with an empty function hides the whole library, e.g. {"psapi.dll", ""} hides both psapi
// entries at once.
std::set<std::pair<std::string, std::string>> gMissing;  // function "" stands for the library

std::string LibraryKey(const std::string& library) { return win::ToLower(library); }

bool IsMarkedMissing(const std::string& library, const std::string& function) {
    std::lock_guard lock(gMissingMutex);
    // With an empty function only the whole-library mark is asked about, so a library with just
    // one marked function still counts as present.
    return gMissing.count({library, ""}) != 0 || (!function.empty() && gMissing.count({library, function}) != 0);
}

}  // namespace

bool IsLibraryPresent(const std::string& library) {
    const std::string key = LibraryKey(library);
    if (IsMarkedMissing(key, "")) return false;
    for (const auto& [lib, function] : SystemExports())
        if (lib == key) return true;
    return false;
}

bool IsExported(const std::string& library, const std::string& function) {
    const std::string key = LibraryKey(library);
    // Function names are matched exactly: "KERNEL32.DLL" finds its library, but "closehandle" is
    // not exported.
    return IsLibraryPresent(key) && SystemExports().count({key, function}) != 0 && !IsMarkedMissing(key, function);
}

void Bind(const std::string& library, const std::string& function) {
    // The library is checked first, so a missing library raises file-not-found rather than the
    // entry-point error.
    if (!IsLibraryPresent(library)) win::Raise(win::vbErrFileNotFound, "Engine", "File not found: " + library);
    if (!IsExported(library, function))
        win::Raise(win::vbErrDllEntryPointNotFound, "Engine", "Can't find DLL entry point " + function + " in " + library);
}

void SetMissingForTesting(const std::string& library, const std::string& function, bool missing) {
    std::lock_guard lock(gMissingMutex);
    // The key is lowered as the lookups lower it, so marking "PSAPI.DLL" hides "psapi.dll".
    if (missing)
        gMissing.insert({LibraryKey(library), function});
    else
        gMissing.erase({LibraryKey(library), function});
}

void ClearMissingForTesting() {
    std::lock_guard lock(gMissingMutex);
    gMissing.clear();
}

}  // namespace DeclaredFunctions
