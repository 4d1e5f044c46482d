#pragma once
// One running program per machine: a lock file in the machine's run folder says whether an
// instance runs, and the registry value "txtHwnd" names its text box `txtMonitor`, to which a
// second start sends its command with WM_SETTEXT. The lock goes with its process, so a "txtHwnd"
// left by an instance that died is never trusted: the next start takes the lock and goes on as
// the first instance.
#include <string>

#include "os/WinTypes.h"

namespace vantrell::shell {

class SingleInstance {
public:
    SingleInstance() = default;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();

    // Takes the lock; true when this is the only instance (also when the run folder cannot be
    // used, so that the program still starts).
    bool Acquire();
    bool Held() const { return fd_ >= 0; }
    // Writes the text box's handle into "txtHwnd".
    static void Publish(win::HWND hTextBox);
    // The handle "txtHwnd" names; 0 when it is missing or not a number.
    static win::HWND ReadTxtHwnd();
    // Sends `sText` to the running instance's text box. An instance that holds the lock but has
    // not published its box yet is given up to `waitMs` to do so. False when nothing was sent.
    static bool SendToRunning(const std::string& sText, int waitMs = 5000);

private:
    int fd_ = -1;
};

// Whether a process that connects to our window channel runs this same program.
bool IsSameProgram(long lProcessId);

}  // namespace vantrell::shell
