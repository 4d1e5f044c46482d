#include "os/files/RebootOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "os/files/MachineFiles.h"
#include "os/files/internal/FileCommon.h"
#include "os/files/Files.h"
#include "os/road/ShortNames.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/machine/Paths.h"
#include "os/shell/CsidlFolders.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "os/road/internal/Road.h"

namespace win {

namespace {

// Nothing runs yet at a restart, so read-only flags and running images do not stand in the way.
// A folder goes only when it is empty, as Windows does it.
RebootOperationResult Delete(const Machine& machine, const std::string& windowsPath,
                             const RebootDeleteRefusal& refusal, bool exact) {
    RebootOperationResult result{windowsPath, "", false, ERROR_SUCCESS};
    // Deleted by its name in its folder held open: a link on the way is refused, one at the end
    // goes itself. A name recorded as it stood on disk is taken as written or not at all: once it
    // is gone, a twin differing from it only in case is another file.
    const auto place = ReachMachinePlace(machine, windowsPath, false, exact);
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

RebootOperationResult Rename(const Machine& machine, const std::string& from, const std::string& to, bool replace,
                             bool exact) {
    RebootOperationResult result{from, to, false, ERROR_SUCCESS};
    // Both names in their folders held open: a link on either way is refused.
    const auto source = ReachMachinePlace(machine, from, false, exact);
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

// Whether the short path `shortPath` can be what GetShortPathName gave for `longPath`: as many
// names, each the long one (any case) or its short form of the rank it carries. Another program's
// comment before the product's own line names some other file, and is no long name of it.
bool IsShortFormOf(const std::string& shortPath, const std::string& longPath) {
    DWORD error = ERROR_SUCCESS;
    const auto shortParts = MachinePathParts(shortPath, error);
    const auto longParts = MachinePathParts(longPath, error);
    if (!shortParts || !longParts || shortParts->size() != longParts->size()) return false;
    for (size_t i = 0; i < shortParts->size(); ++i) {
        const std::string& brief = (*shortParts)[i];
        const std::string& full = (*longParts)[i];
        if (EqualsNoCase(brief, full)) continue;
        const size_t tilde = brief.rfind('~');
        if (!IsShortForm(brief) || tilde == std::string::npos) return false;
        const size_t dot = brief.find('.', tilde);
        const std::string digits = brief.substr(tilde + 1, dot == std::string::npos ? std::string::npos : dot - tilde - 1);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
        const auto rank = static_cast<std::uint32_t>(std::stoul(digits));
        if (rank == 0 || !EqualsNoCase(ShortNameWithRank(full, rank), brief)) return false;
    }
    return true;
}

// The entries of WinInit.ini's "[Rename]" section: a delete ("NUL=", "DIRNUL=") by the long name the
// comment right before it gives, where that comment is the product's own; a rename of `value` over
// `key`. `lines` are the indexes of the file's lines the entry takes (its comment with it).
struct WinInitEntry {
    std::string key;
    std::string value;
    bool remove = false;
    bool exact = false;  // `value` is the long name as it stood on disk
    std::vector<size_t> lines;
};

// A line's text as the restart reads it: only its line end comes off (ReadLines), never a blank,
// which may belong to a name.
struct WinInitFile {
    std::vector<std::string> lines;
    std::vector<WinInitEntry> entries;
    std::vector<bool> inSection;  // a line of a "[Rename]" section, not the section line itself
};

WinInitFile ReadWinInit(std::vector<std::string> lines) {
    WinInitFile file;
    file.inSection.assign(lines.size(), false);
    bool inRename = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (IsSectionLine(line)) {
            inRename = EqualsNoCase(TrimBlanks(line), "[Rename]");
            continue;
        }
        if (!inRename) continue;
        file.inSection[i] = true;
        const std::string_view text = line;
        if (text.empty() || text[0] == ';') continue;
        const size_t eq = text.find('=');
        if (eq == std::string::npos) continue;
        WinInitEntry entry;
        entry.key = std::string(TrimBlanks(text.substr(0, eq)));
        entry.value = std::string(text.substr(eq + 1));
        entry.remove = EqualsNoCase(entry.key, "NUL") || EqualsNoCase(entry.key, "DIRNUL");
        // The long name belongs to this line alone, and only when it is the line right above it and
        // this line's short path is that long name's short form.
        if (entry.remove && i > 0 && file.inSection[i - 1] && lines[i - 1].starts_with(kWinInitLongName)) {
            const std::string longName = lines[i - 1].substr(kWinInitLongName.size());
            if (IsShortFormOf(entry.value, longName)) {
                entry.value = longName;
                entry.exact = true;
                entry.lines.push_back(i - 1);
            }
        }
        entry.lines.push_back(i);
        file.entries.push_back(std::move(entry));
    }
    file.lines = std::move(lines);
    return file;
}

// The paths WinInit.ini's "[Rename]" section deletes, each with whether it is taken exactly as
// written.
std::vector<std::pair<std::string, bool>> WinInitDeletes(const Machine& machine) {
    std::vector<std::pair<std::string, bool>> paths;
    const auto lines = ReadLines(machine, WinInitPath(machine));
    if (!lines) return paths;
    for (const auto& e : ReadWinInit(*lines).entries)
        if (e.remove) paths.emplace_back(e.value, e.exact);
    return paths;
}

// Windows 9x: "NUL=path" (and "DIRNUL=path") deletes, "new=old" renames over the new name. The file
// is rewritten after each entry without the entries done so far: a restart cut short and run again
// carries out only what was left.
void ApplyWinInit(const Machine& machine, std::vector<RebootOperationResult>& results,
                  const RebootDeleteRefusal& refusal) {
    const std::string file = WinInitPath(machine);
    const auto lines = ReadLines(machine, file);
    if (!lines) return;
    WinInitFile ini = ReadWinInit(*lines);
    // The lines outside the section stay; inside it, only the entries not done yet.
    std::vector<bool> keep(ini.lines.size());
    for (size_t i = 0; i < ini.lines.size(); ++i) keep[i] = !ini.inSection[i];
    for (const auto& e : ini.entries)
        for (const size_t i : e.lines) keep[i] = true;
    const auto rewrite = [&] {
        std::string kept;
        for (size_t i = 0; i < ini.lines.size(); ++i)
            if (keep[i]) kept += ini.lines[i] + "\r\n";
        WriteThroughTemporary(machine, file, kept);
    };
    // Written only when a line of the section goes: a file without one is left as it is. Lines of
    // the section that are no entry go at once.
    const size_t sectionLines = static_cast<size_t>(std::count(ini.inSection.begin(), ini.inSection.end(), true));
    if (sectionLines == 0) return;
    size_t entryLines = 0;
    for (const auto& e : ini.entries) entryLines += e.lines.size();
    if (entryLines != sectionLines) rewrite();
    for (const auto& e : ini.entries) {
        if (e.remove && !e.exact) {
            // Another program's line names its file by a short name, which names the next file
            // sharing its stem once this one is gone: the file it names now is written beside it
            // first, so that a restart run again after a cut takes that file or nothing.
            const auto place = ReachMachinePlace(machine, e.value);
            const auto onDisk = place && place->exists ? WindowsPath(machine, place->host) : std::nullopt;
            if (onDisk && IsShortFormOf(e.value, *onDisk)) {
                ini.lines[e.lines.back()].insert(0, std::string(kWinInitLongName) + *onDisk + "\r\n");
                rewrite();
                RebootOperationResult result = Delete(machine, *onDisk, refusal, true);
                result.source = e.value;
                results.push_back(std::move(result));
            } else {
                results.push_back(Delete(machine, e.value, refusal, false));
            }
        } else {
            results.push_back(e.remove ? Delete(machine, e.value, refusal, true)
                                       : Rename(machine, e.value, e.key, true, false));
        }
        for (const size_t i : e.lines) keep[i] = false;
        rewrite();
    }
}

}  // namespace

std::vector<RebootOperationResult> ApplyPendingRebootOperations(const Machine& machine,
                                                                const RebootDeleteRefusal& refusal) {
    std::vector<RebootOperationResult> results;
    for (const auto& op : PendingOperations(machine)) {
        const bool exact = (op.flags & kPendingExactName) != 0;
        if (op.target) {
            results.push_back(
                Rename(machine, op.source, *op.target, (op.flags & MOVEFILE_REPLACE_EXISTING) != 0, exact));
        } else {
            results.push_back(Delete(machine, op.source, refusal, exact));
        }
        // Each one dropped once done: a restart cut short and run again does only what was left.
        ClearPendingOperations(machine, op.id);
    }
    if (machine.Is9x()) ApplyWinInit(machine, results, refusal);
    return results;
}

bool IsDeletePendingUntilReboot(const std::string& windowsPath) {
    const Machine& machine = CurrentMachine();
    const auto wanted = HostPath(windowsPath);
    if (!wanted) return false;
    // A delete recorded by the name on disk is that name alone, as the restart takes it.
    const auto atOrBelow = [&](const std::string& pending, bool exact) {
        const auto host = exact ? WrittenHostPath(pending) : HostPath(pending);
        if (!host) return false;
        const auto rest = host->lexically_relative(*wanted);
        return !rest.empty() && *rest.begin() != "..";
    };
    for (const auto& op : PendingOperations(machine))
        if (!op.target && atOrBelow(op.source, (op.flags & kPendingExactName) != 0)) return true;
    if (machine.Is9x())
        for (const auto& [path, exact] : WinInitDeletes(machine))
            if (atOrBelow(path, exact)) return true;
    return false;
}

}  // namespace win
