/*
 * Exercises the thread, synchronisation, clock and locale calls inside the test process itself:
 * thread handles and exit codes, events, multi-object waits, stop requests, critical sections,
 * interlocked counters, tick-count wrap, priorities and date formatting. Each worker function gets
 * a pointer to state the test owns, such as a Gate, a Shared, a counter or an event handle. The
 * test releases workers by setting events, and every wait is bounded by kLongWait. Tests that
 * change process-wide settings, such as the tick count and the short date format, put them back
 * before they end.
 */
#include "os/processes/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "os/types/WinError.h"

namespace {

using namespace win;

constexpr DWORD kLongWait = 30000;  // generous: only reached when something is broken

// go is a manual-reset event that starts unset, and code is what the worker returns. The
// destructor closes go, so a Gate must outlive every thread that waits on it.
struct Gate {
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD code = 0;
    ~Gate() { CloseHandle(go); }
};

// Blocks until go is set, or kLongWait passes, then returns code, which becomes the thread's exit
// code.
DWORD WaitThenReturn(LPVOID p) {
    auto* gate = static_cast<Gate*>(p);
    WaitForSingleObject(gate->go, kLongWait);
    return gate->code;
}

TEST(CreateThread, ExitCodeIsStillActiveUntilTheThreadEndsThenItsResult) {
    Gate gate;
    gate.code = 42;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitThenReturn, &gate, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(thread), id);

    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A zero timeout only polls: the thread is still blocked on the gate, so its handle is not yet
    // signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

    SetEvent(gate.go);
    ASSERT_EQ(WaitForSingleObject(thread, kLongWait), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // A thread's handle stays signalled: every later wait succeeds at once.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
    // After CloseHandle the handle value no longer names the thread, so the query fails.
    EXPECT_FALSE(GetExitCodeThread(thread, &code));
}

TEST(CreateThread, DuplicatedHandleOutlivesTheOriginal) {
    Gate gate;
    gate.code = 7;
    HANDLE thread = CreateThread(nullptr, 0, WaitThenReturn, &gate, 0, nullptr);
    HANDLE copy = nullptr;
    // The copy is a separate handle to the same thread. Closing the original below leaves the copy
    // usable for the wait and the exit code.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    ASSERT_NE(copy, thread);
    CloseHandle(thread);
    SetEvent(gate.go);
    ASSERT_EQ(WaitForSingleObject(copy, kLongWait), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(copy, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(copy);

    HANDLE none = nullptr;
    // The original was closed above, so it can no longer be duplicated.
    EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &none, 0, FALSE, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

DWORD WaitForStop(LPVOID p) {
    auto* event = static_cast<HANDLE*>(p);
    // Waits on an event nobody sets: only the stop request ends it.
    const DWORD result = WaitWithStop(1, event, kLongWait);
    // The two possible exit codes tell the test which way the wait ended: 1 for a stop request, 2
    // for anything else.
    return result == WAIT_STOP_REQUESTED ? 1 : 2;
}

TEST(CreateThread, StopRequestEndsWaitsMadeThroughTheHelper) {
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, WaitForStop, &never, 0, nullptr);
    // Each thread made by CreateThread gets its own stop event. RequestThreadStop sets it, which
    // ends WaitWithStop with WAIT_STOP_REQUESTED.
    ASSERT_NE(GetThreadStopEvent(thread), nullptr);
    EXPECT_EQ(CurrentThreadStopEvent(), nullptr);  // this thread was not made by CreateThread
    EXPECT_TRUE(RequestThreadStop(thread));
    ASSERT_EQ(WaitForSingleObject(thread, kLongWait), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 1u);
    CloseHandle(thread);
    CloseHandle(never);
}

TEST(Events, AutoResetReleasesOneWaitManualResetStaysSet) {
    struct Case {
        BOOL manual;
        DWORD secondWait;
    } cases[] = {{FALSE, WAIT_TIMEOUT}, {TRUE, WAIT_OBJECT_0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manual ? "manual" : "auto");
        HANDLE event = CreateEvent(nullptr, c.manual, FALSE, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        SetEvent(event);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
        // ResetEvent clears either kind.
        ResetEvent(event);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        CloseHandle(event);
    }
}

TEST(WaitForMultipleObjects, AnyAllAndTimeouts) {
    // a is a manual-reset event and b is an auto-reset event, so only a survives a successful
    // wait.
    HANDLE a = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = {a, b};

    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);
    SetEvent(b);
    // In a wait for any object, the index of the signalled handle is added to WAIT_OBJECT_0. Here
    // it is 1, for b.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    // The auto-reset event was consumed by the wait above.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);

    SetEvent(a);
    // A wait for all objects succeeds only once every handle is set; with only a set, it times
    // out.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);  // all-wait consumed it too
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);

    // A single invalid handle makes the whole wait fail, even though a is set.
    HANDLE bad[] = {a, reinterpret_cast<HANDLE>(0x7FFF0000)};
    EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
    CloseHandle(a);
    CloseHandle(b);
}

DWORD SetLater(LPVOID p) {
    // The 50 ms delay lets the main thread's wait start blocking before the event is set.
    Sleep(50);
    SetEvent(*static_cast<HANDLE*>(p));
    return 0;
}

TEST(WaitForMultipleObjects, WakesWhenAnotherThreadSets) {
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, SetLater, &event, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, kLongWait), WAIT_OBJECT_0);
    WaitForSingleObject(thread, kLongWait);
    CloseHandle(thread);
    CloseHandle(event);
}

struct Shared {
    CRITICAL_SECTION section;
    // entered is atomic because the worker writes it while the test reads it without holding the
    // section.
    std::atomic<bool> entered{false};
};

DWORD EnterAndLeave(LPVOID p) {
    auto* shared = static_cast<Shared*>(p);
    EnterCriticalSection(&shared->section);
    shared->entered = true;
    LeaveCriticalSection(&shared->section);
    return 0;
}

// The section is entered three times (two Enter calls and one TryEnter), so it takes three Leave
// calls before another thread can get in.
TEST(CriticalSection, IsRecursiveAndHeldUntilTheLastLeave) {
    Shared shared;
    InitializeCriticalSection(&shared.section);
    EnterCriticalSection(&shared.section);
    EnterCriticalSection(&shared.section);  // the owner may enter again
    EXPECT_TRUE(TryEnterCriticalSection(&shared.section));
    HANDLE thread = CreateThread(nullptr, 0, EnterAndLeave, &shared, 0, nullptr);
    LeaveCriticalSection(&shared.section);
    LeaveCriticalSection(&shared.section);
    // After only two leaves the section is still held, so the worker stays blocked for the whole
    // 50 ms and has not set the flag.
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(shared.entered);
    LeaveCriticalSection(&shared.section);
    EXPECT_EQ(WaitForSingleObject(thread, kLongWait), WAIT_OBJECT_0);
    EXPECT_TRUE(shared.entered);
    CloseHandle(thread);
    DeleteCriticalSection(&shared.section);
}

DWORD CountUp(LPVOID p) {
    // Four threads each add 10000, so any lost update would show as a total below 40000.
    for (int i = 0; i < 10000; ++i) InterlockedIncrement(static_cast<LONG*>(p));
    return 0;
}

TEST(Interlocked, OperationsFromManyThreadsLoseNothing) {
    LONG counter = 0;
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; ++i) threads.push_back(CreateThread(nullptr, 0, CountUp, &counter, 0, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(4, threads.data(), TRUE, kLongWait), WAIT_OBJECT_0);
    for (HANDLE t : threads) CloseHandle(t);
    EXPECT_EQ(counter, 40000);

    // Worked through: 40000 drops to 39999; Exchange returns 39999 and stores 5; ExchangeAdd
    // returns 5 and leaves 8; the compare with 7 fails and returns 8; the compare with 8 succeeds
    // and stores 100.
    EXPECT_EQ(InterlockedDecrement(&counter), 39999);
    EXPECT_EQ(InterlockedExchange(&counter, 5), 39999);
    EXPECT_EQ(InterlockedExchangeAdd(&counter, 3), 5);
    EXPECT_EQ(InterlockedCompareExchange(&counter, 100, 7), 8);  // no match: unchanged
    EXPECT_EQ(InterlockedCompareExchange(&counter, 100, 8), 8);
    EXPECT_EQ(counter, 100);
}

TEST(GetTickCount, WrapsAroundAndDifferencesStayRight) {
    // The clock is set 21 ms before the wrap. Sixty ms later it reads about 39. The unsigned
    // difference, 39 plus 21, is still at least 60.
    SetTickCountNow(0xFFFFFFFFu - 20);
    const DWORD before = GetTickCount();
    Sleep(60);
    const DWORD after = GetTickCount();
    // The clock is put back to a value far from the wrap before the checks, so a failing assertion
    // cannot leave it there.
    SetTickCountNow(1000000);
    EXPECT_LT(after, before);  // crossed the wrap
    EXPECT_GE(static_cast<DWORD>(after - before), 60u);
}

DWORD ReportThreadId(LPVOID p) {
    *static_cast<DWORD*>(p) = GetCurrentThreadId();
    // Returns 0 only if the id read a second time equals the one just written.
    return GetCurrentThreadId() == *static_cast<DWORD*>(p) ? 0 : 1;
}

TEST(GetCurrentThreadId, StablePerThreadAndDistinctAcrossThreads) {
    DWORD seen = 0, id = 0;
    HANDLE thread = CreateThread(nullptr, 0, ReportThreadId, &seen, 0, &id);
    WaitForSingleObject(thread, kLongWait);
    DWORD code = 9;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(seen, id);
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
    EXPECT_NE(GetCurrentThreadId(), id);
    EXPECT_NE(GetCurrentProcessId(), 0u);
}

TEST(Priority, RememberedEvenWhereNiceIsNotPermitted) {
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), HIGH_PRIORITY_CLASS);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL));
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);

    // 7 is not a value this priority call accepts, and 0x12345 is not a class. A bogus handle
    // makes GetThreadPriority return THREAD_PRIORITY_ERROR_RETURN rather than a priority.
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 7));
    EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x12345));
    EXPECT_EQ(GetThreadPriority(reinterpret_cast<HANDLE>(0x7FFF0000)), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(Clock, LocalAndSystemTimeAreSane) {
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    GetSystemTime(&utc);
    // The check covers only ranges that any real clock reading must satisfy, for both local time
    // and UTC.
    for (const SYSTEMTIME& t : {local, utc}) {
        EXPECT_GE(t.wYear, 2020);
        EXPECT_GE(t.wMonth, 1);
        EXPECT_LE(t.wMonth, 12);
        EXPECT_LE(t.wDayOfWeek, 6);
        EXPECT_LT(t.wMilliseconds, 1000);
    }
}

std::string LocaleShortDate() {
    // A call with a null buffer and size 0 returns the size needed, NUL included. The string is
    // sized to that, filled, and then trimmed of the NUL; a size of 0 gives an empty string.
    const int size = GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, nullptr, 0);
    std::string text(static_cast<std::size_t>(size), '\0');
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, text.data(), size), size);
    text.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
    return text;
}

TEST(Locale, ShortDateFormatDefaultsAndCanBeForced) {
    const std::string before = ShortDateFormat();
    SetShortDateFormat("M/d/yyyy");
    EXPECT_EQ(LocaleShortDate(), "M/d/yyyy");
    char small[4];
    // "M/d/yyyy" needs nine bytes with its NUL, so a four-byte buffer is refused with 0 and
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, small, sizeof small), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // An unknown info type gives 0.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, 0x9999, nullptr, 0), 0);

    EXPECT_TRUE(SetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "dd/MM/yyyy"));
    EXPECT_EQ(LocaleShortDate(), "dd/MM/yyyy");
    // An empty format is refused.
    EXPECT_FALSE(SetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, ""));
    SetShortDateFormat(before);
}

TEST(GetDateFormat, Pictures) {
    SYSTEMTIME t;
    t.wYear = 2005;
    t.wMonth = 3;
    t.wDay = 7;
    t.wDayOfWeek = 1;
    struct Case {
        const char* picture;
        const char* expected;
    } cases[] = {
        {"M/d/yyyy", "3/7/2005"},
        {"dd/MM/yyyy", "07/03/2005"},
        {"yy-MM-dd", "05-03-07"},
        {"dddd, MMMM dd", "Monday, March 07"},
        {"ddd MMM", "Mon Mar"},
        {"'day' d", "day 7"},
        {"d''M", "7'3"},
    };
    for (const auto& c : cases) {
        char out[64];
        const int n = GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, c.picture, out, sizeof out);
        EXPECT_EQ(n, static_cast<int>(std::string(c.expected).size()) + 1) << c.picture;
        EXPECT_STREQ(out, c.expected) << c.picture;
    }

    const std::string before = ShortDateFormat();
    SetShortDateFormat("dd/MM/yyyy");
    char out[32];
    // A null picture falls back to the locale's short date format set just above.
    GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, nullptr, out, sizeof out);
    EXPECT_STREQ(out, "07/03/2005");
    SetShortDateFormat(before);

    // Month 13 is not valid, so formatting fails and returns 0.
    t.wMonth = 13;
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, "M", out, sizeof out), 0);
}

}  // namespace
