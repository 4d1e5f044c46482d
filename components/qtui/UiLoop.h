#pragma once
// The UI thread's loop is Qt's; it also drains the thread's os/ queue, so movie commands, os/
// timers, tray events and WM_SETTEXT from other threads or processes all arrive on this thread,
// inside nested loops too.
#include <functional>

namespace vantrell::ui {

// Hooks the calling thread's os/ queue into Qt's loop (once per thread; a QApplication exists).
// From then on win::DoEvents processes Qt's events and the queue.
void AttachMessageQueue();
// Processes everything pending: Qt's events and the os/ queue.
void PumpMessages();
// A nested loop that returns once `done` holds; it is checked after every wake-up.
void RunNestedLoop(const std::function<bool()>& done);
// Runs the loop for `milliseconds`, sleeping while nothing happens.
void WaitMs(int milliseconds);
// Ends every nested loop started by RunNestedLoop (at quit): they return at their next wake-up.
void AbandonNestedLoops();

}  // namespace vantrell::ui
