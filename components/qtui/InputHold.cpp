/*
 * Decides, event by event, whether a window drops its input during the click hold. Remaining
 * measures the hold from Start, and Held turns that into a verdict for each event, pairing every
 * dropped press with its release.
 */
#include "components/qtui/InputHold.h"

#include <QKeyEvent>

#include "components/qtui/ClickHold.h"

namespace vantrell::ui {

int InputHold::Remaining() const {
    // Before Start, a Coming window reports the full hold and a Turning one reports none.
    if (!since_.isValid()) return kind_ == Kind::Coming ? ClickHoldMs() : 0;
    // For a 500 ms hold started 120 ms ago this gives 380.
    const qint64 left = ClickHoldMs() - since_.elapsed();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool InputHold::Held(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The verdict on a press is kept so the matching release gets the same one.
        pressHeld_ = Remaining() > 0;
        return pressHeld_;
    case QEvent::MouseButtonRelease: {
        const bool held = pressHeld_;
        pressHeld_ = false;
        return held;
    }
    case QEvent::ShortcutOverride:
        // A Turning window lets shortcut overrides through; only Coming windows hold them.
        if (kind_ == Kind::Turning) return false;
        [[fallthrough]];
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (kind_ == Kind::Coming && Remaining() > 0) {
            keysHeld_ = true;
            return true;
        }
        // A key that is not a repeat ends the key hold; repeats leave it as it was.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) keysHeld_ = false;
        return keysHeld_;
    default:
        return false;
    }
}

}  // namespace vantrell::ui
