#include "components/qtui/UiLoop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include "os/Windows.h"

namespace vantrell::ui {

namespace {

thread_local QSocketNotifier* tNotifier = nullptr;
thread_local int tAbandonGeneration = 0;
thread_local int tLoopDepth = 0;

}  // namespace

void AttachMessageQueue() {
    if (tNotifier != nullptr) return;
    tNotifier = new QSocketNotifier(win::GetQueueEventFd(), QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(tNotifier, &QSocketNotifier::activated, [] { win::DispatchQueuedMessages(); });
    win::SetThreadEventPump([] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        win::DispatchQueuedMessages();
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
                         if (depth == tLoopDepth && (done() || generation != tAbandonGeneration)) loop.quit();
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

void AbandonNestedLoops() { ++tAbandonGeneration; }

}  // namespace vantrell::ui
