#include "engine/platform/StepYielder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "os/processes/Threads.h"
#include "os/windows/Messages.h"
#include "os/windows/Windows.h"

using namespace std::chrono_literals;

namespace {

// Each case on a thread of its own: the pace, the pump and the queue are the thread's.
template <class Body>
void OnNewThread(Body body) {
    std::thread(body).join();
}

// Steps of one pass with the thread's loop counted: how often the loop ran.
int LoopTurns(std::chrono::nanoseconds every, int steps, std::chrono::nanoseconds stepTakes = 0ns) {
    int turns = 0;
    OnNewThread([&] {
        win::SetThreadEventPump([&] { ++turns; });
        vantrell::tYieldEvery = every;
        vantrell::StepYielder yield;
        for (int i = 0; i < steps; ++i) {
            if (stepTakes > 0ns) std::this_thread::sleep_for(stepTakes);
            yield();
        }
        win::SetThreadEventPump({});
    });
    return turns;
}

bool Waiting() { return (win::GetQueueStatus(win::QS_POSTMESSAGE) & win::QS_POSTMESSAGE) != 0; }

}  // namespace

TEST(StepYielderTest, TheLoopRunsAtEveryStepWithoutAPaceAndOnlyOnceItsTimeHasComeWithOne) {
    struct Case {
        const char* what;
        std::chrono::nanoseconds every;
        int steps;
        std::chrono::nanoseconds stepTakes;
        int fewest, most;
    };
    const Case cases[] = {
        {"no pace: every step", 0ns, 20, 0ns, 20, 20},
        {"quick steps, a long pace: never", 1h, 1000, 0ns, 0, 0},
        // A step of 1 ms against a pace of 1 ms: due at every step, seen at every few.
        {"slow steps, a short pace: every few steps", 1ms, 70, 1ms, 1, 35},
    };
    for (const Case& c : cases) {
        const int turns = LoopTurns(c.every, c.steps, c.stepTakes);
        EXPECT_GE(turns, c.fewest) << c.what;
        EXPECT_LE(turns, c.most) << c.what;
    }
}

TEST(StepYielderTest, WhatTheThreadsQueueHoldsIsHandledAtEveryStep) {
    OnNewThread([] {
        vantrell::tYieldEvery = 1h;
        vantrell::StepYielder yield;
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(win::PostThreadMessage(win::GetCurrentThreadId(), win::WM_USER, 0, 0));
            ASSERT_TRUE(Waiting());
            yield();
            EXPECT_FALSE(Waiting()) << "step " << i;
        }
    });
}

TEST(StepYielderTest, APaceChangedDuringThePassCountsFromTheNextStep) {
    int turns = 0;
    OnNewThread([&] {
        win::SetThreadEventPump([&] { ++turns; });
        vantrell::tYieldEvery = 1h;
        vantrell::StepYielder yield;
        for (int i = 0; i < 10; ++i) yield();
        EXPECT_EQ(turns, 0);
        vantrell::tYieldEvery = 0ns;  // as a handler of a test may set it
        for (int i = 0; i < 10; ++i) yield();
        EXPECT_EQ(turns, 10);
        win::SetThreadEventPump({});
    });
}

namespace {
int gTimerCalls = 0;
void CountTimer(win::HWND, win::UINT, std::uintptr_t, win::DWORD) { ++gTimerCalls; }
}  // namespace

// The step reads the queue's state itself: whatever arrives, and whether the queue was there when
// the pass began or made during it, is handled at the next step.
TEST(StepYielderTest, WhatArrivesInTheQueueIsHandledAtTheNextStepWhenEverTheQueueWasMade) {
    struct Case {
        const char* what;
        bool queueBefore;
        bool timer;  // a timer come due, else a posted message
    };
    const Case cases[] = {
        {"posted, queue made before the pass", true, false},
        {"posted, queue made during the pass", false, false},
        {"timer due, queue made before the pass", true, true},
        {"timer due, queue made during the pass", false, true},
    };
    for (const Case& c : cases) {
        OnNewThread([&] {
            vantrell::tYieldEvery = 1h;
            if (c.queueBefore) win::GetQueueStatus(win::QS_POSTMESSAGE);
            vantrell::StepYielder yield;
            for (int i = 0; i < 3; ++i) yield();  // idle steps first
            for (int i = 0; i < 5; ++i) {
                if (c.timer) {
                    gTimerCalls = 0;
                    const win::UINT_PTR id = win::SetTimer(0, 0, 10, CountTimer);
                    ASSERT_NE(id, 0u);
                    std::this_thread::sleep_for(15ms);
                    yield();
                    EXPECT_GE(gTimerCalls, 1) << c.what << ", step " << i;
                    win::KillTimer(0, id);
                } else {
                    ASSERT_TRUE(win::PostThreadMessage(win::GetCurrentThreadId(), win::WM_USER, 0, 0));
                    yield();
                    EXPECT_FALSE(Waiting()) << c.what << ", step " << i;
                }
                for (int j = 0; j < 3; ++j) yield();
            }
        });
    }
}
