// The UI thread's loop: os/ messages, timers and cross-process WM_SETTEXT reach Qt-hosted windows,
// inside nested loops too, and waiting does not spin.
#include "components/qtui/UiLoop.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCursor>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "components/qtui/HostedWindow.h"
#include "os/processes/Threads.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"

namespace vantrell::ui {
namespace {

using test::QtTestApp;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A deadline far enough for a loaded machine; a loop that never ends fails instead of hanging.
bool RunUntil(const std::function<bool()>& done, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    QTimer guard;
    guard.start(100);
    RunNestedLoop([&] { return done() || std::chrono::steady_clock::now() > deadline; });
    return done();
}

class UiLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        AttachMessageQueue();
    }
    test::TestMachine machine;
};

TEST_F(UiLoopTest, SetTextFromWorkerThreadAndOtherProcessReachesHostedWindowInNestedLoop) {
    QWidget box;
    HostedWindow hosted(&box, "VantrellTestBox", 0, "start");
    std::vector<std::string> seen;
    hosted.OnTextSet([&](const std::string& text) { seen.push_back(text); });

    // The outer nested loop stands for a modal popup; the texts arrive inside it.
    std::atomic<bool> workerDone = false;
    std::thread worker([&] {
        win::SendMessage(hosted.Hwnd(), win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>("from thread"));
        workerDone = true;
    });
    EXPECT_TRUE(RunUntil([&] { return workerDone.load(); }));
    worker.join();

    std::atomic<int> childCode = -1;
    std::thread child([&] {
        childCode = test::RunProgram({test::BuiltProgram("os_sendtext").string(), machine.Folder().string(),
                                      std::to_string(hosted.Hwnd()), "from process"});
    });
    EXPECT_TRUE(RunUntil([&] { return childCode.load() != -1; }));
    child.join();
    EXPECT_EQ(childCode.load(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"from thread", "from process"}));
    EXPECT_EQ(win::WindowText(hosted.Hwnd()), "from process");
    EXPECT_EQ(box.windowTitle().toStdString(), "from process");
}

void CALLBACK_Count(win::HWND, win::UINT, std::uintptr_t, win::DWORD);
std::atomic<int> gTicks = 0;
void CALLBACK_Count(win::HWND, win::UINT, std::uintptr_t, win::DWORD) { ++gTicks; }

TEST_F(UiLoopTest, TimersTickInNestedLoopsAndInsideEachOther) {
    gTicks = 0;
    const auto timer = win::SetTimer(0, 0, 20, &CALLBACK_Count);
    int innerTicksSeen = 0;
    EXPECT_TRUE(RunUntil([&] {
        if (gTicks >= 2 && innerTicksSeen == 0) {
            // A modal loop started from inside the outer one still gets the ticks.
            const int before = gTicks;
            RunUntil([&] { return gTicks >= before + 3; });
            innerTicksSeen = gTicks - before;
        }
        return innerTicksSeen != 0;
    }));
    win::KillTimer(0, timer);
    EXPECT_GE(innerTicksSeen, 3);
}

TEST_F(UiLoopTest, DoEventsProcessesQtEventsAndTheQueue) {
    bool qtRan = false;
    QTimer::singleShot(0, [&] { qtRan = true; });
    win::PostThreadMessage(win::GetCurrentThreadId(), win::WM_USER, 0, 0);
    win::DoEvents();
    EXPECT_TRUE(qtRan);
    win::MSG msg;
    EXPECT_FALSE(win::PeekMessage(&msg, 0, win::WM_USER, win::WM_USER, win::PM_NOREMOVE));
}

TEST_F(UiLoopTest, TheThreadsWaitSleepsInQtsLoopAndWakesForItsEvents) {
    bool qtRan = false;
    QTimer::singleShot(20, [&] { qtRan = true; });
    const auto start = std::chrono::steady_clock::now();
    // A wait ends with an event handled (or its time up): the Qt timer is handled inside one.
    while (!qtRan && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        ASSERT_TRUE(win::WaitForThreadEvents(5000));
    EXPECT_TRUE(qtRan);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "woken by the timer";

    // Another thread's loop is not Qt's: it has no such wait.
    bool waited = true;
    std::thread([&] { waited = win::WaitForThreadEvents(10); }).join();
    EXPECT_FALSE(waited);
}

// A handler that pumps the loop for a long time (the shield's, making a notice a change): what
// it lets go goes when it returns, but what it lets go inside an event of its own goes at its
// next pump, and not before that work is over.
TEST_F(UiLoopTest, WhatWorkAsItsOwnEventLetsGoGoesAtTheHandlersNextPump) {
    QPointer<QObject> own = new QObject;
    QPointer<QObject> handlers = new QObject;
    bool aliveThroughWork = false, ownGoneAtPump = false, handlersKeptAtPump = false;
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
        RunAsOwnEvent([&] {
            own->deleteLater();
            QCoreApplication::processEvents();
            aliveThroughWork = !own.isNull();
        });
        handlers->deleteLater();
        PumpMessages();
        ownGoneAtPump = own.isNull();
        handlersKeptAtPump = !handlers.isNull();
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(aliveThroughWork);
    EXPECT_TRUE(ownGoneAtPump);
    EXPECT_TRUE(handlersKeptAtPump);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(handlers.isNull());
}

TEST_F(UiLoopTest, WaitMsSleepsInsteadOfSpinning) {
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    WaitMs(400);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(390));
    // A spinning wait would burn about the whole 400 ms.
    EXPECT_LT(CpuSeconds() - cpu, 0.2);
}

TEST_F(UiLoopTest, OsCallsOnHostedWindowActOnWidget) {
    QWidget form;
    form.setGeometry(10, 20, 300, 200);
    HostedWindow top(&form, "VantrellTestForm", 0, "Form");
    auto* inner = new QWidget(&form);
    HostedWindow child(inner, "VantrellTestChild", top.Hwnd(), "");

    EXPECT_EQ(win::WindowClassName(top.Hwnd()), "VantrellTestForm");
    EXPECT_EQ(win::GetWindow(top.Hwnd(), win::GW_CHILD), child.Hwnd());
    EXPECT_EQ(win::GetParent(child.Hwnd()), top.Hwnd());

    win::ShowWindow(top.Hwnd(), win::SW_SHOW);
    EXPECT_TRUE(form.isVisible());
    win::MoveWindow(top.Hwnd(), 40, 50, 320, 210, win::TRUE);
    EXPECT_EQ(form.pos(), QPoint(40, 50));
    EXPECT_EQ(form.size(), QSize(320, 210));
    win::ShowWindow(top.Hwnd(), win::SW_HIDE);
    EXPECT_FALSE(form.isVisible());

    // Qt's own moves and shows are seen through os/.
    form.show();
    form.move(70, 80);
    EXPECT_TRUE(win::IsWindowVisible(top.Hwnd()));
    win::RECT r;
    win::GetWindowRect(top.Hwnd(), &r);
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 80);

    // The drag without a window manager: the window follows the mouse until the button is up.
    QCursor::setPos(90, 90);
    win::ReleaseCapture();
    win::SendMessage(top.Hwnd(), win::WM_NCLBUTTONDOWN, win::HTCAPTION, 0);
    QCursor::setPos(200, 150);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(200, 150), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &move);
    EXPECT_EQ(form.pos(), QPoint(70 + 110, 80 + 60));
    win::GetWindowRect(top.Hwnd(), &r);
    EXPECT_EQ(r.left, 180);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(200, 150), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &release);
    QCursor::setPos(400, 400);
    QMouseEvent after(QEvent::MouseMove, QPointF(5, 5), QPointF(400, 400), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &after);
    EXPECT_EQ(form.pos(), QPoint(180, 140));
    form.hide();
}

win::WNDPROC gSaved = nullptr;
int gSwallowed = 0;
win::LRESULT Swallow(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    if (msg == win::WM_SETTEXT) {
        ++gSwallowed;
        return win::TRUE;
    }
    return win::CallWindowProc(gSaved, hwnd, msg, wParam, lParam);
}

TEST_F(UiLoopTest, ReplacedProcedureSeesMessagesFirst) {
    QWidget form;
    HostedWindow top(&form, "VantrellTestForm", 0, "Form");
    gSaved = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLong(top.Hwnd(), win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&Swallow)));
    ASSERT_NE(gSaved, nullptr);
    win::SetWindowText(top.Hwnd(), "changed");
    EXPECT_EQ(gSwallowed, 1);
    EXPECT_EQ(form.windowTitle().toStdString(), "Form");
    win::SetWindowLong(top.Hwnd(), win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(gSaved));
    win::SetWindowText(top.Hwnd(), "changed");
    EXPECT_EQ(form.windowTitle().toStdString(), "changed");
}

std::vector<std::pair<win::UINT, win::LPARAM>> gMouse;
win::LRESULT RecordMouse(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    if (msg == win::WM_MOUSEMOVE || msg == win::WM_MOUSELEAVE) gMouse.emplace_back(msg, lParam);
    return win::CallWindowProc(gSaved, hwnd, msg, wParam, lParam);
}

// The mouse over a hosted widget moves the os/ cursor and reaches the window procedure: its
// arrival, and its moves where the widget follows them (as a movie does).
TEST_F(UiLoopTest, MouseOverHostedWindowReachesItsProcedure) {
    win::SetScreenSize(1024, 768);
    QWidget form;
    form.setGeometry(100, 100, 200, 100);
    form.setMouseTracking(true);
    HostedWindow top(&form, "VantrellTestForm", 0, "Form");
    gSaved = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLong(top.Hwnd(), win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&RecordMouse)));
    gMouse.clear();
    QEnterEvent enter(QPointF(5, 6), QPointF(105, 106), QPointF(105, 106));
    QCoreApplication::sendEvent(&form, &enter);
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), QPointF(130, 140), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &move);
    win::POINT cursor;
    win::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 130);
    EXPECT_EQ(cursor.y, 140);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&form, &leave);
    const std::vector<std::pair<win::UINT, win::LPARAM>> expected = {
        {win::WM_MOUSEMOVE, win::MAKELPARAM(5, 6)}, {win::WM_MOUSEMOVE, win::MAKELPARAM(30, 40)}, {win::WM_MOUSELEAVE, 0}};
    EXPECT_EQ(gMouse, expected);
    win::SetWindowLong(top.Hwnd(), win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(gSaved));
}

}  // namespace
}  // namespace vantrell::ui
