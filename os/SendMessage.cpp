// Sending a message: at once on the window's own thread, through the receiver's queue from another
// thread, over the machine's window socket to another process.
#include <mutex>

#include "os/MessageQueue.h"
#include "os/Threads.h"
#include "os/WinError.h"
#include "os/WindowServer.h"
#include "os/WindowTable.h"

namespace win {

namespace {

// Queues a sent message on the receiving thread; null (last error set) when its queue is closed.
// With `copyText`, a WM_SETTEXT carries its own copy of the text.
std::shared_ptr<SentMessage> QueueSent(const std::shared_ptr<MessageQueue>& target, HWND hwnd, UINT msg,
                                       WPARAM wParam, LPARAM lParam, bool copyText) {
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->msg = msg;
    sent->wParam = wParam;
    sent->lParam = lParam;
    if (copyText && msg == WM_SETTEXT && lParam != 0) {
        sent->ownText = reinterpret_cast<const char*>(lParam);
        sent->lParam = reinterpret_cast<LPARAM>(sent->ownText.c_str());
    }
    bool closed = false;
    ChangeState([&] {
        closed = target->closed;
        if (!closed) {
            target->sent.push_back(sent);
            target->SyncFds();
        }
    });
    if (closed) {
        SetLastInvalidWindow();
        return nullptr;
    }
    return sent;
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        LRESULT result = 0;
        // Only text travels between processes: a pointer means nothing there.
        if (hwnd != 0 && (msg == WM_SETTEXT || msg == WM_NULL)) {
            const char* text = msg == WM_SETTEXT && lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            if (RemoteSendMessage(hwnd, msg, wParam, text, result)) return result;
            return 0;
        }
        SetLastInvalidWindow();
        return 0;
    }
    if (window->threadId == GetCurrentThreadId()) return CallProc(hwnd, msg, wParam, lParam);
    auto target = FindQueue(window->threadId);
    if (!target) {
        SetLastInvalidWindow();
        return 0;
    }
    auto sent = QueueSent(target, hwnd, msg, wParam, lParam, false);
    if (!sent) return 0;
    // While waiting, serve what other threads send to this one, or two threads sending to each
    // other would wait for ever.
    auto own = CurrentQueue();
    std::vector<std::shared_ptr<KernelObject>> objects{sent, std::make_shared<IncomingSent>(own)};
    for (;;) {
        if (WaitForKernelObjects(objects, FALSE, INFINITE) == WAIT_OBJECT_0) break;
        ServeSentMessages(own);
    }
    std::lock_guard lock(WaitLock());
    if (sent->failed) {
        SetLastInvalidWindow();
        return 0;
    }
    return sent->result;
}

BOOL SendMessageWithStop(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, HANDLE stopEvent, LRESULT* result) {
    LRESULT ignored = 0;
    if (result == nullptr) result = &ignored;
    *result = 0;
    auto stop = stopEvent != nullptr ? LookupHandle(stopEvent) : nullptr;
    auto window = FindWindowRecord(hwnd);
    if (stop == nullptr || !window || window->threadId == GetCurrentThreadId()) {
        if (stop != nullptr && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        if (window) {
            *result = SendMessage(hwnd, msg, wParam, lParam);
            return TRUE;
        }
        SetLastError(ERROR_SUCCESS);
        *result = SendMessage(hwnd, msg, wParam, lParam);
        return GetLastError() == ERROR_SUCCESS ? TRUE : FALSE;
    }
    auto target = FindQueue(window->threadId);
    if (!target) {
        SetLastInvalidWindow();
        return FALSE;
    }
    // The receiver may still be reading the text after this sender has given up.
    auto sent = QueueSent(target, hwnd, msg, wParam, lParam, true);
    if (!sent) return FALSE;
    auto own = CurrentQueue();
    std::vector<std::shared_ptr<KernelObject>> objects{sent, stop, std::make_shared<IncomingSent>(own)};
    for (;;) {
        const DWORD waited = WaitForKernelObjects(objects, FALSE, INFINITE);
        if (waited == WAIT_OBJECT_0) break;
        if (waited == WAIT_OBJECT_0 + 1) {
            // Taken back when the receiver has not begun with it; otherwise left to finish alone.
            ChangeState([&] {
                std::erase(target->sent, sent);
                target->SyncFds();
            });
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        ServeSentMessages(own);
    }
    std::lock_guard lock(WaitLock());
    if (sent->failed) {
        SetLastInvalidWindow();
        return FALSE;
    }
    *result = sent->result;
    return TRUE;
}

}  // namespace win
