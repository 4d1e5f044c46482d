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

}  // namespace vantrell
