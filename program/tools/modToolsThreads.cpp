/*
 * Suspends or resumes one thread by id through a single routine shared by both public calls. It
 * opens the thread with suspend-resume rights, changes its count and closes the handle, with the
 * count change and the close each run as a step of an ErrorTrap named after the public call.
 */
#include "program/tools/modToolsThreads.h"

#include "common/ErrorTrap.h"
#include "os/processes/KernelObject.h"
#include "os/processes/Processes.h"
#include "os/types/RuntimeError.h"
#include "os/types/WinError.h"

namespace modTools {

namespace {

void SuspendOrResume(win::DWORD lThreadID, bool bResume) {
    vantrell::ErrorTrap trap(bResume ? "Thread_Resume" : "Thread_Suspend");
    const win::HANDLE thread = win::OpenThread(win::THREAD_SUSPEND_RESUME, win::FALSE, lThreadID);
    if (thread == nullptr) return;
    trap.step([&] {
        const win::DWORD previous = bResume ? win::ResumeThread(thread) : win::SuspendThread(thread);
        // Both calls return -1 on failure, and the system's error code then becomes the raised
        // number.
        if (previous == static_cast<win::DWORD>(-1)) {
            const win::DWORD code = win::GetLastError();
            win::Raise(static_cast<long>(code), "Vantrell",
                       std::string(bResume ? "Unable to resume thread " : "Unable to suspend thread ") +
                           std::to_string(lThreadID));
        }
    });
    trap.step([&] { win::CloseHandle(thread); });
}

}  // namespace

void Thread_Suspend(win::DWORD lThreadID) { SuspendOrResume(lThreadID, false); }
void Thread_Resume(win::DWORD lThreadID) { SuspendOrResume(lThreadID, true); }

}  // namespace modTools
