#pragma once
// Threads, critical sections, interlocked operations, clocks, priorities and the short date format.
//
// No thread is ever killed: every thread made by CreateThread has a stop event that asks it to
// end, and WaitWithStop lets its waits end when that event is set.
#include <string>

#include "os/processes/KernelObject.h"
#include "os/types/WinTypes.h"

namespace win {

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
using LCID = DWORD;
using LCTYPE = DWORD;

// Pseudo handles of the caller.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

HANDLE CreateThread(void* attributes, std::size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// The thread's identifier, 0 for a handle that is not a thread.
DWORD GetThreadId(HANDLE thread);

// The stop event (manual reset) of a thread made by CreateThread; owned by the thread: never close it.
// 0 for other handles and for threads not made by CreateThread.
HANDLE GetThreadStopEvent(HANDLE thread);
HANDLE CurrentThreadStopEvent();
BOOL RequestThreadStop(HANDLE thread);
bool IsStopRequested();
// Returned by WaitWithStop when the calling thread was asked to stop.
constexpr DWORD WAIT_STOP_REQUESTED = 0x00000400;
// WaitForMultipleObjects (any) that also ends when the calling thread's stop event is set.
DWORD WaitWithStop(DWORD count, const HANDLE* handles, DWORD milliseconds);

constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
// Handles of this process only (source and target process: GetCurrentProcess()).
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inherit, DWORD options);

// Recursive like on Windows.
struct CRITICAL_SECTION {
    void* lock = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

LONG InterlockedIncrement(volatile LONG* target);
LONG InterlockedDecrement(volatile LONG* target);
LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);

void Sleep(DWORD milliseconds);
// Milliseconds since an origin, wrapping after about 49.7 days.
DWORD GetTickCount();
// Moves the origin so that GetTickCount() returns `now` at this moment (lets a test cross the wrap).
void SetTickCountNow(DWORD now);

void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
constexpr DWORD IDLE_PRIORITY_CLASS = 0x40;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x80;
constexpr DWORD REALTIME_PRIORITY_CLASS = 0x100;
constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;

// Applied as a nice value where the user may; remembered either way.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
DWORD GetPriorityClass(HANDLE process);

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x1F;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;

// The user's short date format ("M/d/yyyy" until changed).
std::string ShortDateFormat();
void SetShortDateFormat(const std::string& format);

// Returns the characters written with the NUL, or the size needed when `size` is 0; 0 on error.
int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size);
BOOL SetLocaleInfo(LCID locale, LCTYPE type, LPCSTR data);
// `format` 0 uses the short date format; `time` 0 uses the local time. Pictures: d dd ddd dddd,
// M MM MMM MMMM, y yy yyyy, text in single quotes.
int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR out, int size);

}  // namespace win
