/*
 * Serves the process environment as variables derived from the machine, with a process-wide
 * override map on top. EnvironmentValue looks in gOverrides first, where a nullopt entry hides a
 * variable. It then rebuilds MachineEnvironment for the current machine on every call and scans
 * it. GetEnvironmentVariable, SetEnvironmentVariable and ExpandEnvironmentStrings all rest on
 * these two sources, and names are compared without regard to case in both.
 */
#include "os/processes/Environment.h"

#include <cstring>
#include <map>
#include <mutex>

#include "os/files/internal/FileCommon.h"
#include "os/shell/CsidlFolders.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace win {

namespace {

// Ordering by LessNoCase makes the map treat "path" and "PATH" as one key, so a later Set replaces
// the earlier spelling's value.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return LessNoCase(a, b); }
};

// Guards gOverrides against concurrent Set and lookup calls.
std::mutex gOverridesMutex;
// The process's own changes: a value, or nullopt for a removed variable.
std::map<std::string, std::optional<std::string>, NoCaseLess> gOverrides;

}  // namespace

std::vector<std::pair<std::string, std::string>> MachineEnvironment(const Machine& machine) {
    const FolderLayout l = LayoutOf(machine);
    std::vector<std::pair<std::string, std::string>> env;
    // A 9x machine returns this short list early, with no user or profile variables.
    if (machine.Is9x()) {
        env = {{"winbootdir", l.windows},
               {"windir", l.windows},
               {"TEMP", l.temp},
               {"TMP", l.temp},
               {"PATH", l.windows + ";" + l.windows + "\\COMMAND"},
               {"COMSPEC", l.windows + "\\COMMAND.COM"},
               {"PROMPT", "$p$g"}};
        return env;
    }
    // Drops the two-character drive prefix, so HOMEDRIVE ("C:") followed by HOMEPATH gives back
    // USERPROFILE; userProfile must start with "C:".
    const std::string homePath = l.userProfile.substr(2);
    env = {{"ComSpec", l.system + "\\cmd.exe"},
           {"HOMEDRIVE", "C:"},
           {"HOMEPATH", homePath},
           {"OS", "Windows_NT"},
           {"Path", l.system + ";" + l.windows + ";" + l.system + "\\Wbem"},
           {"PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH"},
           {"SystemDrive", "C:"},
           {"SystemRoot", l.windows},
           {"TEMP", l.temp},
           {"TMP", l.temp},
           {"USERNAME", machine.UserName()},
           {"USERPROFILE", l.userProfile},
           {"windir", l.windows}};
    // Every NT kind but NT4 gets these four, appended at the end so the earlier order stays fixed.
    if (machine.Os() != OsKind::Nt4) {
        env.insert(env.end(), {{"ALLUSERSPROFILE", l.allUsers},
                               {"APPDATA", SpecialFolderPath(machine, CSIDL_APPDATA)},
                               {"CommonProgramFiles", l.commonFiles},
                               {"ProgramFiles", l.programFiles}});
    }
    return env;
}

std::optional<std::string> EnvironmentValue(const std::string& name) {
    {
        std::lock_guard lock(gOverridesMutex);
        // The lock is released before MachineEnvironment is computed; a found nullopt returns at
        // once and masks the machine's value.
        if (const auto it = gOverrides.find(name); it != gOverrides.end()) return it->second;
    }
    for (const auto& [key, value] : MachineEnvironment(CurrentMachine()))
        if (EqualsNoCase(key, name)) return value;
    return std::nullopt;
}

DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto value = EnvironmentValue(name);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return CopyToBuffer(*value, buffer, size);
}

BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value) {
    if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(gOverridesMutex);
    // A null value stores nullopt rather than erasing the entry, so a removed variable also hides
    // the machine's own.
    gOverrides[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    return TRUE;
}

std::string ExpandEnvironmentText(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        // Reference "%TEMP%\x" expands TEMP and goes on after the second '%'. For "100%%TEMP%" the
        // empty name at 3..4 emits one '%' and restarts at 4, so "%TEMP%" still expands.
        const size_t open = text.find('%', pos);
        if (open == std::string::npos) break;
        const size_t close = text.find('%', open + 1);
        // A '%' with no partner is copied as written by the final append.
        if (close == std::string::npos) break;
        out.append(text, pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        const auto value = name.empty() ? std::nullopt : EnvironmentValue(name);
        if (value) {
            out += *value;
            pos = close + 1;
        } else {
            // Not a variable: the first '%' stays, and the second may open the next reference.
            out += '%';
            out += name;
            pos = close;
        }
    }
    out.append(text, pos, std::string::npos);
    return out;
}

DWORD ExpandEnvironmentStrings(LPCSTR source, LPSTR buffer, DWORD size) {
    if (source == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string expanded = ExpandEnvironmentText(source);
    // Writes only when the buffer has room for the NUL as well; otherwise nothing is written and
    // the needed size still comes back.
    if (buffer != nullptr && size > expanded.size()) std::memcpy(buffer, expanded.c_str(), expanded.size() + 1);
    return static_cast<DWORD>(expanded.size() + 1);
}

}  // namespace win
