#pragma once
// Suspending and resuming one thread by its id. Suspension is counted by the system: a thread
// suspended twice needs two resumptions. A thread that cannot be opened is skipped silently.
#include "os/types/WinTypes.h"

namespace modTools {

void Thread_Suspend(win::DWORD lThreadID);
void Thread_Resume(win::DWORD lThreadID);

}  // namespace modTools
