/*
 * Emulates the Windows Tool Help snapshot calls over Linux /proc, or over a scripted process list
 * that tests install. ReadFromProc turns one process id into a ProcessRecord, and ReadProcess and
 * ReadProcesses choose between the scripted list and /proc. CreateToolhelp32Snapshot fills a
 * Snapshot kernel object, which the First/Next calls walk through ReadEntry. Module entries are
 * all built when the snapshot is made, while process and thread entries from /proc are read one
 * listed pid at a time as ReadEntry runs past what it already has. The scripted source, its ended
 * pids and its generation counter are shared globals guarded by one mutex.
 */
#include "os/processes/ToolHelp.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <unistd.h>

#include "os/processes/KernelObject.h"
#include "os/machine/Machine.h"
#include "os/processes/internal/ProcFs.h"
#include "os/types/WinError.h"

namespace win {

namespace {

// Every access to the three globals below takes this lock, ScriptedList included, so a source
// function runs while it is held.
std::mutex gSourceMutex;
// An empty function means /proc is read.
ProcessSource gSource;
// Pids ended through EndScriptedProcess are filtered out of every scripted list, and the set is
// cleared when a new source is set.
std::set<DWORD> gEndedScripted;
// Incremented on every SetProcessSourceForTesting call, including calls that set an empty source.
unsigned long long gGeneration = 0;

// Returns the text after the last backslash, or the whole string when there is none:
// C:\WINDOWS\NOTEPAD.EXE gives NOTEPAD.EXE.
std::string LastComponent(const std::string& windowsPath) {
    const auto slash = windowsPath.find_last_of('\\');
    return slash == std::string::npos ? windowsPath : windowsPath.substr(slash + 1);
}

// `driveC` is the machine's resolved drive C: of a listing, worked out once for all its processes.
std::optional<ProcessRecord> ReadFromProc(DWORD pid, bool withModules, bool withThreads, bool withImage,
                                          const std::optional<std::filesystem::path>& driveC) {
    // The thread-only path never reads stat, so such records keep parentPid 0 and an empty
    // exeFile.
    if (withThreads && !withImage && !withModules) {
        // Thread ids alone: the listing of the process's threads is all there is to read.
        ProcessRecord record;
        record.pid = pid;
        record.threadIds = procfs::ListThreads(pid);
        record.threadCount = static_cast<DWORD>(record.threadIds.size());
        if (record.threadIds.empty()) return std::nullopt;  // ended since the listing
        return record;
    }
    // A failed stat read means the process is gone, and nullopt lets callers drop it.
    const auto stat = procfs::ReadStat(pid);
    if (!stat) return std::nullopt;
    ProcessRecord record;
    record.pid = pid;
    record.parentPid = stat->parentPid;
    record.threadCount = stat->threadCount;
    // The image link is followed only when a path or modules are wanted; otherwise the stat name
    // becomes exeFile.
    const auto host = withImage || withModules ? procfs::ImageHostPath(pid) : std::nullopt;
    if (host) {
        // A listing passes its once-resolved drive C: so it is not resolved again per process; a
        // single-process read passes nullopt and uses the one-argument overload.
        auto path = driveC ? procfs::MachinePath(*host, *driveC) : procfs::MachinePath(*host);
        if (path) {
            record.imagePath = *path;
            record.exeFile = LastComponent(*path);
        } else {
            // An image outside the machine keeps its host file name and leaves imagePath empty.
            record.exeFile = host->filename().string();
        }
    } else {
        // When the image cannot be read, the stat command name is used and no path is set.
        record.exeFile = stat->comm;
    }
    if (withThreads) {
        record.threadIds = procfs::ListThreads(pid);
        // Replaces the stat thread count so that the count matches the listed ids.
        record.threadCount = static_cast<DWORD>(record.threadIds.size());
    }
    if (withModules) {
        const auto mappings = procfs::ReadFileMappings(pid);
        // When the maps cannot be read, modules stay empty and modulesReadable is false, which
        // CreateToolhelp32Snapshot reports as ERROR_ACCESS_DENIED.
        record.modulesReadable = mappings.has_value();
        if (mappings) {
            for (const auto& mapping : *mappings) {
                // Mappings outside the machine are dropped.
                auto path = procfs::MachinePath(mapping.path);
                if (!path) continue;
                ModuleRecord module;
                module.name = LastComponent(*path);
                module.path = *path;
                module.base = mapping.start;
                // Clamped to the DWORD range: a mapping spanning 0x100000000 bytes or more gets
                // size 0xFFFFFFFF.
                module.size = static_cast<DWORD>(std::min<std::uintptr_t>(mapping.end - mapping.start, 0xFFFFFFFFu));
                record.modules.push_back(std::move(module));
            }
            // Moves the image module to the front and keeps the rest in address order, so [a, b,
            // image, c] becomes [image, a, b, c]; nothing moves when no module path equals
            // imagePath.
            const auto image = std::find_if(record.modules.begin(), record.modules.end(),
                                            [&](const ModuleRecord& m) { return m.path == record.imagePath; });
            if (image != record.modules.end()) std::rotate(record.modules.begin(), image, image + 1);
        }
    }
    return record;
}

// Returns nullopt when no source is set, which tells callers to read /proc instead.
std::optional<std::vector<ProcessRecord>> ScriptedList() {
    std::lock_guard lock(gSourceMutex);
    if (!gSource) return std::nullopt;
    auto list = gSource();
    std::erase_if(list, [](const ProcessRecord& p) { return gEndedScripted.count(p.pid) != 0; });
    // The count is derived from the thread ids and overrides any threadCount the source gave.
    for (auto& process : list) process.threadCount = static_cast<DWORD>(process.threadIds.size());
    return list;
}

// Truncates to N - 1 characters and zero-fills the rest, so the field always ends in NUL: "abcdef"
// copied into char[4] leaves "abc" and a NUL.
template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    const std::size_t count = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), count);
    std::memset(field + count, 0, N - count);
}

// pcPriClassBase is the same fixed value for every process. szExeFile holds the full image path
// only when fullPaths is set and a path is known; otherwise it holds the file name or plain name.
PROCESSENTRY32 ProcessEntryOf(const ProcessRecord& process, bool fullPaths) {
    PROCESSENTRY32 entry;
    entry.th32ProcessID = process.pid;
    entry.th32ParentProcessID = process.parentPid;
    entry.cntThreads = process.threadCount;
    entry.pcPriClassBase = 8;
    CopyText(entry.szExeFile, fullPaths && !process.imagePath.empty() ? process.imagePath : process.exeFile);
    return entry;
}

// This is the kernel object behind a snapshot handle. First/Next hand out the three entry vectors
// through their cursors, listed and nextListed drive the lazy reads from /proc, and mutex
// serialises ReadEntry calls on one handle.
class Snapshot : public KernelObject {
public:
    std::mutex mutex;
    std::vector<PROCESSENTRY32> processes;
    std::vector<MODULEENTRY32> modules;
    std::vector<THREADENTRY32> threads;
    // Each cursor is the index of the next entry to hand out from its vector.
    std::size_t nextProcess = 0, nextModule = 0, nextThread = 0;

    // The processes listed when the snapshot was taken are read one at a time as the entries are
    // asked for, so a caller can let its loop run between two; what was read stays as it was.
    std::vector<DWORD> listed;
    std::size_t nextListed = 0;
    // CreateToolhelp32Snapshot sets these before registering the handle; they decide which vectors
    // Add fills and how process names appear.
    bool withProcesses = false, withThreads = false, fullPaths = false;
    // Reused for every lazily read process; it stays nullopt in a thread-only snapshot.
    std::optional<std::filesystem::path> driveC;

    // One process can add a process entry and many thread entries, so a read made for
    // Process32Next may also fill threads ahead of Thread32Next.
    void Add(const ProcessRecord& process) {
        if (withProcesses) processes.push_back(ProcessEntryOf(process, fullPaths));
        if (!withThreads) return;
        for (const DWORD tid : process.threadIds) {
            THREADENTRY32 entry;
            entry.th32ThreadID = tid;
            entry.th32OwnerProcessID = process.pid;
            // Every thread entry gets the same fixed base priority.
            entry.tpBasePri = 8;
            threads.push_back(entry);
        }
    }

    // Reads listed processes until one adds entries to `list` or none is left; false then.
    template <class Entry>
    bool ReadMore(const std::vector<Entry>& list) {
        // ReadFromProc is asked for the image only when process entries are wanted, so a
        // thread-only snapshot takes its cheaper thread-ids path.
        const std::size_t had = list.size();
        // Example: with `list` at size 3 and listed pids [10, 11] where 10 has ended, the loop
        // reads 10 and adds nothing, then reads 11, stops at size 4 and returns true.
        while (list.size() == had && nextListed < listed.size()) {
            // A process that ended since the listing is simply left out.
            if (auto record = ReadFromProc(listed[nextListed++], false, withThreads, withProcesses, driveC))
                Add(*record);
        }
        return list.size() > had;
    }
};

// This is the shared body of the six First/Next calls. The member pointers choose which vector and
// cursor of the Snapshot to use.
template <class Entry>
BOOL ReadEntry(HANDLE handle, Entry* entry, DWORD minSize, bool first,
               std::vector<Entry> Snapshot::*list, std::size_t Snapshot::*next) {
    // A handle that is not a snapshot fails as an invalid handle.
    auto snapshot = LookupHandleAs<Snapshot>(handle);
    if (!snapshot) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // An entry smaller than the 32-bit record size is refused before the cursor moves.
    if (entry == nullptr || entry->dwSize < minSize) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    std::lock_guard lock(snapshot->mutex);
    std::size_t& position = (*snapshot).*next;
    // First rewinds only this cursor: entries already read are handed out again unchanged, and
    // reading from /proc resumes where it stopped.
    if (first) position = 0;
    const auto& entries = (*snapshot).*list;
    // ReadMore adds only process and thread entries, so a module cursor at the end always gets
    // ERROR_NO_MORE_FILES.
    if (position >= entries.size() && !snapshot->ReadMore(entries)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    // The stored entry carries dwSize 0, so the caller's size is saved and written back after the
    // copy.
    const DWORD size = entry->dwSize;
    *entry = entries[position++];
    entry->dwSize = size;
    return TRUE;
}

}  // namespace

// All three changes happen under one lock, so a reader sees either the old script or the new one.
void SetProcessSourceForTesting(ProcessSource source) {
    std::lock_guard lock(gSourceMutex);
    gSource = std::move(source);
    gEndedScripted.clear();
    ++gGeneration;
}

bool IsScriptedProcessSource() {
    std::lock_guard lock(gSourceMutex);
    return static_cast<bool>(gSource);
}

unsigned long long ScriptedSourceGeneration() {
    std::lock_guard lock(gSourceMutex);
    return gGeneration;
}

// Only scripted lists consult this set; /proc reads never do.
void EndScriptedProcess(DWORD pid) {
    std::lock_guard lock(gSourceMutex);
    gEndedScripted.insert(pid);
}

// With a script, a pid it does not list gives nullopt without falling back to /proc, and
// withModules is ignored.
std::optional<ProcessRecord> ReadProcess(DWORD pid, bool withModules) {
    if (auto list = ScriptedList()) {
        for (auto& process : *list) {
            if (process.pid != pid) continue;
            // A scripted process without modules has at least its image, as on Windows.
            if (process.modules.empty() && !process.imagePath.empty())
                process.modules.push_back({LastComponent(process.imagePath), process.imagePath, 0, 0});
            for (std::size_t i = 0; i < process.modules.size(); ++i)
                if (process.modules[i].base == 0) process.modules[i].base = 0x400000 + i * 0x100000;
            return process;
        }
        return std::nullopt;
    }
    // A lone read always asks for threads and image and resolves drive C: for each path.
    return ReadFromProc(pid, withModules, true, true, std::nullopt);
}

std::vector<ProcessRecord> ReadProcesses(bool withModules, bool withThreads, bool withImage) {
    // The scripted list is returned whole, whatever the three flags say.
    if (auto list = ScriptedList()) return *list;
    std::vector<ProcessRecord> out;
    // Resolved once and shared by every ReadFromProc, and only when paths will be mapped.
    const auto driveC = withImage || withModules ? procfs::CanonicalDriveC() : std::nullopt;
    for (const DWORD pid : procfs::ListProcesses()) {
        // A process that ended since the listing is simply left out.
        if (auto record = ReadFromProc(pid, withModules, withThreads, withImage, driveC)) out.push_back(std::move(*record));
    }
    return out;
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
    // At least one of the four snapshot bits must be set; a heap-list-only request passes this
    // check and gets a snapshot with no entries.
    if ((flags & TH32CS_SNAPALL) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto snapshot = std::make_shared<Snapshot>();
    if ((flags & TH32CS_SNAPMODULE) != 0) {
        // processId 0 stands for the calling process.
        const DWORD pid = processId == 0 ? static_cast<DWORD>(getpid()) : processId;
        const auto process = ReadProcess(pid, true);
        // An unknown pid fails with ERROR_INVALID_PARAMETER and unreadable maps fail with
        // ERROR_ACCESS_DENIED; no handle is made in either case.
        if (!process) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        if (!process->modulesReadable) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        for (const auto& module : process->modules) {
            MODULEENTRY32 entry;
            // Every module gets fixed id and usage counts, and hModule equals the base address.
            entry.th32ModuleID = 1;
            entry.th32ProcessID = pid;
            entry.GlblcntUsage = entry.ProccntUsage = 0xFFFF;
            entry.modBaseAddr = reinterpret_cast<BYTE*>(module.base);
            entry.modBaseSize = module.size;
            entry.hModule = reinterpret_cast<HMODULE>(module.base);
            CopyText(entry.szModule, module.name);
            CopyText(entry.szExePath, module.path);
            snapshot->modules.push_back(entry);
        }
    }
    if ((flags & (TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD)) != 0) {
        // Windows 9x names a process by its image's full path, the NT family by its file name.
        snapshot->fullPaths = CurrentMachine().Is9x();
        snapshot->withProcesses = (flags & TH32CS_SNAPPROCESS) != 0;
        snapshot->withThreads = (flags & TH32CS_SNAPTHREAD) != 0;
        // Scripted processes are added whole right away, while /proc processes are only listed
        // here and read as their entries are asked for.
        if (auto list = ScriptedList()) {
            for (const auto& process : *list) snapshot->Add(process);
        } else {
            // A snapshot of threads alone names no image: every process's image path is not read for it.
            if (snapshot->withProcesses) snapshot->driveC = procfs::CanonicalDriveC();
            snapshot->listed = procfs::ListProcesses();
        }
    }
    // Every field is set before registration, so ReadEntry never sees a half-built snapshot.
    return RegisterHandle(std::move(snapshot));
}

// Each First/Next pair shares one cursor: First rewinds it and Next continues from it.
BOOL Process32First(HANDLE s, PROCESSENTRY32* e) {
    return ReadEntry(s, e, kProcessEntrySize32, true, &Snapshot::processes, &Snapshot::nextProcess);
}
BOOL Process32Next(HANDLE s, PROCESSENTRY32* e) {
    return ReadEntry(s, e, kProcessEntrySize32, false, &Snapshot::processes, &Snapshot::nextProcess);
}
BOOL Module32First(HANDLE s, MODULEENTRY32* e) {
    return ReadEntry(s, e, kModuleEntrySize32, true, &Snapshot::modules, &Snapshot::nextModule);
}
BOOL Module32Next(HANDLE s, MODULEENTRY32* e) {
    return ReadEntry(s, e, kModuleEntrySize32, false, &Snapshot::modules, &Snapshot::nextModule);
}
BOOL Thread32First(HANDLE s, THREADENTRY32* e) {
    return ReadEntry(s, e, kThreadEntrySize32, true, &Snapshot::threads, &Snapshot::nextThread);
}
BOOL Thread32Next(HANDLE s, THREADENTRY32* e) {
    return ReadEntry(s, e, kThreadEntrySize32, false, &Snapshot::threads, &Snapshot::nextThread);
}

}  // namespace win
