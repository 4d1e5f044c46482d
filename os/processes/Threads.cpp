/*
 * Maps Windows thread, synchronization, clock, priority and short-date calls onto Linux threads
 * and the handle table. CreateThread starts a detached std::thread that shares a Thread object
 * with the returned handle. It keeps that thread's stop event in a thread-local, so
 * IsStopRequested and WaitWithStop on that thread can find it. Priorities and the class are
 * remembered under one mutex and applied as nice values where allowed. The tick offset and the
 * short date format are process-wide state.
 */
#include "os/processes/Threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "os/types/WinError.h"
#include "os/windows/WindowServer.h"

namespace win {

namespace {

// The calls here recognize these two values by comparing the handle itself.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));

// The object behind a CreateThread handle. Waits on it end once ended_ is set. It owns the
// thread's manual-reset stop event, which is created unsignaled and closed only when the object is
// destroyed.
class Thread : public KernelObject {
public:
    Thread() : stopEvent_(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
    ~Thread() override { CloseHandle(stopEvent_); }
    bool IsSignaled() override { return ended_; }

    HANDLE StopEvent() const { return stopEvent_; }
    DWORD id = 0;
    // Guarded by the wait lock.
    bool ended_ = false;
    DWORD exitCode_ = STILL_ACTIVE;

private:
    HANDLE stopEvent_;
};

// Stop event of the running thread. Null on threads not made by CreateThread, and again once the
// start routine has returned.
thread_local HANDLE tStopEvent = nullptr;

// One lock for both the per-thread priorities and the process priority class.
std::mutex gPriorityMutex;
std::unordered_map<DWORD, int> gThreadPriorities;
DWORD gPriorityClass = NORMAL_PRIORITY_CLASS;

std::atomic<std::int64_t> gTickOffset{0};

std::mutex gLocaleMutex;
std::string gShortDateFormat = "M/d/yyyy";

std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Returns 0 when the handle is neither the current-thread pseudo handle nor a CreateThread handle;
// callers report that as an invalid handle.
DWORD ThreadIdOf(HANDLE handle) {
    if (handle == kCurrentThread) return GetCurrentThreadId();
    auto thread = LookupHandleAs<Thread>(handle);
    return thread ? thread->id : 0;
}

// Best effort: raising priority needs a privilege the user may not have.
void TryNice(pid_t who, int nice) {
    // Failure is ignored. On Linux, a thread id passed as PRIO_PROCESS sets that one thread's nice
    // value. Values are clamped to -20..19.
    setpriority(PRIO_PROCESS, static_cast<id_t>(who), std::clamp(nice, -20, 19));
}

void FillTime(const std::tm& tm, long milliseconds, SYSTEMTIME* time) {
    time->wYear = static_cast<WORD>(tm.tm_year + 1900);
    time->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    time->wDay = static_cast<WORD>(tm.tm_mday);
    time->wHour = static_cast<WORD>(tm.tm_hour);
    time->wMinute = static_cast<WORD>(tm.tm_min);
    time->wSecond = static_cast<WORD>(tm.tm_sec);
    time->wMilliseconds = static_cast<WORD>(milliseconds);
}

void ReadClock(bool local, SYSTEMTIME* time) {
    if (time == nullptr) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    if (local)
        localtime_r(&now.tv_sec, &tm);
    else
        gmtime_r(&now.tv_sec, &tm);
    FillTime(tm, now.tv_nsec / 1000000, time);
}

// Size 0 only asks for the length with the NUL: "M/d/yyyy" gives 9 and nothing is written.
// Otherwise the whole text and its NUL must fit. If not, nothing is written and the result is 0.
int CopyOut(const std::string& text, LPSTR out, int size) {
    const int needed = static_cast<int>(text.size()) + 1;
    if (size == 0) return needed;
    if (out == nullptr || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, text.c_str(), static_cast<std::size_t>(needed));
    return needed;
}

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Walks the picture in runs of one repeated character. For d and M, one or two letters give a
// number, the second padded; three give a short name, four a full one. For y, one or two give the
// year mod 100 and three or more the full year. Each g run gives A.D. and any other run is copied.
// For Friday 5 March 2004, "dddd, MMMM d yyyy" gives "Friday, March 5 2004".
std::string FormatDate(const std::string& picture, const SYSTEMTIME& t) {
    std::string out;
    std::size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            // Quoted text is copied as it stands. A quote left open copies the rest of the
            // picture, and two quotes in a row give one quote.
            const std::size_t end = picture.find('\'', i + 1);
            if (end == i + 1) {
                out += '\'';  // '' is one quote
            } else {
                out += picture.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            }
            i = end == std::string::npos ? picture.size() : end + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        char buffer[16];
        if (c == 'd') {
            if (run == 1)
                std::snprintf(buffer, sizeof buffer, "%u", unsigned{t.wDay});
            else if (run == 2)
                std::snprintf(buffer, sizeof buffer, "%02u", unsigned{t.wDay});
            out += run <= 2 ? std::string(buffer)
                            : (run == 3 ? std::string(kDayNames[t.wDayOfWeek % 7]).substr(0, 3)
                                        : std::string(kDayNames[t.wDayOfWeek % 7]));
        } else if (c == 'M') {
            // Clamped so the twelve-entry name table is always indexed inside its bounds.
            const unsigned month = std::clamp<unsigned>(t.wMonth, 1, 12);
            if (run == 1)
                std::snprintf(buffer, sizeof buffer, "%u", month);
            else if (run == 2)
                std::snprintf(buffer, sizeof buffer, "%02u", month);
            out += run <= 2 ? std::string(buffer)
                            : (run == 3 ? std::string(kMonthNames[month - 1]).substr(0, 3)
                                        : std::string(kMonthNames[month - 1]));
        } else if (c == 'y') {
            if (run == 1)
                std::snprintf(buffer, sizeof buffer, "%u", unsigned{t.wYear} % 100);
            else if (run == 2)
                std::snprintf(buffer, sizeof buffer, "%02u", unsigned{t.wYear} % 100);
            else
                std::snprintf(buffer, sizeof buffer, "%u", unsigned{t.wYear});
            out += buffer;
        } else if (c == 'g') {
            out += "A.D.";
        } else {
            out.append(run, c);
        }
        i += run;
    }
    return out;
}

}  // namespace

HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }

DWORD GetCurrentThreadId() {
    thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// Attributes, stack size and flags are not used. It waits until the new thread has stored its id,
// so the id and the handle are ready together. If the thread cannot start, no handle is made.
HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD, LPDWORD threadId) {
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<Thread>();
    auto started = std::make_shared<std::promise<DWORD>>();
    auto startedId = started->get_future();
    try {
        // The lambda holds its own reference, so the Thread outlives a handle closed while the
        // thread still runs.
        std::thread([thread, start, parameter, started] {
            tStopEvent = thread->StopEvent();
            thread->id = GetCurrentThreadId();
            started->set_value(thread->id);
            const DWORD code = start(parameter);
            // ReleaseThreadWindows has finished before the thread is marked ended.
            ReleaseThreadWindows();
            // Both fields are set in one ChangeState call; GetExitCodeThread reads the code under
            // the wait lock.
            ChangeState([&] {
                thread->exitCode_ = code;
                thread->ended_ = true;
            });
            tStopEvent = nullptr;
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const DWORD id = startedId.get();
    if (threadId != nullptr) *threadId = id;
    return RegisterHandle(thread);
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    auto thread = LookupHandleAs<Thread>(handle);
    // A null exitCode is reported as an invalid handle too. A running thread reads STILL_ACTIVE.
    if (!thread || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(WaitLock());
    *exitCode = thread->exitCode_;
    return TRUE;
}

DWORD GetThreadId(HANDLE thread) { return ThreadIdOf(thread); }

HANDLE GetThreadStopEvent(HANDLE handle) {
    // The pseudo handle names the caller, so its own thread-local event is returned; that is null
    // on a thread not made by CreateThread.
    if (handle == kCurrentThread) return tStopEvent;
    auto thread = LookupHandleAs<Thread>(handle);
    return thread ? thread->StopEvent() : nullptr;
}

HANDLE CurrentThreadStopEvent() { return tStopEvent; }

BOOL RequestThreadStop(HANDLE thread) {
    HANDLE event = GetThreadStopEvent(thread);
    if (event == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return SetEvent(event);
}

// A zero timeout only polls; on a thread without a stop event this is always false.
bool IsStopRequested() { return tStopEvent != nullptr && WaitForSingleObject(tStopEvent, 0) == WAIT_OBJECT_0; }

DWORD WaitWithStop(DWORD count, const HANDLE* handles, DWORD milliseconds) {
    // At most 63 handles, which leaves slot 0 of the 64-entry array for the stop event.
    if (count == 0 || handles == nullptr || count >= 64) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    if (tStopEvent == nullptr) return WaitForMultipleObjects(count, handles, FALSE, milliseconds);
    HANDLE all[64];
    all[0] = tStopEvent;
    std::copy(handles, handles + count, all + 1);
    const DWORD result = WaitForMultipleObjects(count + 1, all, FALSE, milliseconds);
    // The stop event sits first and the caller's indexes shift back by one. With handles {a, b}
    // and b signaled, the inner wait returns WAIT_OBJECT_0 + 2, passed on as WAIT_OBJECT_0 + 1.
    // Other results pass through unchanged.
    if (result == WAIT_OBJECT_0) return WAIT_STOP_REQUESTED;
    if (result > WAIT_OBJECT_0 && result <= WAIT_OBJECT_0 + count) return result - 1;
    return result;
}

// Works only within this process, and access and inheritance are not used. The new handle refers
// to the same object. With DUPLICATE_CLOSE_SOURCE the source is closed afterwards, so the new
// handle still holds the object.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD, BOOL,
                     DWORD options) {
    if (sourceProcess != kCurrentProcess || targetProcess != kCurrentProcess || target == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = LookupHandle(source);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *target = RegisterHandle(std::move(object));
    if ((options & DUPLICATE_CLOSE_SOURCE) != 0) CloseHandle(source);
    return TRUE;
}

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    // Each section owns a heap recursive mutex until DeleteCriticalSection. The enter, try and
    // leave calls expect it initialized and not yet deleted.
    if (section != nullptr) section->lock = new std::recursive_mutex;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->lock)->lock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    return static_cast<std::recursive_mutex*>(section->lock)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->lock)->unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    if (section == nullptr) return;
    delete static_cast<std::recursive_mutex*>(section->lock);
    // Cleared so that a second delete deletes nothing.
    section->lock = nullptr;
}

LONG InterlockedIncrement(volatile LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(volatile LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(volatile LONG* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
    // On failure comparand receives the current value, and on success it already equals it. Either
    // way the value from before the call is returned.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount() { return static_cast<DWORD>(SteadyMilliseconds() + gTickOffset.load()); }

// For example, now = 0xFFFFFFF0 makes the count wrap to 0 sixteen milliseconds later, because
// GetTickCount casts the sum to DWORD.
void SetTickCountNow(DWORD now) { gTickOffset = static_cast<std::int64_t>(now) - SteadyMilliseconds(); }

void GetLocalTime(SYSTEMTIME* time) { ReadClock(true, time); }
void GetSystemTime(SYSTEMTIME* time) { ReadClock(false, time); }

BOOL SetThreadPriority(HANDLE thread, int priority) {
    const DWORD id = ThreadIdOf(thread);
    // Levels -2..2 are accepted, plus idle (-15) and time critical (15).
    const bool valid = (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
                       priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
    if (id == 0 || !valid) {
        SetLastError(id == 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard lock(gPriorityMutex);
        gThreadPriorities[id] = priority;
    }
    // The priority is remembered even if renicing fails. Nice is -2 times the level: highest (2)
    // gives -4, and time critical (15) gives -30, clamped to -20.
    TryNice(static_cast<pid_t>(id), -priority * 2);
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    const DWORD id = ThreadIdOf(thread);
    if (id == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    std::lock_guard lock(gPriorityMutex);
    const auto it = gThreadPriorities.find(id);
    return it == gThreadPriorities.end() ? THREAD_PRIORITY_NORMAL : it->second;
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
    int nice = 0;
    // The class is checked before the handle, so an unknown class fails with
    // ERROR_INVALID_PARAMETER whatever the handle is.
    switch (priorityClass) {
        case IDLE_PRIORITY_CLASS: nice = 19; break;
        case BELOW_NORMAL_PRIORITY_CLASS: nice = 10; break;
        case NORMAL_PRIORITY_CLASS: nice = 0; break;
        case ABOVE_NORMAL_PRIORITY_CLASS: nice = -5; break;
        case HIGH_PRIORITY_CLASS: nice = -10; break;
        case REALTIME_PRIORITY_CLASS: nice = -20; break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    // Only this process is accepted: its pseudo handle, null, or a handle whose value equals the
    // process id.
    if (process != kCurrentProcess && process != nullptr &&
        reinterpret_cast<std::uintptr_t>(process) != GetCurrentProcessId()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(gPriorityMutex);
        gPriorityClass = priorityClass;
    }
    TryNice(getpid(), nice);
    return TRUE;
}

DWORD GetPriorityClass(HANDLE process) {
    if (process != kCurrentProcess && process != nullptr &&
        reinterpret_cast<std::uintptr_t>(process) != GetCurrentProcessId()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard lock(gPriorityMutex);
    return gPriorityClass;
}

std::string ShortDateFormat() {
    std::lock_guard lock(gLocaleMutex);
    return gShortDateFormat;
}

void SetShortDateFormat(const std::string& format) {
    std::lock_guard lock(gLocaleMutex);
    gShortDateFormat = format;
}

int GetLocaleInfo(LCID, LCTYPE type, LPSTR data, int size) {
    if (type != LOCALE_SSHORTDATE) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return CopyOut(ShortDateFormat(), data, size);
}

BOOL SetLocaleInfo(LCID, LCTYPE type, LPCSTR data) {
    // An unknown type is reported as bad flags even when data is also missing. An empty format is
    // refused.
    if (type != LOCALE_SSHORTDATE || data == nullptr || *data == '\0') {
        SetLastError(type != LOCALE_SSHORTDATE ? ERROR_INVALID_FLAGS : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SetShortDateFormat(data);
    return TRUE;
}

int GetDateFormat(LCID, DWORD, const SYSTEMTIME* time, LPCSTR format, LPSTR out, int size) {
    if (size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEMTIME now;
    if (time == nullptr) {
        GetLocalTime(&now);
        time = &now;
    }
    // Checked after the local time fills in a missing time. Only month and day are range-checked,
    // with days up to 31 allowed in every month.
    if (time->wMonth < 1 || time->wMonth > 12 || time->wDay < 1 || time->wDay > 31) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A null format uses the current short date format, read under its lock.
    return CopyOut(FormatDate(format != nullptr ? std::string(format) : ShortDateFormat(), *time), out, size);
}

}  // namespace win
