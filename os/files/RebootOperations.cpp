#include "os/files/RebootOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "os/files/internal/FileCommon.h"
#include "os/files/Files.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/machine/Paths.h"
#include "os/shell/CsidlFolders.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "os/machine/internal/HostPaths.h"

namespace win {

namespace fs = std::filesystem;

namespace {

// Nothing runs yet at a restart, so read-only flags and running images do not stand in the way.
// A folder goes only when it is empty, as Windows does it.
RebootOperationResult Delete(const Machine& machine, const std::string& windowsPath) {
    RebootOperationResult result{windowsPath, "", false, ERROR_SUCCESS};
    const auto host = ResolveFilePath(machine, windowsPath, true, result.error);
    if (!host) return result;
    // Deleted by its name in its open folder: a link swapped in on the way leads nowhere else.
    const FileDescriptor folder(OpenFolderHolding(machine, *host));
    if (folder.Get() < 0) {
        result.error = GetLastError();
        return result;
    }
    const std::string name = host->filename().string();
    struct stat st {};
    if (fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        unlinkat(folder.Get(), name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
        result.error = ErrorFromErrno(errno);
        return result;
    }
    ForgetAttributes(machine, host->string());
    result.done = true;
    return result;
}

RebootOperationResult Rename(const Machine& machine, const std::string& from, const std::string& to, bool replace) {
    RebootOperationResult result{from, to, false, ERROR_SUCCESS};
    const auto source = ResolveFilePath(machine, from, true, result.error);
    if (!source) return result;
    const auto target = ResolveFilePath(machine, to, false, result.error);
    if (!target) return result;
    struct stat st {};
    if (lstat(target->c_str(), &st) == 0 && *target != *source) {
        if (!replace || S_ISDIR(st.st_mode)) {
            result.error = ERROR_ALREADY_EXISTS;
            return result;
        }
    }
    if (rename(source->c_str(), target->c_str()) != 0) {
        result.error = ErrorFromErrno(errno);
        return result;
    }
    MoveAttributes(machine, source->string(), target->string());
    result.done = true;
    return result;
}

// The lines of the file, without their line ends.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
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

void WriteThroughTemporary(const fs::path& file, const std::string& content) {
    std::string temporary = (file.parent_path() / ".wininit-XXXXXX").string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) throw std::runtime_error("cannot write " + file.string());
    bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ok = fchmod(fd, 0644) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + file.string());
    }
}

// The paths WinInit.ini's "[Rename]" section deletes ("NUL=" and "DIRNUL=").
std::vector<std::string> WinInitDeletes(const Machine& machine) {
    std::vector<std::string> paths;
    DWORD error = ERROR_SUCCESS;
    const auto file = ResolveFilePath(machine, LayoutOf(machine).windows + "\\WinInit.ini", true, error);
    if (!file) return paths;
    bool inRename = false;
    for (const auto& line : ReadLines(*file)) {
        if (IsSectionLine(line)) {
            inRename = EqualsNoCase(TrimBlanks(line), "[Rename]");
            continue;
        }
        const size_t eq = line.find('=');
        if (!inRename || eq == std::string::npos) continue;
        const std::string key(TrimBlanks(line.substr(0, eq)));
        if (EqualsNoCase(key, "NUL") || EqualsNoCase(key, "DIRNUL")) paths.emplace_back(TrimBlanks(line.substr(eq + 1)));
    }
    return paths;
}

// Windows 9x: "NUL=path" (and "DIRNUL=path") deletes, "new=old" renames over the new name.
void ApplyWinInit(const Machine& machine, std::vector<RebootOperationResult>& results) {
    DWORD error = ERROR_SUCCESS;
    const auto file = ResolveFilePath(machine, LayoutOf(machine).windows + "\\WinInit.ini", true, error);
    if (!file) return;
    const auto lines = ReadLines(*file);
    std::string kept;
    bool inRename = false;
    bool changed = false;
    for (const auto& line : lines) {
        if (IsSectionLine(line)) {
            inRename = EqualsNoCase(TrimBlanks(line), "[Rename]");
        } else if (inRename) {
            changed = true;
            const size_t eq = line.find('=');
            const std::string trimmed(TrimBlanks(line));
            if (eq == std::string::npos || trimmed.empty() || trimmed[0] == ';') continue;
            const std::string key(TrimBlanks(line.substr(0, eq)));
            const std::string value(TrimBlanks(line.substr(eq + 1)));
            if (EqualsNoCase(key, "NUL") || EqualsNoCase(key, "DIRNUL")) {
                results.push_back(Delete(machine, value));
            } else {
                results.push_back(Rename(machine, value, key, true));
            }
            continue;
        }
        kept += line + "\r\n";
    }
    if (changed) WriteThroughTemporary(*file, kept);
}

}  // namespace

std::vector<RebootOperationResult> ApplyPendingRebootOperations(const Machine& machine) {
    std::vector<RebootOperationResult> results;
    std::int64_t lastId = 0;
    for (const auto& op : PendingOperations(machine)) {
        lastId = op.id;
        if (op.target) {
            results.push_back(Rename(machine, op.source, *op.target, (op.flags & MOVEFILE_REPLACE_EXISTING) != 0));
        } else {
            results.push_back(Delete(machine, op.source));
        }
    }
    ClearPendingOperations(machine, lastId);
    if (machine.Is9x()) ApplyWinInit(machine, results);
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
