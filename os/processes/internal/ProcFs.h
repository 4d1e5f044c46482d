#pragma once
// What /proc tells about processes and threads, for the Tool Help and process services.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "os/types/WinTypes.h"

namespace win::procfs {

struct Stat {
    DWORD pid = 0;
    char state = '?';
    DWORD parentPid = 0;
    DWORD threadCount = 0;
    unsigned long long startTime = 0;  // clock ticks since boot; tells a reused id apart
    std::string comm;
};

// /proc/ID/stat of a process or of a thread (a thread id works too).
std::optional<Stat> ReadStat(DWORD id);
// Process ids in ascending order.
std::vector<DWORD> ListProcesses();
// Thread ids of a process in ascending order (empty when it is gone or unreadable).
std::vector<DWORD> ListThreads(DWORD pid);
// The process a thread belongs to.
std::optional<DWORD> OwnerProcess(DWORD tid);
// The host path of a process's image; nullopt when it cannot be read (another user's process,
// a kernel thread, a process that ended).
std::optional<std::filesystem::path> ImageHostPath(DWORD pid);
// Device and inode of the image, as the process sees it.
std::optional<std::pair<dev_t, ino_t>> ImageFileId(DWORD pid);

struct Mapping {
    std::filesystem::path path;
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};
// The file-backed mappings of /proc/PID/maps, one per file, in address order of first
// appearance, spanning from the file's lowest to its highest address. nullopt when unreadable.
std::optional<std::vector<Mapping>> ReadFileMappings(DWORD pid);

// The Windows path of a host path inside the current machine (symbolic links in the machine
// folder's own location are allowed for), nullopt outside it.
std::optional<std::string> MachinePath(const std::filesystem::path& hostPath);
// The same with the machine's drive C: as CanonicalDriveC gives it, for callers that map many paths.
std::optional<std::string> MachinePath(const std::filesystem::path& hostPath,
                                       const std::filesystem::path& canonicalDriveC);
// The machine's drive C: with its links resolved; nullopt when it cannot be resolved.
std::optional<std::filesystem::path> CanonicalDriveC();

}  // namespace win::procfs
