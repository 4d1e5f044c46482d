/*
 * Makes one QTimer for each shell timer when constructed, each with its interval. Every timeout is
 * routed to onTick with that timer's identity. SetEnabled and Enabled then start, stop and query
 * the timers by key.
 */
#include "program/app/QtTimerService.h"

namespace vantrell::shell {

QtTimerService::QtTimerService() {
    for (const ShellTimer timer : kShellTimers) {
        auto qtimer = std::make_unique<QTimer>();
        qtimer->setInterval(IntervalOf(timer));
        // Coarse timers let the system gather wake-ups; the idle program then sleeps.
        qtimer->setTimerType(timer == ShellTimer::Schedule ? Qt::VeryCoarseTimer : Qt::CoarseTimer);
        QObject::connect(qtimer.get(), &QTimer::timeout, [this, timer] {
            // onTick is checked at each timeout, so it can be set after construction; ticks that
            // come before it is set are dropped.
            if (onTick) onTick(timer);
        });
        timers_[timer] = std::move(qtimer);
    }
}

void QtTimerService::SetEnabled(ShellTimer timer, bool bEnabled) {
    // at() throws std::out_of_range for a timer not listed in kShellTimers.
    QTimer& t = *timers_.at(timer);
    if (!bEnabled) {
        t.stop();
    } else if (!t.isActive()) {
        t.start();
    }
}

bool QtTimerService::Enabled(ShellTimer timer) const { return timers_.at(timer)->isActive(); }

}  // namespace vantrell::shell
