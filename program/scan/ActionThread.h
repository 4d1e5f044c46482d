#pragma once
// The thread the application of actions hands its engine calls to. Removing and backing up can
// take long (a process snapshot, an archive written and read back, a process given time to end,
// a file shredded): on this thread the window's loop keeps running meanwhile. The calling (UI)
// thread hands over one call at a time and dispatches its messages until that call is done, so
// every caption, message and outcome comes in the order the calls were made.
//
// The engine objects the calls make are made, used and released on this thread only.
// VANTRELL_ACTIONS_ON_WINDOW_THREAD=1 runs every call on the caller's thread instead, as it was
// done before: the baseline of bench/program/apply-actions.sh.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vantrell::scan {

class ActionThread {
public:
    ActionThread();
    // Ends the thread once its last call is done.
    ~ActionThread();
    ActionThread(const ActionThread&) = delete;
    ActionThread& operator=(const ActionThread&) = delete;

    // Runs `call` on the thread and returns when it is done, dispatching the caller's messages
    // meanwhile; what `call` throws is thrown here. A message handled meanwhile cannot hand over
    // a call of its own (std::logic_error).
    void Run(const std::function<void()>& call);

    template <class T, class F>
    T Get(F&& f) {
        T result{};
        Run([&] { result = f(); });
        return result;
    }

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void()>* call_ = nullptr;
    std::exception_ptr error_;
    bool done_ = false;
    bool stop_ = false;
    bool running_ = false;  // the caller's side only
    bool inline_ = false;
    std::thread thread_;
};

}  // namespace vantrell::scan
