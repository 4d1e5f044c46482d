/*
 * Keeps one running instance per machine by holding an exclusive, non-blocking `flock` on
 * "Vantrell.lock" in the run folder, with the descriptor kept in `fd_` until destruction. A start
 * that fails `Acquire` hands its text over through the registry instead: it reads the handle the
 * holder stored under "txtHwnd" and sends the text with WM_SETTEXT.
 */
#include "program/shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>


#include "os/machine/Machine.h"
#include "os/windows/Messages.h"
#include "os/registry/Registry.h"
#include "os/processes/RunningImages.h"
#include "os/processes/Threads.h"
#include "os/windows/Windows.h"
#include "program/modules/CRegister.h"

namespace vantrell::shell {

namespace {
// The one key that both `Publish` and `ReadTxtHwnd` use, so the two must stay in step.
const char kInstanceSettingsKey[] = "Software\\Vantrell\\Settings";
}

SingleInstance::~SingleInstance() {
    // Closing the descriptor also releases the flock, which lets the next start acquire it.
    if (fd_ >= 0) close(fd_);
}

bool SingleInstance::Acquire() {
    if (fd_ >= 0) return true;
    // Without a current machine there is no run folder, so the start goes on as the only instance
    // and no lock is held.
    if (!win::HasCurrentMachine()) return true;
    std::error_code ec;
    const auto folder = win::CurrentMachine().RunFolder();
    // The error is ignored: if the folder cannot be made, `open` fails below and the start still
    // succeeds without the lock.
    win::CurrentMachine().MakeRunFolder(ec);
    const auto path = folder / "Vantrell.lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    // LOCK_NB makes this fail at once, for example when another process holds the lock. The file
    // is closed so that nothing is held, and false sends the caller to `SendToRunning`.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SingleInstance::Publish(win::HWND hTextBox) {
    CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, kInstanceSettingsKey, "txtHwnd", std::to_string(hTextBox));
}

win::HWND SingleInstance::ReadTxtHwnd() {
    const std::string text = CRegister().REGGetSetting(win::HKEY_CURRENT_USER, kInstanceSettingsKey, "txtHwnd", "");
    // At most ten digits and nothing else. For example, "12345" gives 12345, while "4294967296"
    // passes this test but is refused below as above 0xFFFFFFFF.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    const unsigned long value = std::stoul(text);
    return value > 0xFFFFFFFFul ? 0 : static_cast<win::HWND>(value);
}

bool SingleInstance::SendToRunning(const std::string& sText, int waitMs) {
    const win::DWORD start = win::GetTickCount();
    for (;;) {
        const win::HWND hwnd = ReadTxtHwnd();
        if (hwnd != 0 && win::IsWindow(hwnd)) {
            win::SendMessage(hwnd, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(sText.c_str()));
            return true;
        }
        // The unsigned tick difference stays right across a wrap of the tick count. With the
        // default 5000 ms and 25 ms sleeps, this is roughly 200 tries.
        if (static_cast<int>(win::GetTickCount() - start) >= waitMs) return false;
        win::Sleep(25);
    }
}

bool IsSameProgram(long lProcessId) { return win::IsProcessOfCurrentImage(lProcessId); }

}  // namespace vantrell::shell
