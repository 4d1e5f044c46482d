#pragma once
// The yield between two quick steps of a pass that takes a million (a probe, a definition).
#include <chrono>

#include "engine/platform/PacedYield.h"
#include "os/windows/Windows.h"

namespace vantrell {

// What the thread's own queue holds is dispatched at every step, as before any yield (with nothing
// there it costs no lock); the toolkit's loop, which takes a whole turn even when idle, runs paced
// (PacedYield).
// One per pass, made on the pass's thread: the engine is loaded at run time, where each look-up of
// a thread's own variable is a call, and the pass's steps count here instead.
class StepYielder {
public:
    StepYielder() : every_(tYieldEvery), queue_(win::ThreadQueueLook()) {}
    StepYielder(const StepYielder&) = delete;
    StepYielder& operator=(const StepYielder&) = delete;

    void operator()() {
        if (!Quick()) Due();
    }
    // The step when it has nothing to do, counted: no clock read due and nothing in the queue. It
    // throws nothing, so a caller trapping errors traps only Due, which runs when this is false.
    bool Quick() {
        if (every_.count() > 0 && steps_ + 1 < kStepsPerClockRead && queue_ != nullptr && queue_->LooksIdle())
            [[likely]] {
            ++steps_;
            return true;
        }
        return false;
    }
    // The step's work once Quick said there is some.
    void Due() {
        // Reading the clock costs more than such a step: it is read at every few steps only (a few
        // microseconds apart, against a pace of milliseconds), or at every one when the loop may
        // run at every step.
        if (every_.count() > 0 && ++steps_ < kStepsPerClockRead) {
            win::DispatchQueuedMessages();
            queue_ = win::ThreadQueueLook();  // made by the dispatch when there was none
            return;
        }
        steps_ = 0;
        PacedStepYield();
    }

private:
    static constexpr unsigned kStepsPerClockRead = 32;
    const std::chrono::nanoseconds& every_;  // the thread's pace, which a test may change meanwhile
    const win::QueueLook* queue_;  // the thread's queue, null until it has one
    unsigned steps_ = 0;
};

}  // namespace vantrell
