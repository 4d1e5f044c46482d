// The UI thread's heartbeat: a thread that stands still shows as one long gap, the loop running
// freely as gaps near the beat.
#include "program/platform/UiHeartbeat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "components/qtui/UiLoop.h"
#include "tests/support/QtTestApp.h"

namespace vantrell::platform {
namespace {

using namespace std::chrono_literals;

TEST(UiHeartbeat, AStallShowsAsTheLongestGapAndNotAsTheMedian) {
    test::QtTestApp();
    UiHeartbeat heartbeat;
    EXPECT_FALSE(heartbeat.Started());
    heartbeat.Start();
    ui::WaitMs(300);
    std::this_thread::sleep_for(400ms);
    ui::WaitMs(300);
    heartbeat.Stop();
    const UiHeartbeat::Figures figures = heartbeat.Read();
    EXPECT_GE(figures.longest, 400);
    EXPECT_GT(figures.gaps, 5u);
    EXPECT_LT(figures.median, 400);
    EXPECT_GE(figures.median, UiHeartbeat::kBeatMs * 0.5);
    // Stopped: no more beats, the figures stay.
    ui::WaitMs(100);
    EXPECT_EQ(heartbeat.Read().gaps, figures.gaps);

    // A new start forgets the stall; a stall still going on when read is counted.
    heartbeat.Start();
    ui::WaitMs(100);
    std::this_thread::sleep_for(300ms);
    EXPECT_GE(heartbeat.Read().longest, 300);
    heartbeat.Stop();
}

TEST(UiHeartbeat, FiguresAsOneLine) {
    UiHeartbeat::Figures figures;
    figures.gaps = 12;
    figures.median = 10.04;
    figures.p99 = 11.5;
    figures.longest = 250.26;
    EXPECT_EQ(UiHeartbeat::Format(figures), "gaps 12 median 10.0 p99 11.5 longest 250.3");
}

}  // namespace
}  // namespace vantrell::platform
