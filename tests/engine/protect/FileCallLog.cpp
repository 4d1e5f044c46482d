#include "tests/engine/protect/FileCallLog.h"

#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "os/types/WinTypes.h"

namespace vantrell::test {

FileCallLog& FileCalls() {
    static FileCallLog log;
    return log;
}

}  // namespace vantrell::test

using vantrell::test::FileCalls;

extern "C" win::BOOL __real__ZN3win9WriteFileEPvPKvjPjS0_(win::HANDLE, win::LPCVOID, win::DWORD, win::LPDWORD, void*);
extern "C" win::BOOL __wrap__ZN3win9WriteFileEPvPKvjPjS0_(win::HANDLE file, win::LPCVOID buffer, win::DWORD bytes,
                                                        win::LPDWORD written, void* overlapped) {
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
    if (fileName && !FileCalls().failDeleteOf.empty() && win::EqualsNoCase(fileName, FileCalls().failDeleteOf)) {
        win::SetLastError(win::ERROR_ACCESS_DENIED);
        return win::FALSE;
    }
    return __real__ZN3win10DeleteFileEPKc(fileName);
}
