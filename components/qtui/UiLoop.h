#pragma once
// The UI thread's loop is Qt's; it also drains the thread's os/ queue, so movie commands, os/
// timers, tray events and WM_SETTEXT from other threads or processes all arrive on this thread,
// inside nested loops too.
#include <functional>

namespace vantrell::ui {

// Hooks the calling thread's os/ queue into Qt's loop (once per thread; a QApplication exists).
// From then on win::DoEvents processes Qt's events and the queue, and win::WaitForThreadEvents
// sleeps in Qt's loop until either has input.
void AttachMessageQueue();
// Processes everything pending: Qt's events and the os/ queue.
void PumpMessages();
// A nested loop that returns once `done` holds; it is checked after every wake-up.
void RunNestedLoop(const std::function<bool()>& done);
// Runs the loop for `milliseconds`, sleeping while nothing happens.
void WaitMs(int milliseconds);
// Runs `work` as an event of its own. What it lets go with deleteLater then goes at the loop's
// next turn, even inside a long handler that pumps the loop itself: a deferred deletion otherwise
// waits for the end of the event in which it was asked, however many turns that handler pumps.
void RunAsOwnEvent(const std::function<void()>& work);
// Ends every nested loop started by RunNestedLoop (at quit): they return at their next wake-up.
void AbandonNestedLoops();

}  // namespace vantrell::ui
