/*
 * Tests the modMain helpers: the install path, day-first date reading and writing whatever the
 * user's short date format, waits that keep messages flowing, and priority changes. The wait tests
 * measure both wall time with steady_clock and the CPU time of the thread, so a wait that loops
 * busily fails even when it ends on time. Timer callbacks count into a global atomic that each
 * test resets before starting its timer.
 */
#include "program/modules/modMain.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "os/windows/Messages.h"
#include "os/processes/Threads.h"
#include "os/windows/Windows.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::TestMachine;
using Clock = std::chrono::steady_clock;

constexpr const char* kProgramFolder = "C:\\Program Files\\Vantrell";

TEST(AppPath, IsTheInstallFolderForAProgramOutsideTheMachine) {
    TestMachine m;
    EXPECT_EQ(modMain::AppPath(), kProgramFolder);
}

// The format is only read and handed back. The last line sets "M/d/yyyy" again so later tests
// start from a month-first format.
TEST(ForceShortDateFormat, ReportsTheFormatAndNeverChangesIt) {
    for (const char* format : {"M/d/yyyy", "dd/MM/yyyy", "yyyy-MM-dd"}) {
        win::SetShortDateFormat(format);
        EXPECT_EQ(modMain::ForceShortDateFormat(win::LOCALE_SYSTEM_DEFAULT), format);
        EXPECT_EQ(win::ShortDateFormat(), format) << "the user's format stays";
    }
    win::SetShortDateFormat("M/d/yyyy");
}

// The user format is month-first, so a parse that followed it would swap day and month, yet
// "01/02/2006" must give 1 February. "06" gives 2006 and "45" gives 1945. 29 February is valid in
// 2004 and 2000 but not in 2006 or 1900. Blanks around the text are allowed, and '-' and '.'
// separate like '/'. Trailing text, a missing part, letters, year-first order and a three-digit
// year are refused.
TEST(DayFirstDates, AreReadDayFirstWhateverTheUsersFormat) {
    win::SetShortDateFormat("M/d/yyyy");
    const struct {
        const char* text;
        bool valid;
        int year, month, day;
    } cases[] = {
        {"01/02/2006", true, 2006, 2, 1},   {"05/03/2006", true, 2006, 3, 5},   {" 5-3-2006 ", true, 2006, 3, 5},
        {"31.12.1999", true, 1999, 12, 31}, {"29/02/2004", true, 2004, 2, 29},  {"01/02/06", true, 2006, 2, 1},
        {"01/02/45", true, 1945, 2, 1},     {"29/02/2006", false, 0, 0, 0},     {"31/04/2006", false, 0, 0, 0},
        {"13/13/2006", false, 0, 0, 0},     {"00/01/2006", false, 0, 0, 0},     {"2006/02/01", false, 0, 0, 0},
        {"1/2/206", false, 0, 0, 0},        {"01/02", false, 0, 0, 0},          {"", false, 0, 0, 0},
        {"01/02/2006 x", false, 0, 0, 0},   {"a1/02/2006", false, 0, 0, 0},     {"01//2006", false, 0, 0, 0},
        {"29/02/1900", false, 0, 0, 0},     {"29/02/2000", true, 2000, 2, 29},
    };
    for (const auto& c : cases) {
        win::SYSTEMTIME date;
        // The hour is set beforehand so the check below can show the parse writes only the date
        // fields.
        date.wHour = 7;
        EXPECT_EQ(modMain::ParseDayFirstDate(c.text, date), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(date.wYear, c.year) << c.text;
        EXPECT_EQ(date.wMonth, c.month) << c.text;
        EXPECT_EQ(date.wDay, c.day) << c.text;
        EXPECT_EQ(date.wHour, 7) << "only the date is set";
    }
    win::SYSTEMTIME date;
    date.wYear = 2006;
    date.wMonth = 3;
    date.wDay = 5;
    EXPECT_EQ(modMain::FormatDayFirstDate(date), "05/03/2006");
    EXPECT_EQ(win::ShortDateFormat(), "M/d/yyyy");
}

std::atomic<int> gTicks{0};
void CountTick(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { ++gTicks; }

// CPU time used by this thread alone, in milliseconds, from the POSIX per-thread clock.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A 50 ms timer over a 500 ms wait can fire about ten times. At least two ticks prove timers are
// dispatched inside the wait, and under 250 ms of CPU shows the thread sleeps between messages.
TEST(WaitMs, WaitsLongerThanAskedDispatchingMessagesWithoutSpinning) {
    TestMachine m;
    gTicks = 0;
    const win::UINT_PTR timer = win::SetTimer(0, 0, 50, CountTick);
    ASSERT_NE(timer, 0u);
    const double cpuBefore = ThreadCpuMs();
    const auto start = Clock::now();
    modMain::WaitMs(500);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    const double cpu = ThreadCpuMs() - cpuBefore;
    win::KillTimer(0, timer);
    EXPECT_GE(waited, 500);
    EXPECT_GE(gTicks.load(), 2) << "timers ran inside the wait";
    EXPECT_LT(cpu, 250.0) << "the wait sleeps between messages";
}

// The tick counter starts 100 ms before it wraps, so a 300 ms wait ends about 200 ms after the
// wrap. The 5000 ms upper bound catches a wait that does not notice its end across the wrap, and
// the last check confirms the wrap really happened.
TEST(WaitMs, EndsOnTimeAcrossTheTickCountersWrap) {
    TestMachine m;
    win::SetTickCountNow(0xFFFFFFFFu - 100);
    const auto start = Clock::now();
    modMain::WaitMs(300);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(waited, 300);
    EXPECT_LT(waited, 5000);
    EXPECT_LT(win::GetTickCount(), 0x80000000u) << "the counter wrapped during the wait";
}

// A WM_QUIT already queued must not make the wait return from each peek at once and spin. The wait
// still lasts 300 ms on little CPU, and the quit stays in the queue.
TEST(WaitMs, DoesNotSpinWhileAQuitWaits) {
    TestMachine m;
    win::PostQuitMessage(3);
    const double cpuBefore = ThreadCpuMs();
    const auto start = Clock::now();
    modMain::WaitMs(300);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 300);
    EXPECT_LT(ThreadCpuMs() - cpuBefore, 200.0);
    win::MSG msg;
    ASSERT_TRUE(win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) << "the quit is left for the thread's loop";
    EXPECT_EQ(msg.message, win::WM_QUIT);
}

// Sleeping 50 ms lets the 10 ms timer fall due before a user message is posted. One PumpMessages
// call must run the timer and take the message, leaving the queue empty.
TEST(PumpMessages, DispatchesWhatWaitsAndReturns) {
    TestMachine m;
    gTicks = 0;
    const win::UINT_PTR timer = win::SetTimer(0, 0, 10, CountTick);
    win::Sleep(50);
    ASSERT_TRUE(win::PostThreadMessage(win::GetCurrentThreadId(), win::WM_USER + 1, 0, 0));
    modMain::PumpMessages();
    win::KillTimer(0, timer);
    EXPECT_GE(gTicks.load(), 1);
    win::MSG msg;
    EXPECT_FALSE(win::PeekMessage(&msg, 0, 0, 0, win::PM_NOREMOVE)) << "the posted message was taken";
}

// With a pump set, WaitMs leaves both dispatching and sleeping to it: it dispatches at least
// twice, and each sleep asks for between 1 and 41 ms of the 40 ms wait. Passing {} afterwards
// gives the thread its own pump back.
TEST(MessagePump, TheToolkitsLoopCanTakeOverTheWait) {
    TestMachine m;
    int dispatched = 0;
    std::vector<win::DWORD> waits;
    win::SetThreadEventPump([&] { ++dispatched; }, [&](win::DWORD ms) {
        waits.push_back(ms);
        win::Sleep(ms);
    });
    modMain::WaitMs(40);
    win::SetThreadEventPump({});
    EXPECT_GE(dispatched, 2);
    ASSERT_FALSE(waits.empty());
    for (const win::DWORD ms : waits) {
        EXPECT_GE(ms, 1u) << "each wait is for what is left of the time";
        EXPECT_LE(ms, 41u);
    }
}

// RaisePriority sets the highest thread priority and the high process class, RestorePriority sets
// both back to normal, and neither call reports anything.
TEST(Priority, RaiseAndRestoreSetTheThreadAndTheProcess) {
    TestMachine m;
    std::vector<std::string> reported;
    vantrell::SetErrorReporter([&](const win::RuntimeError&, const std::string& method, const std::string& extra) {
        reported.push_back(method + ":" + extra);
    });
    modMain::RaisePriority();
    EXPECT_EQ(win::GetThreadPriority(win::GetCurrentThread()), win::THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(win::GetPriorityClass(win::GetCurrentProcess()), win::HIGH_PRIORITY_CLASS);
    modMain::RestorePriority();
    EXPECT_EQ(win::GetThreadPriority(win::GetCurrentThread()), win::THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(win::GetPriorityClass(win::GetCurrentProcess()), win::NORMAL_PRIORITY_CLASS);
    EXPECT_TRUE(reported.empty());

    // A refused step is reported and the next one still runs.
    modMain::SetProgramPriority(reinterpret_cast<win::HANDLE>(0x7FFF0000), win::THREAD_PRIORITY_HIGHEST,
                                win::GetCurrentProcess(), win::HIGH_PRIORITY_CLASS, "RaisePriority");
    // The handle passed as the thread is refused, so that step reports under the given method name
    // with "SetThreadPriority" as extra text, and the process class is still raised.
    EXPECT_EQ(win::GetPriorityClass(win::GetCurrentProcess()), win::HIGH_PRIORITY_CLASS);
    EXPECT_EQ(reported, std::vector<std::string>{"RaisePriority:SetThreadPriority"});
    // The process goes back to normal priority before the reporter is removed.
    modMain::RestorePriority();
    vantrell::SetErrorReporter(nullptr);
}

}  // namespace
