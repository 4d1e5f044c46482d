#pragma once
// modProcess: the engine's picture of the running processes (one PROCESS_INFO per process with
// its path, modules and thread ids, from the Tool Help snapshots and psapi), ending a process and
// suspending a thread.
//
// A snapshot is built in this order: BuildProcessList9x on Windows 9x (GetOSPlatform 0),
// BuildProcessListNT otherwise; then FillProcessModules; then FillProcessThreads.
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/ProcessInfo.h"
#include "os/processes/ToolHelp.h"

namespace modProcess {

using vantrell::MODULE_INFO;
using vantrell::PROCESS_INFO;

// Each refills `list` (index 0 blank when nothing was read) and returns the last index filled,
// -1 when no entry could be read. Module32_Enum returns 0 on a system without Tool Help.
// `between` runs after each entry read (a snapshot reads its processes one at a time as its
// entries are asked for); `list` is put in place after the last.
win::LONG Process32_Enum(std::vector<win::PROCESSENTRY32>& list, const std::function<void()>& between = {});
win::LONG Module32_Enum(std::vector<win::MODULEENTRY32>& list, win::LONG lProcessID);
// The thread snapshot holds the threads of every process, whatever id is given.
win::LONG Thread32_Enum(std::vector<win::THREADENTRY32>& list, win::LONG lProcessID,
                        const std::function<void()>& between = {});

// Whether `sLibrary` exports `sFunction` on this system.
bool Function_Exist(const std::string& sLibrary, const std::string& sFunction);

// One entry per process of the snapshot, filled in place; a snapshot that cannot be read leaves
// the list as it was. No error trap: errors reach the caller. `between` runs after each process
// read from the snapshot and after each path read (a scan lets the window's loop run there: a
// list of hundreds of processes takes a while).
void BuildProcessListNT(std::vector<PROCESS_INFO>& Processes, const std::function<void()>& between = {});
// The same with every sPath left empty, for a caller that looks up only the few it needs
// (GetProcessImagePath): reading a path is the dear part of the list.
void BuildProcessNamesNT(std::vector<PROCESS_INFO>& Processes);
// On Windows 9x the snapshot names a process by its full path. A step that fails is skipped.
void BuildProcessList9x(std::vector<PROCESS_INFO>& Processes);

// Both raise "Subscript out of range" (9) for an empty list. FillProcessModules also gives a
// process the path of its module named exactly like it.
void FillProcessModules(std::vector<PROCESS_INFO>& Processes, const std::function<void()>& between = {});
// `between` runs between two threads of the snapshot read.
void FillProcessThreads(std::vector<PROCESS_INFO>& Processes, const std::function<void()>& between = {});

// The full path of the process's file, or "SYSTEM" when it cannot be read.
std::string GetProcessImagePath(win::LONG lProcessID);

// Ends the process with the exit code it reports (STILL_ACTIVE while it runs).
void Kill_Process(win::LONG lProcessID);

// The thread's previous suspend count, -1 when it was not suspended.
win::LONG Suspend_Thread(win::LONG lThreadID);

}  // namespace modProcess
