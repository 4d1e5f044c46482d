#pragma once
// A thread's message queue: posted and sent messages, timers, and the descriptor that tells a
// toolkit's event loop when to pump. Shared by the window functions of os/; not for product code.
#include <atomic>
#include <chrono>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "os/processes/KernelObject.h"
#include "os/windows/Windows.h"

namespace win {

using Clock = std::chrono::steady_clock;

struct SentMessage : KernelObject {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // The text of a WM_SETTEXT whose sender may give up before it is handled.
    std::string ownText;
    // Guarded by the wait lock.
    LRESULT result = 0;
    bool done = false;
    bool failed = false;
    bool IsSignaled() override { return done; }
};

struct Timer {
    HWND hwnd = 0;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    Clock::time_point due;
};

// Everything but the file descriptors is guarded by the wait lock.
class MessageQueue : public KernelObject {
public:
    explicit MessageQueue(DWORD thread);
    ~MessageQueue() override;

    bool HasWork() const { return !posted.empty() || !sent.empty() || quit; }
    bool TimerDue(Clock::time_point now) const;
    bool IsSignaled() override { return HasWork() || TimerDue(Clock::now()); }
    bool NeedsPolling() const override { return !timers.empty(); }

    // Brings the descriptors in line with the queue; called with the wait lock held after changes.
    void SyncFds();

    int PollFd() const { return pollFd_; }

    // Read without the wait lock by the owning thread: nothing posted, sent or quitting and no
    // timer due, as of the last change.
    bool LooksIdle() const { return look.LooksIdle(); }
    QueueLook look;

    const DWORD threadId;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    bool closed = false;

private:
    int eventFd_ = -1;
    int timerFd_ = -1;
    bool timerArmed_ = true;
    int pollFd_ = -1;
    bool fdSignaled_ = false;
};

// Signalled while a queue holds a message sent to it, so a sender can serve its own while it waits.
struct IncomingSent : KernelObject {
    explicit IncomingSent(std::shared_ptr<MessageQueue> q) : queue(std::move(q)) {}
    bool IsSignaled() override { return !queue->sent.empty(); }
    std::shared_ptr<MessageQueue> queue;
};

std::shared_ptr<MessageQueue> FindQueue(DWORD threadId);
// The calling thread's queue, made on first use.
std::shared_ptr<MessageQueue> CurrentQueue();
// Handles every message sent to the calling thread's queue; true when any was handled.
bool ServeSentMessages(const std::shared_ptr<MessageQueue>& queue);

}  // namespace win
