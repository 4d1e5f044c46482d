#include "os/files/RebootOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "os/files/MachineFiles.h"
#include "os/files/internal/FileCommon.h"
#include "os/files/Files.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/machine/Paths.h"
#include "os/shell/CsidlFolders.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "os/machine/internal/HostPaths.h"

namespace win {

namespace {

// Nothing runs yet at a restart, so read-only flags and running images do not stand in the way.
// A folder goes only when it is empty, as Windows does it.
RebootOperationResult Delete(const Machine& machine, const std::string& windowsPath,
                             const RebootDeleteRefusal& refusal) {
    RebootOperationResult result{windowsPath, "", false, ERROR_SUCCESS};
    // Deleted by its name in its folder held open: a link on the way is refused, one at the end
    // goes itself.
    const auto place = ReachMachinePlace(machine, windowsPath);
    if (!place) {
        result.error = GetLastError();
        return result;
    }
    if (!place->exists) {
        result.error = ERROR_FILE_NOT_FOUND;
        return result;
    }
    // Judged as what the name reaches now, which a short name may not have named when recorded.
    if (refusal && refusal(WindowsPath(machine, place->host).value_or(windowsPath), S_ISDIR(place->info.st_mode))) {
        result.error = ERROR_ACCESS_DENIED;
        return result;
    }
    if (unlinkat(place->folder.Get(), place->name.c_str(), S_ISDIR(place->info.st_mode) ? AT_REMOVEDIR : 0) != 0) {
        result.error = ErrorFromErrno(errno);
        return result;
    }
    ForgetAttributes(machine, place->host.string());
    result.done = true;
    return result;
}

RebootOperationResult Rename(const Machine& machine, const std::string& from, const std::string& to, bool replace) {
    RebootOperationResult result{from, to, false, ERROR_SUCCESS};
    // Both names in their folders held open: a link on either way is refused.
    const auto source = ReachMachinePlace(machine, from);
    if (!source) {
        result.error = GetLastError();
        return result;
    }
    if (!source->exists) {
        result.error = ERROR_FILE_NOT_FOUND;
        return result;
    }
    const auto target = ReachMachinePlace(machine, to);
    if (!target) {
        result.error = GetLastError();
        return result;
    }
    if (target->exists && target->host != source->host && (!replace || S_ISDIR(target->info.st_mode))) {
        result.error = ERROR_ALREADY_EXISTS;
        return result;
    }
    if (renameat(source->folder.Get(), source->name.c_str(), target->folder.Get(), target->name.c_str()) != 0) {
        result.error = ErrorFromErrno(errno);
        return result;
    }
    MoveAttributes(machine, source->host.string(), target->host.string());
    result.done = true;
    return result;
}

// Where WinInit.ini stands on the machine.
std::string WinInitPath(const Machine& machine) { return LayoutOf(machine).windows + "\\WinInit.ini"; }

// The lines of the machine's file, without their line ends; nullopt when it is not there or is
// not a plain file reached without a link.
std::optional<std::vector<std::string>> ReadLines(const Machine& machine, const std::string& windowsPath) {
    const auto place = ReachMachinePlace(machine, windowsPath);
    if (!place || !place->exists || !S_ISREG(place->info.st_mode)) return std::nullopt;
    const FileDescriptor fd(OpenPlainFile(place->folder.Get(), place->name.c_str(), O_RDONLY, &place->info));
    if (fd.Get() < 0) return std::nullopt;
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        content.append(buffer, static_cast<size_t>(got));
    }
    std::vector<std::string> lines;
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool IsSectionLine(const std::string& line) {
    const std::string trimmed(TrimBlanks(line));
    return !trimmed.empty() && trimmed.front() == '[';
}

// Puts the new content in place through a temporary beside it, in its folder held open.
void WriteThroughTemporary(const Machine& machine, const std::string& windowsPath, const std::string& content) {
    const auto place = ReachMachinePlace(machine, windowsPath);
    if (!place || (place->exists && S_ISLNK(place->info.st_mode))) throw std::runtime_error("cannot write " + windowsPath);
    std::string temporary;
    const int fd = CreateTempAt(place->folder.Get(), place->name, temporary, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + windowsPath);
    bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ok = fchmod(fd, 0644) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok || renameat(place->folder.Get(), temporary.c_str(), place->folder.Get(), place->name.c_str()) != 0) {
        unlinkat(place->folder.Get(), temporary.c_str(), 0);
        throw std::runtime_error("cannot write " + windowsPath);
    }
}

// The entries of WinInit.ini's "[Rename]" section: a delete ("NUL=", "DIRNUL=") by the long name the
// comment before it gives, where it gives one; a rename of `value` over `key`.
struct WinInitEntry {
    std::string key;
    std::string value;
    bool remove = false;
};

// Calls `entry` for each entry of the section and `other` for every line outside it.
void ReadWinInit(const std::vector<std::string>& lines, const std::function<void(const WinInitEntry&)>& entry,
                 const std::function<void(const std::string&)>& other) {
    bool inRename = false;
    std::string longName;
    for (const auto& line : lines) {
        if (IsSectionLine(line)) {
            inRename = EqualsNoCase(TrimBlanks(line), "[Rename]");
            longName.clear();
        } else if (inRename) {
            const std::string trimmed(TrimBlanks(line));
            if (trimmed.starts_with(kWinInitLongName)) {
                longName = trimmed.substr(kWinInitLongName.size());
                continue;
            }
            const size_t eq = trimmed.find('=');
            if (eq == std::string::npos || trimmed[0] == ';') continue;
            const std::string key(TrimBlanks(trimmed.substr(0, eq)));
            const std::string value(TrimBlanks(trimmed.substr(eq + 1)));
            const bool remove = EqualsNoCase(key, "NUL") || EqualsNoCase(key, "DIRNUL");
            entry({key, remove && !longName.empty() ? longName : value, remove});
            longName.clear();
            continue;
        }
        other(line);
    }
}

// The paths WinInit.ini's "[Rename]" section deletes.
std::vector<std::string> WinInitDeletes(const Machine& machine) {
    std::vector<std::string> paths;
    const auto lines = ReadLines(machine, WinInitPath(machine));
    if (!lines) return paths;
    ReadWinInit(*lines, [&](const WinInitEntry& e) { if (e.remove) paths.push_back(e.value); },
                [](const std::string&) {});
    return paths;
}

// Windows 9x: "NUL=path" (and "DIRNUL=path") deletes, "new=old" renames over the new name.
void ApplyWinInit(const Machine& machine, std::vector<RebootOperationResult>& results,
                  const RebootDeleteRefusal& refusal) {
    const std::string file = WinInitPath(machine);
    const auto lines = ReadLines(machine, file);
    if (!lines) return;
    std::string kept;
    std::size_t keptLines = 0;
    ReadWinInit(
        *lines,
        [&](const WinInitEntry& e) {
            results.push_back(e.remove ? Delete(machine, e.value, refusal) : Rename(machine, e.value, e.key, true));
        },
        [&](const std::string& line) {
            kept += line + "\r\n";
            ++keptLines;
        });
    // Written only when a line of the section went: a file without one is left as it is.
    if (keptLines != lines->size()) WriteThroughTemporary(machine, file, kept);
}

}  // namespace

std::vector<RebootOperationResult> ApplyPendingRebootOperations(const Machine& machine,
                                                                const RebootDeleteRefusal& refusal) {
    std::vector<RebootOperationResult> results;
    std::int64_t lastId = 0;
    for (const auto& op : PendingOperations(machine)) {
        lastId = op.id;
        if (op.target) {
            results.push_back(Rename(machine, op.source, *op.target, (op.flags & MOVEFILE_REPLACE_EXISTING) != 0));
        } else {
            results.push_back(Delete(machine, op.source, refusal));
        }
    }
    ClearPendingOperations(machine, lastId);
    if (machine.Is9x()) ApplyWinInit(machine, results, refusal);
    return results;
}

bool IsDeletePendingUntilReboot(const std::string& windowsPath) {
    const Machine& machine = CurrentMachine();
    const auto wanted = HostPath(windowsPath);
    if (!wanted) return false;
    const auto atOrBelow = [&](const std::string& pending) {
        const auto host = HostPath(pending);
        if (!host) return false;
        const auto rest = host->lexically_relative(*wanted);
        return !rest.empty() && *rest.begin() != "..";
    };
    for (const auto& op : PendingOperations(machine))
        if (!op.target && atOrBelow(op.source)) return true;
    if (machine.Is9x())
        for (const std::string& path : WinInitDeletes(machine))
            if (atOrBelow(path)) return true;
    return false;
}

}  // namespace win
