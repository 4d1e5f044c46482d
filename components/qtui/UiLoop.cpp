#include "components/qtui/UiLoop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include "os/windows/Windows.h"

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
