#pragma once
// Opening, querying, suspending and ending processes and threads; the process-status calls.
//
// A handle remembers the process it was opened on (its start time and image); every act on it
// re-checks that the id still names that process, so a reused id is never acted on. The caller's
// own process is never suspended or ended, and neither is a process whose image lies outside the
// machine (the host's own programs): those behave as Windows' protected processes do.
#include <sys/types.h>

#include "os/types/WinTypes.h"

namespace win {

constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD PROCESS_CREATE_THREAD = 0x0002;
constexpr DWORD PROCESS_VM_OPERATION = 0x0008;
constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr DWORD PROCESS_VM_WRITE = 0x0020;
constexpr DWORD PROCESS_DUP_HANDLE = 0x0040;
constexpr DWORD PROCESS_CREATE_PROCESS = 0x0080;
constexpr DWORD PROCESS_SET_QUOTA = 0x0100;
constexpr DWORD PROCESS_SET_INFORMATION = 0x0200;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_SUSPEND_RESUME = 0x0800;
constexpr DWORD PROCESS_ALL_ACCESS = 0x001F0FFF;
constexpr DWORD SYNCHRONIZE = 0x00100000;

constexpr DWORD THREAD_TERMINATE = 0x0001;
constexpr DWORD THREAD_SUSPEND_RESUME = 0x0002;
constexpr DWORD THREAD_GET_CONTEXT = 0x0008;
constexpr DWORD THREAD_SET_CONTEXT = 0x0010;
constexpr DWORD THREAD_QUERY_INFORMATION = 0x0040;
constexpr DWORD THREAD_ALL_ACCESS = 0x001F03FF;

// Greatest suspend count of a thread, as on Windows.
constexpr DWORD MAXIMUM_SUSPEND_COUNT = 127;

DWORD GetCurrentProcessId();  // defined with the threads

HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// STILL_ACTIVE while the process runs; the exit status once it ended (the code given to
// TerminateProcess when it was ended through this handle).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);

HANDLE OpenThread(DWORD desiredAccess, BOOL inheritHandle, DWORD threadId);
// Linux cannot stop one thread of another process: the whole process is stopped while any of its
// threads has a suspend count above zero. Both return the previous count, (DWORD)-1 on failure.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);

// psapi.
BOOL EnumProcesses(DWORD* processIds, DWORD bytes, DWORD* bytesReturned);
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD bytesNeeded);
// The Windows path of a module (module 0: the image). Returns the characters copied, 0 on failure.
DWORD GetModuleFileNameEx(HANDLE process, HMODULE module, LPSTR fileName, DWORD size);
inline DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size) {
    return GetModuleFileNameEx(process, module, fileName, size);
}
// The Windows path of a module of the calling process: module 0 the image, else a loaded library
// (its handle from GetModuleHandleEx). Fails with ERROR_FILE_NOT_FOUND when the file does not lie
// in the machine, ERROR_MOD_NOT_FOUND when no library is loaded at `module`.
DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size);

// The module that holds an address (with GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS; `moduleName` is
// then that address): its handle is the address it is loaded at. Only the address form is known;
// the count of loads is never changed (as with ..._UNCHANGED_REFCOUNT).
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
BOOL GetModuleHandleEx(DWORD flags, LPCSTR moduleName, HMODULE* module);

// A child process we started (posix_spawn): we reap it, keep its exit status and return a
// process handle with the given access (nullptr when handle is not wanted).
HANDLE AdoptChildProcess(pid_t pid, bool wantHandle);

}  // namespace win
