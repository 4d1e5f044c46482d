/*
 * Tests SendMessageWithStop, a send that also watches a stop event. The message is delivered, with
 * the receiver's answer, when the receiving thread pumps. It is withdrawn with
 * ERROR_OPERATION_ABORTED if the event is set while the message waits, and nothing is sent at all
 * if the event is already set. Box records each WM_SETTEXT text and answers 42.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "os/processes/KernelObject.h"
#include "os/windows/Messages.h"
#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::TestMachine;

namespace {

std::vector<std::string> gTexts;

LRESULT Box(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SETTEXT) {
        gTexts.push_back(reinterpret_cast<const char*>(lParam));
        return 42;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(SendMessageWithStop, DeliversOrIsWithdrawnWhenTheSenderIsStopped) {
    TestMachine m;
    gTexts.clear();
    WNDCLASSEX wc;
    wc.lpfnWndProc = Box;
    wc.lpszClassName = "StopBox";
    RegisterClassEx(&wc);
    const HWND box = CreateWindowEx(0, "StopBox", "", 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
    const HANDLE stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);

    // Delivered: the receiver's answer comes back.
    std::atomic<BOOL> sent{-1};
    LRESULT answer = 0;
    std::thread sender([&] {
        const std::string text = "13";
        sent = SendMessageWithStop(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), stop, &answer);
    });
    while (sent == -1) {
        DoEvents();
        Sleep(1);
    }
    sender.join();
    EXPECT_EQ(sent, TRUE);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(gTexts, std::vector<std::string>{"13"});

    // This thread does not pump: the stop ends the send and takes the message back.
    DWORD error = 0;
    sent = -1;
    std::thread stopped([&] {
        std::string text = "7";
        sent = SendMessageWithStop(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), stop, nullptr);
        error = GetLastError();
        // The sender's string is overwritten after the call returns. The later DoEvents still
        // records one text, so the withdrawn message was never delivered with its pointer.
        text = "overwritten";
    });
    while ((GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) == 0) Sleep(1);
    SetEvent(stop);
    stopped.join();
    EXPECT_EQ(sent, FALSE);
    EXPECT_EQ(error, ERROR_OPERATION_ABORTED);
    DoEvents();
    EXPECT_EQ(gTexts.size(), 1u);

    // Already stopped: nothing is sent at all, also to a window of the sender's own thread.
    EXPECT_FALSE(SendMessageWithStop(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"), stop, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_EQ(gTexts.size(), 1u);
    CloseHandle(stop);
    DestroyWindow(box);
}

}  // namespace
