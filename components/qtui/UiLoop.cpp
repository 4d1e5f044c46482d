#include "components/qtui/UiLoop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include "os/windows/Windows.h"

namespace vantrell::ui {

namespace {

thread_local QSocketNotifier* tNotifier = nullptr;
thread_local int tAbandonGeneration = 0;
thread_local int tLoopDepth = 0;

// What the window system was asked for (a frame drawn, a window raised) goes out now. Qt's X11
// platform sends it only when it next handles the server's events, and a loop that waits for an
// answer (a modal box) may have none to handle for a long time: the request would wait with it.
void FlushWindowSystem() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr) return;
    // Xlib keeps requests of its own (OpenGL's) before the connection's.
    if (Display* display = x11->display()) XFlush(display);
    else if (xcb_connection_t* connection = x11->connection()) xcb_flush(connection);
}

}  // namespace

void AttachMessageQueue() {
    if (tNotifier != nullptr) return;
    tNotifier = new QSocketNotifier(win::GetQueueEventFd(), QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(tNotifier, &QSocketNotifier::activated, [] { win::DispatchQueuedMessages(); });
    win::SetThreadEventPump(
        [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            win::DispatchQueuedMessages();
        },
        // The queue wakes the loop through the notifier; the timer ends the wait when nothing comes.
        [](win::DWORD ms) {
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(static_cast<int>(ms));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
    // Whatever was queued before the notifier existed.
    QTimer::singleShot(0, [] { win::DispatchQueuedMessages(); });
}

void PumpMessages() { win::DoEvents(); }

void RunNestedLoop(const std::function<bool()>& done) {
    if (done()) return;
    const int generation = tAbandonGeneration;
    const int depth = ++tLoopDepth;
    QEventLoop loop;
    // Checked each time the loop has handled what was pending and would go to sleep.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                     [&] {
                         // The innermost loop only: an outer one goes on once the inner has returned.
                         if (depth != tLoopDepth) return;
                         if (done() || generation != tAbandonGeneration) loop.quit();
                         else FlushWindowSystem();
                     },
                     Qt::DirectConnection);
    loop.exec();
    --tLoopDepth;
}

void WaitMs(int milliseconds) {
    if (milliseconds <= 0) {
        PumpMessages();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {

// Sending an event opens a scope of the loop: a deletion asked for inside it belongs to it.
class OwnEvent : public QObject {
public:
    explicit OwnEvent(const std::function<void()>& work) : work_(work) {}
    bool event(QEvent* e) override {
        if (e->type() != kType) return QObject::event(e);
        work_();
        return true;
    }
    static inline const QEvent::Type kType = static_cast<QEvent::Type>(QEvent::registerEventType());

private:
    const std::function<void()>& work_;
};

}  // namespace

void RunAsOwnEvent(const std::function<void()>& work) {
    OwnEvent receiver(work);
    QEvent event(OwnEvent::kType);
    QCoreApplication::sendEvent(&receiver, &event);
}

void AbandonNestedLoops() { ++tAbandonGeneration; }

}  // namespace vantrell::ui
