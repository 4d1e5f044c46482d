/*
 * Records and steers the file calls of the code under test. Link-time wrappers around
 * win::WriteFile, DoEvents, DeleteFile and DeleteFileAsNamed log write sizes and yields, or fail
 * one named delete, before handing on to the real function. Definitions of unlink and unlinkat run
 * a hook and then call the next definition found by dlsym. All of them share the one log from
 * FileCalls, which tests fill and clear.
 */
#include "tests/engine/protect/FileCallLog.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "os/types/WinTypes.h"

namespace vantrell::test {

// A function-local static exists at its first use, whichever wrapper runs first.
FileCallLog& FileCalls() {
    static FileCallLog log;
    return log;
}

}  // namespace vantrell::test

using vantrell::test::FileCalls;

extern "C" win::BOOL __real__ZN3win9WriteFileEPvPKvjPjS0_(win::HANDLE, win::LPCVOID, win::DWORD, win::LPDWORD, void*);
extern "C" win::BOOL __wrap__ZN3win9WriteFileEPvPKvjPjS0_(win::HANDLE file, win::LPCVOID buffer, win::DWORD bytes,
                                                        win::LPDWORD written, void* overlapped) {
    // The size is logged before the real call, so a write that fails is counted too.
    FileCalls().writes.push_back(bytes);
    return __real__ZN3win9WriteFileEPvPKvjPjS0_(file, buffer, bytes, written, overlapped);
}

extern "C" void __real__ZN3win8DoEventsEv();
extern "C" void __wrap__ZN3win8DoEventsEv() {
    ++FileCalls().yields;
    __real__ZN3win8DoEventsEv();
}

extern "C" win::BOOL __real__ZN3win10DeleteFileEPKc(win::LPCSTR);
extern "C" win::BOOL __wrap__ZN3win10DeleteFileEPKc(win::LPCSTR fileName) {
    // An empty failDeleteOf turns the failure off; the name is compared ignoring case, and the
    // last error is set as if the delete had been denied.
    if (fileName && !FileCalls().failDeleteOf.empty() && win::EqualsNoCase(fileName, FileCalls().failDeleteOf)) {
        win::SetLastError(win::ERROR_ACCESS_DENIED);
        return win::FALSE;
    }
    return __real__ZN3win10DeleteFileEPKc(fileName);
}

// A removal deletes the file it found by its name on disk: that delete fails on demand as well.
extern "C" win::BOOL __real__ZN3win17DeleteFileAsNamedEPKc(win::LPCSTR);
extern "C" win::BOOL __wrap__ZN3win17DeleteFileAsNamedEPKc(win::LPCSTR fileName) {
    if (fileName && !FileCalls().failDeleteOf.empty() && win::EqualsNoCase(fileName, FileCalls().failDeleteOf)) {
        win::SetLastError(win::ERROR_ACCESS_DENIED);
        return win::FALSE;
    }
    return __real__ZN3win17DeleteFileAsNamedEPKc(fileName);
}

namespace {

// Passes only the part after the last '/': "a/b/c.txt" gives "c.txt", and a name with no '/'
// passes whole, since npos + 1 wraps to 0.
void BeforeUnlink(const char* path) {
    if (!FileCalls().beforeUnlink || path == nullptr) return;
    const std::string text = path;
    FileCalls().beforeUnlink(text.substr(text.find_last_of('/') + 1));
}

// dlsym with RTLD_NEXT finds the definition after this one in lookup order. memcpy turns the
// object pointer into a function pointer, which a cast cannot portably do, and the static_assert
// checks that both have the same size.
template <class Call>
Call Next(const char* name) {
    static_assert(sizeof(Call) == sizeof(void*));
    void* found = dlsym(RTLD_NEXT, name);
    Call call;
    std::memcpy(&call, &found, sizeof call);
    return call;
}

}  // namespace

// The host's own unlink calls, the stand-in's included (it is a shared library, which link-time
// wrappers do not reach): the test's definitions come first.
extern "C" int unlink(const char* path) noexcept {
    // The lookup is done once. The hook runs while the file still exists, before the real unlink.
    static const auto next = Next<int (*)(const char*)>("unlink");
    BeforeUnlink(path);
    return next(path);
}

extern "C" int unlinkat(int folder, const char* name, int flags) noexcept {
    static const auto next = Next<int (*)(int, const char*, int)>("unlinkat");
    // unlinkat's name is relative to the folder descriptor; the hook still gets only its last
    // part.
    BeforeUnlink(name);
    return next(folder, name, flags);
}
