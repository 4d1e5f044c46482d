#pragma once
// A yield for loops whose own yields may be far apart (files the walk does not yield after, names
// gathered before a pass): it lets the thread's loop run once a few milliseconds have passed since
// it last did here, so a long stretch of quick steps never holds the window still.
#include <chrono>

#include "os/windows/Windows.h"

namespace vantrell {

// How long such a loop may go without yielding; a test sets none to see every place that yields.
inline thread_local std::chrono::nanoseconds tYieldEvery = std::chrono::milliseconds(8);

// True when it yielded.
inline bool PacedYield() {
    thread_local auto last = std::chrono::steady_clock::now();
    const auto now = std::chrono::steady_clock::now();
    if (now - last < tYieldEvery) return false;
    win::DoEvents();
    last = std::chrono::steady_clock::now();
    return true;
}

// A yield between two steps that each take a while (a part of a build, a report written to
// disk): the clock is read at every one, the thread's own queue dispatched when the loop does not run.
inline void PacedStepYield() {
    if (!PacedYield()) win::DispatchQueuedMessages();
}

// A yield between two quick steps of a pass that takes a million (a probe, a definition): what the
// thread's own queue holds is dispatched at every step, as before any yield (with nothing there it
// costs no lock); the toolkit's loop, which takes a whole turn even when idle, runs paced as above.
inline void StepYield() {
    // Reading the clock costs more than such a step (a million a scan): it is read at every few
    // steps only, or at every one when the loop may run at every step.
    constexpr unsigned kStepsPerClockRead = 8;
    thread_local unsigned steps = 0;
    if (tYieldEvery.count() > 0 && ++steps < kStepsPerClockRead) {
        win::DispatchQueuedMessages();
        return;
    }
    steps = 0;
    PacedStepYield();
}

}  // namespace vantrell
