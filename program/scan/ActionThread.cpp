/*
 * Runs one handed-over call at a time on a worker thread that keeps COM initialised for its whole
 * life. Run puts a pointer to the caller's function in call_ under mutex_, wakes Loop, and
 * dispatches messages until Loop sets done_. An exception caught on the worker comes back through
 * error_ and is rethrown on the caller's thread.
 */
#include "program/scan/ActionThread.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "os/com/ComApartment.h"
#include "program/modules/modMain.h"

namespace vantrell::scan {

namespace {

// Between looks at the call, the window's loop sleeps until input comes or this time is up.
constexpr win::LONG kLookMs = 2;

}  // namespace

ActionThread::ActionThread() : thread_([this] { Loop(); }) {
    const char* onWindowThread = std::getenv("VANTRELL_ACTIONS_ON_WINDOW_THREAD");
    // Only the exact value 1 turns inline running on.
    inline_ = onWindowThread != nullptr && std::string(onWindowThread) == "1";
}

ActionThread::~ActionThread() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ActionThread::Loop() {
    win::CoInitialize(nullptr);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || call_ != nullptr; });
        // Waking with no call means stop_ was set, and a call under way has already been finished.
        if (call_ == nullptr) break;
        const std::function<void()>* call = call_;
        // The lock is released while the call runs, so the caller's done() polls do not wait on
        // it.
        lock.unlock();
        std::exception_ptr error;
        try {
            (*call)();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        call_ = nullptr;
        error_ = error;
        done_ = true;
        wake_.notify_all();
    }
    lock.unlock();
    win::CoUninitialize();
}

void ActionThread::Run(const std::function<void()>& call) {
    if (inline_) {
        call();
        return;
    }
    // A message dispatched in the wait below could call Run again and overwrite call_ before the
    // first call is done.
    if (running_) throw std::logic_error("a call is already under way");
    running_ = true;
    {
        std::lock_guard lock(mutex_);
        call_ = &call;
        done_ = false;
        error_ = nullptr;
    }
    wake_.notify_all();
    const auto done = [&] {
        std::lock_guard lock(mutex_);
        return done_;
    };
    try {
        while (!done()) modMain::WaitMs(kLookMs);
    } catch (...) {
        // `call` lives on this stack: it is waited for before the error goes on.
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return done_; });
        running_ = false;
        throw;
    }
    running_ = false;
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        error = error_;
        error_ = nullptr;
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace vantrell::scan
