#pragma once
// A window's hold on the clicks and keys that reach it for the click hold (ClickHoldMs) after it
// changed under the user's hand: a dropped press drops its release too, and the repeats of a key
// held down from before are dropped until the first key that is not a repeat.
#include <QElapsedTimer>

class QEvent;

namespace vantrell::ui {

class InputHold {
public:
    enum class Kind {
        // A window that comes (an alert): it holds everything until the hold starts, and every key
        // as long as the hold lasts.
        Coming,
        // A window whose content turns (a page): it holds nothing until the hold starts, and of
        // the keys only the repeats of one held from before.
        Turning,
    };

    explicit InputHold(Kind kind) : kind_(kind), keysHeld_(kind == Kind::Coming) {}

    // The click hold runs from now.
    void Start() { since_.start(); }
    // Back to before the first start.
    void Cancel() { since_.invalidate(); }
    // A key held down now is passed by until the first key that is not a repeat.
    void HoldKeys() { keysHeld_ = true; }
    // How many ms the hold lasts still (0: the window takes its input).
    int Remaining() const;

    // True when the window is to drop `event`.
    bool Held(QEvent* event);

private:
    Kind kind_;
    QElapsedTimer since_;      // since the hold started; invalid: not yet
    bool pressHeld_ = false;   // a press was dropped: its release goes with it
    bool keysHeld_;
};

}  // namespace vantrell::ui
