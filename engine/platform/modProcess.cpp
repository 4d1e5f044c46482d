/*
 * Lists the system's processes, modules and threads from Tool Help snapshots and fills
 * PROCESS_INFO lists from them, through Windows functions bound by name. The three enumerators
 * share one routine that fills a vector whose first record sits at index 0 and returns the last
 * index read, or -1. Their results go into the module state's shared entry vectors, which the
 * builders then copy into PROCESS_INFO. The optional `between` callback lets a caller run work
 * between records; when a callback is given, the NT builder reads a copy of the shared entries.
 * Failures are reported by step, and most do not stop the routine.
 */
#include "engine/platform/modProcess.h"

#include <algorithm>
#include <cstddef>

#include "common/ErrorTrap.h"
#include "common/modMain.h"
#include "engine/platform/DeclaredFunctions.h"
#include "engine/platform/EngineModuleState.h"
#include "os/processes/KernelObject.h"
#include "os/processes/Processes.h"

namespace modProcess {

namespace {

using namespace win;
using DeclaredFunctions::Declared;
using vantrell::ErrorTrap;

// The Windows functions this module declares; each is bound by name when it is called.
struct Declarations {
    Declared<HANDLE(DWORD, DWORD)> CreateToolhelp32Snapshot{"kernel32.dll", "CreateToolhelp32Snapshot",
                                                            win::CreateToolhelp32Snapshot};
    Declared<BOOL(HANDLE, PROCESSENTRY32*)> Process32First{"kernel32.dll", "Process32First", win::Process32First};
    Declared<BOOL(HANDLE, PROCESSENTRY32*)> Process32Next{"kernel32.dll", "Process32Next", win::Process32Next};
    Declared<BOOL(HANDLE, MODULEENTRY32*)> Module32First{"kernel32.dll", "Module32First", win::Module32First};
    Declared<BOOL(HANDLE, MODULEENTRY32*)> Module32Next{"kernel32.dll", "Module32Next", win::Module32Next};
    Declared<BOOL(HANDLE, THREADENTRY32*)> Thread32First{"kernel32.dll", "Thread32First", win::Thread32First};
    Declared<BOOL(HANDLE, THREADENTRY32*)> Thread32Next{"kernel32.dll", "Thread32Next", win::Thread32Next};
    Declared<BOOL(HANDLE)> CloseHandle{"kernel32.dll", "CloseHandle", win::CloseHandle};
    Declared<HANDLE(DWORD, BOOL, DWORD)> OpenProcess{"kernel32.dll", "OpenProcess", win::OpenProcess};
    Declared<BOOL(HANDLE, LPDWORD)> GetExitCodeProcess{"kernel32.dll", "GetExitCodeProcess",
                                                       win::GetExitCodeProcess};
    Declared<BOOL(HANDLE, UINT)> TerminateProcess{"kernel32.dll", "TerminateProcess", win::TerminateProcess};
    Declared<HANDLE(DWORD, BOOL, DWORD)> OpenThread{"kernel32.dll", "OpenThread", win::OpenThread};
    Declared<DWORD(HANDLE)> SuspendThread{"kernel32.dll", "SuspendThread", win::SuspendThread};
    Declared<BOOL(HANDLE, HMODULE*, DWORD, LPDWORD)> EnumProcessModules{"psapi.dll", "EnumProcessModules",
                                                                         win::EnumProcessModules};
    Declared<DWORD(HANDLE, HMODULE, LPSTR, DWORD)> GetModuleFileNameExA{"psapi.dll", "GetModuleFileNameExA",
                                                                         win::GetModuleFileNameExA};
};
// One shared table, used by every routine here. The static Enumeration records below hold
// references to its members.
const Declarations api;

// A failed system call, reported with no run-time error pending: the logger writes no line for
// it, but a reporter sees which step failed.
void ReportFailure(const char* procedure, const char* text) {
    vantrell::ReportError(RuntimeError(0, "", ""), procedure, text);
}

template <std::size_t N>
std::string TextOf(const char (&field)[N]) {
    // Copies all N characters of the fixed field, including anything after the terminator, and
    // passes the result to StripNulls.
    std::string text(field, N);
    modMain::StripNulls(text);
    return text;
}

[[noreturn]] void RaiseSubscriptOutOfRange() {
    Raise(vbErrSubscriptOutOfRange, "Engine", "Subscript out of range");
}

// What makes one of the three enumerators differ from the others.
template <class Entry>
struct Enumeration {
    const char* procedure;
    DWORD flag;
    // Stored into `dwSize` before the first call. Tool Help reads it to know which record layout
    // to fill.
    DWORD recordSize;  // the records' sizes on 32-bit Windows
    const Declared<BOOL(HANDLE, Entry*)>& first;
    const Declared<BOOL(HANDLE, Entry*)>& next;
    const char* snapshotFailed;
    const char* firstFailed;
};

// `between` runs after each entry read: the snapshot reads its processes as they are asked for.
template <class Entry>
LONG Enumerate(std::vector<Entry>& list, DWORD processId, const Enumeration<Entry>& kind, ErrorTrap& trap,
               const std::function<void()>& between = {}) {
    // Stays -1 when the first record cannot be read. Callers then see no entries to loop over.
    LONG last = -1;
    // Filled apart and put in place at the end: a list taken while `between` runs refills the
    // shared one.
    std::vector<Entry> read = std::move(list);
    HANDLE snapshot = nullptr;
    trap.step([&] {
        snapshot = api.CreateToolhelp32Snapshot(kind.flag, processId);
        // The failure is only reported. The steps below still run with the handle that was
        // returned.
        if (snapshot == INVALID_HANDLE_VALUE) ReportFailure(kind.procedure, kind.snapshotFailed);
    });
    Entry entry;
    entry.dwSize = kind.recordSize;
    bool first = false;
    trap.step([&] { first = kind.first(snapshot, &entry) != FALSE; });
    if (!first) {
        ReportFailure(kind.procedure, kind.firstFailed);
    } else {
        trap.step([&] {
            // With three processes, read holds records 0 to 2 and `last` is 2. `between` runs
            // three times, once after each record, the last one included.
            read[0] = entry;
            last = 0;
            for (;;) {
                if (between) between();
                if (!kind.next(snapshot, &entry)) break;
                read.push_back(entry);
                last = static_cast<LONG>(read.size() - 1);
            }
        });
    }
    // The snapshot is closed whether or not any record was read.
    trap.step([&] {
        if (!api.CloseHandle(snapshot)) ReportFailure(kind.procedure, "CloseHandle failed");
    });
    // Whatever was read is moved back into `list` even when a step failed midway.
    list = std::move(read);
    return last;
}

// Closes a handle that a routine without an error trap opened when an error leaves it early.
template <class F>
void ClosingOnError(HANDLE& handle, F&& body) {
    try {
        body();
    } catch (...) {
        // Closed directly with win::CloseHandle. The handle is closed once and the error is raised
        // again unchanged.
        if (handle != nullptr) win::CloseHandle(handle);
        throw;
    }
}

}  // namespace

LONG Process32_Enum(std::vector<PROCESSENTRY32>& list, const std::function<void()>& between) {
    ErrorTrap trap("Process32_Enum");
    // One blank record, so Enumerate has an index 0 to write into.
    list.assign(1, PROCESSENTRY32{});
    static const Enumeration<PROCESSENTRY32> kind{"Process32_Enum",
                                                  TH32CS_SNAPPROCESS,
                                                  kProcessEntrySize32,
                                                  api.Process32First,
                                                  api.Process32Next,
                                                  "CreateToolHelp32Snapshoot failed ::: INVALID_HANDLE_VALUE",
                                                  "Process32First failed"};
    // A process ID of 0 makes the snapshot cover every process.
    return Enumerate(list, 0, kind, trap, between);
}

LONG Module32_Enum(std::vector<MODULEENTRY32>& list, LONG lProcessID) {
    ErrorTrap trap("Module32_Enum");
    list.assign(1, MODULEENTRY32{});
    // Windows NT 4 has no Tool Help: every process then gets the one blank module.
    if (!Function_Exist("kernel32.dll", "CreateToolhelp32Snapshot")) return 0;
    static const Enumeration<MODULEENTRY32> kind{"Module32_Enum",
                                                 TH32CS_SNAPMODULE,
                                                 kModuleEntrySize32,
                                                 api.Module32First,
                                                 api.Module32Next,
                                                 "CreateToolHelp32Snapshoot failed",
                                                 "Module32First failed"};
    // This snapshot covers only the modules of `lProcessID`.
    return Enumerate(list, static_cast<DWORD>(lProcessID), kind, trap);
}

LONG Thread32_Enum(std::vector<THREADENTRY32>& list, LONG lProcessID, const std::function<void()>& between) {
    ErrorTrap trap("Thread32_Enum");
    list.assign(1, THREADENTRY32{});
    static const Enumeration<THREADENTRY32> kind{"Thread32_Enum",
                                                 TH32CS_SNAPTHREAD,
                                                 kThreadEntrySize32,
                                                 api.Thread32First,
                                                 api.Thread32Next,
                                                 "CreateToolHelp32Snapshoot ::: INVALID_HANDLE_VALUE failed",
                                                 "Thread32First failed"};
    return Enumerate(list, static_cast<DWORD>(lProcessID), kind, trap, between);
}

bool Function_Exist(const std::string& sLibrary, const std::string& sFunction) {
    ErrorTrap trap("Function_Exist");
    bool exists = false;
    trap.step([&] {
        // The libraries the engine declares from are loaded with it; any other would be loaded
        // for the question, and none can be.
        if (!DeclaredFunctions::IsLibraryPresent(sLibrary)) {
            ReportFailure("Function_Exist", "LoadLibraryEx failed");
            return;
        }
        // A missing library is reported and gives false without asking for the function.
        exists = DeclaredFunctions::IsExported(sLibrary, sFunction);
        if (!exists) ReportFailure("Function_Exist", "GetProcAdress failed");
    });
    return exists;
}

namespace {

void BuildProcessEntriesNT(std::vector<PROCESS_INFO>& Processes, bool bPaths, const std::function<void()>& between) {
    const LONG last = Process32_Enum(ModuleState().ProcessEntries, between);
    // A list taken while `between` runs refills the shared entries: this one reads its own copy.
    const std::vector<PROCESSENTRY32> entries = between ? ModuleState().ProcessEntries : std::vector<PROCESSENTRY32>{};
    const std::vector<PROCESSENTRY32>& read = between ? entries : ModuleState().ProcessEntries;
    // With `last` = -1 the loop does not run and `Processes` is left untouched. Otherwise
    // resize(1) on the first pass drops older entries, and the list ends with last + 1 items.
    for (LONG i = 0; i <= last; ++i) {
        // Runs before every process except the first. Paths are opened one process at a time,
        // between the calls.
        if (i > 0 && between) between();
        const PROCESSENTRY32 entry = read[static_cast<std::size_t>(i)];
        Processes.resize(static_cast<std::size_t>(i) + 1);
        // A reused list must not lend this process another one's modules, threads or version.
        PROCESS_INFO& process = Processes[static_cast<std::size_t>(i)] = PROCESS_INFO{};
        // Opens each process to read its image path. A process that cannot be opened gets
        // "SYSTEM".
        if (bPaths) process.sPath = GetProcessImagePath(static_cast<LONG>(entry.th32ProcessID));
        process.lProcessID = static_cast<LONG>(entry.th32ProcessID);
        process.sName = TextOf(entry.szExeFile);
    }
}

}  // namespace

void BuildProcessListNT(std::vector<PROCESS_INFO>& Processes, const std::function<void()>& between) {
    BuildProcessEntriesNT(Processes, true, between);
}

void BuildProcessNamesNT(std::vector<PROCESS_INFO>& Processes) { BuildProcessEntriesNT(Processes, false, {}); }

void BuildProcessList9x(std::vector<PROCESS_INFO>& Processes) {
    // Each step swallows any error, so one failed record never ends the pass.
    auto skipping = [](auto&& step) {
        try {
            step();
        } catch (...) {
        }
    };
    std::vector<PROCESSENTRY32>& entries = ModuleState().ProcessEntries;
    LONG last = -1;
    skipping([&] { last = Process32_Enum(entries); });
    for (LONG i = 0; i <= last; ++i) {
        const auto index = static_cast<std::size_t>(i);
        skipping([&] {
            Processes.resize(index + 1);
            Processes[index] = PROCESS_INFO{};
        });
        // When the resize failed, there is no element for this record and it is skipped.
        if (index >= Processes.size()) continue;
        const PROCESSENTRY32& entry = entries[index];
        PROCESS_INFO& process = Processes[index];
        process.lProcessID = static_cast<LONG>(entry.th32ProcessID);
        // Only the file name part goes into sName. sPath keeps the snapshot's text as it is.
        skipping([&] { process.sName = FSO().GetFileName(TextOf(entry.szExeFile)); });
        process.sPath = TextOf(entry.szExeFile);
    }
}

void FillProcessModules(std::vector<PROCESS_INFO>& Processes, const std::function<void()>& between) {
    // An empty list raises before any snapshot is taken.
    if (Processes.empty()) RaiseSubscriptOutOfRange();
    std::vector<MODULEENTRY32>& entries = ModuleState().ModuleEntries;
    for (std::size_t i = 0; i < Processes.size(); ++i) {
        // Between two processes, never while one's entries are being read.
        if (i > 0 && between) between();
        PROCESS_INFO& process = Processes[i];
        const LONG read = Module32_Enum(entries, process.lProcessID);
        // Clamped so that a count larger than the vector cannot index past its end.
        const LONG last = std::min<LONG>(read, static_cast<LONG>(entries.size()) - 1);
        if (last < 0) {
            // A process without readable modules gets one blank module with process ID -1.
            process.Modules.assign(1, MODULE_INFO{"", "", -1});
            continue;
        }
        process.Modules.resize(static_cast<std::size_t>(last) + 1);
        for (LONG j = 0; j <= last; ++j) {
            const MODULEENTRY32& entry = entries[static_cast<std::size_t>(j)];
            MODULE_INFO& module = process.Modules[static_cast<std::size_t>(j)];
            module.sName = TextOf(entry.szModule);
            module.sPath = TextOf(entry.szExePath);
            module.lProcessID = static_cast<LONG>(entry.th32ProcessID);
            // An exact, case-sensitive match between module and process names sets the process
            // path. Without Tool Help, the single blank module has an empty name and process ID 0.
            if (process.sName == module.sName) process.sPath = module.sPath;
        }
    }
}

void FillProcessThreads(std::vector<PROCESS_INFO>& Processes, const std::function<void()>& between) {
    if (Processes.empty()) RaiseSubscriptOutOfRange();
    std::vector<THREADENTRY32>& entries = ModuleState().ThreadEntries;
    // A thread snapshot always holds every thread of the system, so one serves the whole list;
    // taking one per process made the pass quadratic in the number of processes.
    const LONG read = Thread32_Enum(entries, Processes.front().lProcessID, between);
    for (PROCESS_INFO& process : Processes) {
        // The same snapshot serves every process. Each process scans it in full and keeps the
        // entries it owns.
        const LONG last = std::min<LONG>(read, static_cast<LONG>(entries.size()) - 1);
        std::size_t count = 0;
        for (LONG k = 0; k <= last; ++k) {
            const THREADENTRY32& entry = entries[static_cast<std::size_t>(k)];
            // Entries of other processes and those with thread ID 0 are skipped.
            if (static_cast<LONG>(entry.th32OwnerProcessID) != process.lProcessID || entry.th32ThreadID == 0)
                continue;
            process.ThreadIDs.resize(count + 1);
            // IDs are written from index 0 in snapshot order, one slot added per match.
            process.ThreadIDs[count++] = static_cast<LONG>(entry.th32ThreadID);
        }
    }
}

std::string GetProcessImagePath(LONG lProcessID) {
    std::string path;
    HANDLE process = api.OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                                     static_cast<DWORD>(lProcessID));
    ClosingOnError(process, [&] {
        if (process == nullptr) return;
        // Room for 50 module handles. EnumProcessModules puts the executable's module first, and
        // only modules[0] is read.
        HMODULE modules[50] = {};
        DWORD needed = 0;
        if (!api.EnumProcessModules(process, modules, sizeof modules, &needed)) return;
        char buffer[MAX_PATH] = {};
        const DWORD length = api.GetModuleFileNameExA(process, modules[0], buffer, MAX_PATH);
        // GetModuleFileNameExA returns 0 on failure, leaving the path empty.
        path.assign(buffer, std::min<DWORD>(length, MAX_PATH));
    });
    api.CloseHandle(process);
    // Any failure, from opening the process to reading the name, gives "SYSTEM".
    if (path.empty()) path = "SYSTEM";
    return path;
}

void Kill_Process(LONG lProcessID) {
    HANDLE process = api.OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                                     static_cast<DWORD>(lProcessID));
    // Only reported. The steps below still run with the null handle.
    if (process == nullptr) ReportFailure("Kill_Process", "OpenProcess failed");
    ClosingOnError(process, [&] {
        DWORD exitCode = 0;
        // A running process reports STILL_ACTIVE, so it is terminated with that code. A failed
        // read sets the code to 0.
        if (!api.GetExitCodeProcess(process, &exitCode)) {
            exitCode = 0;
            ReportFailure("Kill_Process", "GetExitCodeProcess failed");
        }
        if (!api.TerminateProcess(process, exitCode)) ReportFailure("Kill_Process", "TerminateProcess failed");
    });
    if (!api.CloseHandle(process)) ReportFailure("Kill_Process", "CloseHandle failed");
}

LONG Suspend_Thread(LONG lThreadID) {
    ErrorTrap trap("Thread_Suspend");
    HANDLE thread = nullptr;
    // SuspendThread returns the previous suspend count. 0 means the thread was running, and
    // 0xFFFFFFFF, read here as -1, means the call failed.
    LONG previous = -1;
    trap.step([&] { thread = api.OpenThread(THREAD_SUSPEND_RESUME, FALSE, static_cast<DWORD>(lThreadID)); });
    if (thread == nullptr) ReportFailure("Thread_Suspend", "OpenThread failed");
    trap.step([&] { previous = static_cast<LONG>(api.SuspendThread(thread)); });
    // Also -1 when no step changed it, so a failed open leads here too.
    if (previous == -1) ReportFailure("Thread_Suspend", "Suspend failed");
    trap.step([&] {
        if (!api.CloseHandle(thread)) ReportFailure("Thread_Suspend", "CloseThread failed");
    });
    return previous;
}

}  // namespace modProcess
