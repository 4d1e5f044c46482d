// The actions' own thread: the caller's messages keep coming while a call works, calls run one
// after the other on the one thread, and what a call throws reaches the caller.
#include "program/scan/ActionThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "os/windows/Windows.h"
#include "tests/support/TestMachine.h"

namespace {

using namespace std::chrono_literals;

std::atomic<int> gTicks{0};
void CountTick(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { ++gTicks; }

TEST(ActionThread, TheCallersMessagesAreDispatchedWhileACallWorks) {
    vantrell::test::TestMachine m;
    gTicks = 0;
    const win::UINT_PTR timer = win::SetTimer(0, 0, 10, CountTick);
    ASSERT_NE(timer, 0u);
    vantrell::scan::ActionThread thread;
    std::thread::id worker;
    // The call ends only once the caller's timer has ticked: on the caller's thread it never would.
    thread.Run([&] {
        worker = std::this_thread::get_id();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (gTicks.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    });
    win::KillTimer(0, timer);
    EXPECT_GE(gTicks.load(), 3);
    EXPECT_NE(worker, std::this_thread::get_id());

    std::vector<int> order;
    std::thread::id second;
    for (int i = 0; i < 3; ++i) thread.Run([&, i] { order.push_back(i); second = std::this_thread::get_id(); });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(second, worker);
    EXPECT_THROW(thread.Run([] { throw std::runtime_error("failed on the thread"); }), std::runtime_error);
    EXPECT_EQ(thread.Get<int>([] { return 7; }), 7);
}

}  // namespace
