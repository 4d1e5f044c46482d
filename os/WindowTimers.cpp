/*
 * Starts, resets and stops timers kept on a thread's message queue: a window timer goes on the
 * queue of the window's thread, and a thread timer (hwnd 0) goes on the caller's. Timers are
 * records with a due time, not queued messages. PeekOn turns a due one into WM_TIMER, and each
 * change calls SyncFds to re-arm the queue's timer descriptor.
 */
#include <algorithm>

#include "os/MessageQueue.h"
#include "os/WinError.h"
#include "os/WindowTable.h"

namespace win {

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::shared_ptr<MessageQueue> queue;
    if (hwnd != 0) {
        auto window = FindWindowRecord(hwnd);
        queue = window ? FindQueue(window->threadId) : nullptr;
        if (!queue) {
            SetLastInvalidWindow();
            return 0;
        }
    } else {
        queue = CurrentQueue();
    }
    // Intervals under 10 ms are raised to 10, so an elapse of 0 fires every 10 ms.
    elapse = std::max<UINT>(elapse, 10);
    UINT_PTR result = id;
    ChangeState([&] {
        if (hwnd == 0) {
            // Thread timers get an identifier of their own.
            static UINT_PTR next = 0x7000;
            // A thread timer keeps a given id only when such a timer already exists, which resets
            // it. Otherwise it gets the next number from a counter shared by all threads, starting
            // at 0x7001.
            result = id != 0 && std::any_of(queue->timers.begin(), queue->timers.end(),
                                            [&](const Timer& t) { return t.hwnd == 0 && t.id == id; })
                         ? id
                         : ++next;
        }
        const auto due = Clock::now() + std::chrono::milliseconds(elapse);
        for (Timer& t : queue->timers) {
            if (t.hwnd == hwnd && t.id == result) {
                t.interval = elapse;
                t.proc = proc;
                t.due = due;
                queue->SyncFds();
                return;
            }
        }
        queue->timers.push_back(Timer{hwnd, result, elapse, proc, due});
        queue->SyncFds();
    });
    // A window timer set with id 0 returns 1, so success is not read as the failure value 0.
    return hwnd == 0 ? result : (result == 0 ? 1 : result);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::shared_ptr<MessageQueue> queue;
    if (hwnd != 0) {
        auto window = FindWindowRecord(hwnd);
        queue = window ? FindQueue(window->threadId) : nullptr;
    } else {
        queue = CurrentQueue();
    }
    if (!queue) {
        SetLastInvalidWindow();
        return FALSE;
    }
    bool found = false;
    ChangeState([&] {
        const auto before = queue->timers.size();
        // Matches on both window and id, so a thread timer (hwnd 0) is found only on the calling
        // thread's queue.
        std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        found = queue->timers.size() != before;
        // A WM_TIMER of a killed timer is never delivered: timers are not queued as messages.
        queue->SyncFds();
    });
    return found ? TRUE : FALSE;
}

}  // namespace win
