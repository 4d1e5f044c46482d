#pragma once
// Tool Help snapshots of the processes, modules and threads, read from /proc.
//
// A process whose image lies inside the machine shows its Windows file name and path; one whose
// image lies outside it, or cannot be read (another user's, a kernel thread), shows only a plain
// name and no path, the way Windows shows the processes it will not open. Modules are the
// file-backed mappings inside the machine, the image first. On a Windows 9x machine a process
// of the machine is named by its full path, as Windows 9x does.
//
// A snapshot of processes or threads lists the process ids when it is taken and reads each
// process when its entries are first asked for, so that a caller can let its loop run between
// two: a process that ended before is left out, as one that ended before the listing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "os/types/WinTypes.h"

namespace win {

constexpr DWORD TH32CS_SNAPHEAPLIST = 0x1;
constexpr DWORD TH32CS_SNAPPROCESS = 0x2;
constexpr DWORD TH32CS_SNAPTHREAD = 0x4;
constexpr DWORD TH32CS_SNAPMODULE = 0x8;
constexpr DWORD TH32CS_SNAPALL = 0xF;
constexpr DWORD MAX_MODULE_NAME32 = 255;
constexpr DWORD ERROR_BAD_LENGTH = 24;

struct PROCESSENTRY32 {
    DWORD dwSize = 0;
    DWORD cntUsage = 0;
    DWORD th32ProcessID = 0;
    DWORD th32DefaultHeapID = 0;
    DWORD th32ModuleID = 0;
    DWORD cntThreads = 0;
    DWORD th32ParentProcessID = 0;
    LONG pcPriClassBase = 0;
    DWORD dwFlags = 0;
    char szExeFile[MAX_PATH] = {};
};

struct MODULEENTRY32 {
    DWORD dwSize = 0;
    DWORD th32ModuleID = 0;
    DWORD th32ProcessID = 0;
    DWORD GlblcntUsage = 0;
    DWORD ProccntUsage = 0;
    BYTE* modBaseAddr = nullptr;
    DWORD modBaseSize = 0;
    HMODULE hModule = nullptr;
    char szModule[MAX_MODULE_NAME32 + 1] = {};
    char szExePath[MAX_PATH] = {};
};

struct THREADENTRY32 {
    DWORD dwSize = 0;
    DWORD cntUsage = 0;
    DWORD th32ThreadID = 0;
    DWORD th32OwnerProcessID = 0;
    LONG tpBasePri = 0;
    LONG tpDeltaPri = 0;
    DWORD dwFlags = 0;
};

// The smallest dwSize each read accepts: the records' sizes on 32-bit Windows, which callers
// written for it pass as numbers.
constexpr DWORD kProcessEntrySize32 = 296;
constexpr DWORD kModuleEntrySize32 = 548;
constexpr DWORD kThreadEntrySize32 = 28;

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry);
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry);
BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry);
BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry);
BOOL Thread32First(HANDLE snapshot, THREADENTRY32* entry);
BOOL Thread32Next(HANDLE snapshot, THREADENTRY32* entry);

// One process as the snapshots and the process-status calls see it.
struct ModuleRecord {
    std::string name;  // file name
    std::string path;  // Windows path
    std::uintptr_t base = 0;
    DWORD size = 0;
};

struct ProcessRecord {
    DWORD pid = 0;
    DWORD parentPid = 0;
    std::string exeFile;    // the image's file name, or the plain name of a process we cannot read
    std::string imagePath;  // Windows path of the image; empty when unreadable or outside the machine
    std::vector<DWORD> threadIds;  // read when asked for
    DWORD threadCount = 0;
    std::vector<ModuleRecord> modules;  // filled when asked for; the image first
    bool modulesReadable = true;
};

// Reads one process from /proc (modules too when asked); nullopt when there is no such process.
// With a scripted source, reads from that source.
std::optional<ProcessRecord> ReadProcess(DWORD pid, bool withModules);
// Without `withImage` the image's path and name are not read; asked for threads alone, nothing but
// the thread ids and the process id is.
std::vector<ProcessRecord> ReadProcesses(bool withModules, bool withThreads = true, bool withImage = true);

// Tests may replace /proc by a scripted list where Linux cannot produce the situation (an image
// carrying a version resource). An empty function goes back to /proc. Scripted processes can be
// opened, queried, suspended (counts only) and terminated (they leave the list).
using ProcessSource = std::function<std::vector<ProcessRecord>()>;
void SetProcessSourceForTesting(ProcessSource source);
bool IsScriptedProcessSource();
// Counts the scripted sources set so far: what a scripted process's handles remember in place of
// a start time, so counts kept for one script never carry over to the next.
unsigned long long ScriptedSourceGeneration();
// Marks a scripted process as ended: it leaves the lists.
void EndScriptedProcess(DWORD pid);

}  // namespace win
