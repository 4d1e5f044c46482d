#include "common/RemovalGuard.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "common/FileVersionInfo.h"
#include "common/modFileFolder.h"
#include "common/modFileFolderInfo.h"
#include "common/modFileFolderReboot.h"
#include "os/files/FileAttributes.h"
#include "os/files/Files.h"
#include "os/files/RebootOperations.h"
#include "os/road/ShortNames.h"
#include "os/machine/Machine.h"
#include "os/machine/MachineSetup.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"

namespace {

constexpr size_t kMaxPath = 260;

// The system's own first-level keys: a class root's, a machine's and a user profile's.
constexpr std::string_view kClassKeys[] = {
    "*", "allfilesystemobjects", "appid", "applications", "clsid", "component categories", "directory", "drive",
    "folder", "interface", "mime", "network", "protocols", "systemfileassociations", "typelib", "unknown",
    "installer", "http", "https", "file", "ftp", "mailto", "htmlfile", "txtfile", "internetshortcut",
    // Executables and what runs them.
    "exefile", "comfile", "batfile", "cmdfile", "piffile", "scrfile", "lnkfile", "dllfile", "regfile", "htafile",
    "vbsfile", "jsfile", "wsffile", "msifile", "cplfile", ".exe", ".com", ".bat", ".cmd", ".pif", ".scr", ".lnk",
    ".dll", ".reg", ".hta", ".vbs", ".js"};
constexpr std::string_view kMachineKeys[] = {"software", "system", "sam", "security", "hardware"};
constexpr std::string_view kUserKeys[] = {
    "software", "control panel", "environment", "appevents", "console", "identities", "keyboard layout", "network",
    "printers", "remoteaccess", "sessioninformation", "system", "unicode program groups", "volatile environment",
    "eudc"};
constexpr std::string_view kConfigKeys[] = {"software", "system"};

// The system's own deeper keys below a Software key (the machine's and each profile's) that a
// definition could name whole; every key above one of them is the system's too, a key below one
// (a threat's own value holder or subkey) is not.
constexpr std::string_view kSoftwareKeys[] = {
    "microsoft\\windows\\currentversion\\run",
    "microsoft\\windows\\currentversion\\runonce",
    "microsoft\\windows\\currentversion\\runonceex",
    "microsoft\\windows\\currentversion\\runservices",
    "microsoft\\windows\\currentversion\\runservicesonce",
    "microsoft\\windows\\currentversion\\policies\\explorer\\run",
    "microsoft\\windows\\currentversion\\policies\\system",
    "microsoft\\windows\\currentversion\\explorer\\browser helper objects",
    "microsoft\\windows\\currentversion\\explorer\\shellexecutehooks",
    "microsoft\\windows\\currentversion\\explorer\\shell folders",
    "microsoft\\windows\\currentversion\\explorer\\user shell folders",
    "microsoft\\windows\\currentversion\\shell extensions\\approved",
    "microsoft\\windows\\currentversion\\app paths",
    "microsoft\\windows\\currentversion\\uninstall",
    "microsoft\\windows\\currentversion\\shareddlls",
    "microsoft\\windows\\currentversion\\moduleusage",
    "microsoft\\windows\\currentversion\\internet settings",
    "microsoft\\windows nt\\currentversion\\winlogon",
    "microsoft\\windows nt\\currentversion\\windows",
    "microsoft\\windows nt\\currentversion\\image file execution options",
    "microsoft\\internet explorer\\main",
    "microsoft\\internet explorer\\toolbar",
    "microsoft\\internet explorer\\extensions",
    "microsoft\\internet explorer\\search",
    "microsoft\\active setup\\installed components",
    "microsoft\\code store database\\distribution units",
    "policies\\microsoft",
};
// Below HKEY_LOCAL_MACHINE\SYSTEM, and below each control set (the current one too).
constexpr std::string_view kSystemKeys[] = {"select", "mounteddevices", "setup"};
constexpr std::string_view kControlSetKeys[] = {
    "enum",
    "hardware profiles",
    "services\\winsock2\\parameters\\protocol_catalog9\\catalog_entries",
    "services\\winsock2\\parameters\\namespace_catalog5\\catalog_entries",
    "services\\tcpip\\parameters",
    "control\\session manager\\environment",
    "control\\safeboot\\minimal",
    "control\\safeboot\\network",
    "control\\lsa",
    "control\\class",
    "control\\print\\monitors",
    "control\\securityproviders",
    "control\\nls",
    "control\\computername",
};

// The system's own files in the Windows folder and in the system folder (the program's
// registration tool among them), whatever their version texts say.
constexpr std::string_view kWindowsFiles[] = {
    "explorer.exe", "regedit.exe", "notepad.exe", "winhelp.exe", "winhlp32.exe", "hh.exe",    "twunk_16.exe",
    "twunk_32.exe", "taskman.exe", "progman.exe", "winfile.exe", "command.com", "rundll.exe", "rundll32.exe",
    "win.ini",      "system.ini",  "hosts",       "hosts.sam"};
constexpr std::string_view kSystemFiles[] = {
    "regsvr32.exe", "rundll32.exe", "svchost.exe",  "winlogon.exe", "lsass.exe",    "services.exe", "smss.exe",
    "csrss.exe",    "userinit.exe", "spoolsv.exe",  "ctfmon.exe",   "cmd.exe",      "taskmgr.exe",  "wscript.exe",
    "cscript.exe",  "mshta.exe",    "msiexec.exe",  "alg.exe",      "wuauclt.exe",  "ntoskrnl.exe", "hal.dll",
    "kernel32.dll", "user32.dll",   "gdi32.dll",    "ntdll.dll",    "advapi32.dll", "shell32.dll",  "shlwapi.dll",
    "ole32.dll",    "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "msvcrt.dll",   "msvbvm50.dll", "msvbvm60.dll",
    "wininet.dll",  "urlmon.dll",   "shdocvw.dll",  "mshtml.dll",   "ws2_32.dll",   "ws2help.dll",  "wsock32.dll",
    "mswsock.dll",  "winsock.dll",  "rpcrt4.dll",   "secur32.dll",  "crypt32.dll",  "version.dll",  "scrrun.dll",
    "wshom.ocx",    "krnl386.exe",  "user.exe",     "gdi.exe",      "config.nt",    "autoexec.nt",
    "drivers\\etc\\hosts"};

template <size_t N>
bool Holds(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> parts;
    for (const std::string& part : win::Split(path, '\\'))
        if (!part.empty()) parts.push_back(win::ToLower(part));
    return parts;
}

std::string Join(const std::vector<std::string>& parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count && i < parts.size(); ++i) out += (i == 0 ? "" : "\\") + parts[i];
    return out;
}

// Lower case, "\" separators, no doubled or trailing separators.
std::string FolderKey(const std::string& path) {
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '/', '\\');
    const std::vector<std::string> parts = Parts(slashed);
    return Join(parts, parts.size());
}

std::string ShortFolderKey(const std::string& path) {
    const auto shortPath = win::ShortPathOf(path);
    return shortPath ? FolderKey(*shortPath) : std::string();
}

// The long form of a full path, canonical: every name that exists as the folder holds it, the
// names below the last that exists as written. Nothing when one of those has a short name's form:
// it names no file now and could name any file made later.
std::optional<std::string> LongFolderKey(const std::string& path) {
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '/', '\\');
    std::vector<std::string> names;
    for (const std::string& part : win::Split(slashed, '\\'))
        if (!part.empty()) names.push_back(part);
    if (names.empty()) return std::string();
    // The longest head that exists; at worst the drive alone.
    size_t n = names.size();
    std::string resolved = names[0];
    for (; n >= 1; --n) {
        std::string head = names[0] + "\\";
        for (size_t i = 1; i < n; ++i) head += (i == 1 ? "" : "\\") + names[i];
        const auto got = win::LongPathOf(head);
        if (!got) continue;
        resolved = *got;
        break;
    }
    for (size_t i = std::max<size_t>(n, 1); i < names.size(); ++i) {
        if (win::IsShortForm(names[i])) return std::nullopt;
        resolved += "\\" + names[i];
    }
    return FolderKey(resolved);
}

// `inner` is `outer` or lies below it (both canonical).
bool IsAtOrBelow(const std::string& inner, const std::string& outer) {
    if (inner.empty() || outer.empty()) return false;
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              inner[outer.size()] == '\\');
}

// `key` is one of `table`'s keys or lies above one (all relative, canonical).
template <size_t N>
bool AtOrAbove(const std::string_view (&table)[N], const std::string& key) {
    return std::any_of(std::begin(table), std::end(table),
                       [&](std::string_view entry) { return IsAtOrBelow(std::string(entry), key); });
}

// "ControlSet001", "CurrentControlSet": a control set's key below HKEY_LOCAL_MACHINE\SYSTEM.
bool IsControlSet(const std::string& name) {
    if (name == "currentcontrolset") return true;
    constexpr std::string_view kStem = "controlset";
    return name.size() > kStem.size() && name.starts_with(kStem) &&
           name.find_first_not_of("0123456789", kStem.size()) == std::string::npos;
}

// A canonical key's parts, with the scope whose keys every name of it shares: the classes (HKCR,
// each profile's), a control set (each of them), a profile (each user's and .DEFAULT), and
// the rest of the machine. `rest` is the key below the scope's root ("services\\w32time").
RemovalGuard::Scope ScopeOf(const std::vector<std::string>& p, std::string& rest) {
    using Scope = RemovalGuard::Scope;
    const auto below = [&](size_t from, Scope scope) {
        rest = Join(std::vector<std::string>(p.begin() + static_cast<std::ptrdiff_t>(std::min(from, p.size())), p.end()),
                    p.size());
        return scope;
    };
    if (!p.empty() && p[0] == "hkey_local_machine") {
        if (p.size() >= 3 && p[1] == "software" && p[2] == "classes") return below(3, Scope::Classes);
        if (p.size() >= 3 && p[1] == "system" && IsControlSet(p[2])) return below(3, Scope::ControlSet);
    } else if (!p.empty() && p[0] == "hkey_users" && p.size() >= 2) {
        if (p[1].ends_with("_classes")) return below(2, Scope::Classes);
        if (p.size() >= 4 && p[2] == "software" && p[3] == "classes") return below(4, Scope::Classes);
        return below(2, Scope::Profile);
    }
    return below(0, Scope::Other);
}

// `path` names one of `files` in one of `folders` (all canonical).
template <size_t N>
bool IsOneOf(const std::string& path, const std::vector<std::string>& folders, const std::string_view (&files)[N]) {
    if (path.empty()) return false;
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        return IsAtOrBelow(path, folder) && path != folder &&
               Holds(files, std::string_view(path).substr(folder.size() + 1));
    });
}

// A name Windows would trim to nothing: ".", "..", "...", " .".
bool IsDotName(const std::string& part) { return part.find_first_not_of(". ") == std::string::npos; }

// As Windows reads a name, without the dots and blanks at its end: "keynote.exe." is a program.
std::string UpperExtension(const std::string& path) {
    std::string name = path.substr(path.find_last_of('\\') + 1);
    name.erase(name.find_last_not_of(". ") + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : win::ToUpper(name.substr(dot + 1));
}

}  // namespace

RemovalGuard::RemovalGuard(std::string sProductFolder, std::vector<std::string> ownKeys)
    : productFolder_(std::move(sProductFolder)) {
    for (const std::string& key : ownKeys) {
        const std::string canonical = CanonicalKey(key);
        if (!canonical.empty()) ownKeys_.push_back(canonical);
    }
}

const RemovalGuard::SystemPlaces& RemovalGuard::SystemFolders() {
    if (systemFolders_) return *systemFolders_;
    // A fresh table, so folder lists that shortened the thread's entries change nothing here; the
    // thread's own table is put back as it was.
    modFileFolder::DIR_PATHS saved = modFileFolder::DirPaths();
    modFileFolder::DIR_PATHS fresh;
    try {
        modFileFolder::InitDirPaths();
        fresh = modFileFolder::DirPaths();
    } catch (...) {
        // A folder the system cannot name protects nothing; the others still do.
        fresh = modFileFolder::DirPaths();
    }
    modFileFolder::DirPaths() = saved;
    SystemPlaces places;
    const auto add = [](std::vector<std::string>& to, const std::string& entry) {
        if (entry.empty()) return;
        to.push_back(FolderKey(entry));
        const std::string shortened = ShortFolderKey(entry);
        if (!shortened.empty()) to.push_back(shortened);
    };
    for (const std::string* entry :
         {&fresh.Desktop, &fresh.Programs, &fresh.Personal, &fresh.Favorites, &fresh.UserProfile, &fresh.Startup,
          &fresh.Recent, &fresh.SendTo, &fresh.StartMenu, &fresh.DesktopDirectory, &fresh.NetHood, &fresh.Fonts,
          &fresh.Templates, &fresh.CommonStartMenu, &fresh.CommonPrograms, &fresh.CommonStartup,
          &fresh.CommonDesktopDirectory, &fresh.AppData, &fresh.PrintHood, &fresh.CommonFavorites,
          &fresh.InternetCache, &fresh.Cookies, &fresh.History, &fresh.Windows, &fresh.System, &fresh.Temp,
          &fresh.ProgramFiles, &fresh.CommonFiles, &fresh.DownloadedProgramFiles, &fresh.LocalSettings,
          &fresh.CommonDocuments})
        add(places.folders, *entry);
    add(places.windows, fresh.Windows);
    add(places.system, fresh.System);
    systemFolders_ = std::move(places);
    return *systemFolders_;
}

std::optional<std::string> RemovalGuard::PathRefusal(const std::string& sPath) {
    std::string path = sPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.empty()) return "Refused to remove an empty path";
    if (path.size() > kMaxPath) return "Refused to remove a path longer than Windows allows";
    // Only full paths: a relative one names a place that depends on the current folder.
    if (path.size() < 3 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])) || path[2] != '\\')
        return "Refused to remove a path without a full path";
    // No file has such a name: the text is not a path (a wildcard would widen the removal).
    if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }) ||
        path.find_first_of("*?\"<>|:", 2) != std::string::npos)
        return "Refused to remove a path with characters no file name holds";
    const std::vector<std::string> parts = Parts(path);
    if (parts.size() < 2) return "Refused to remove a drive's root";
    if (std::any_of(parts.begin(), parts.end(), IsDotName)) return "Refused to remove a path with relative parts";
    // A link on the way would take the removal somewhere else.
    for (size_t n = 2; n < parts.size(); ++n) {
        const std::string folder = Join(parts, n);
        const win::DWORD attributes = win::GetFileAttributes(folder.c_str());
        if (attributes == win::INVALID_FILE_ATTRIBUTES) break;
        if ((attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0) return "Refused to remove a path through a link";
    }
    // Compared in every form the file calls reach the same file by.
    const std::optional<std::string> longer = LongFolderKey(path);
    if (!longer) return "Refused to remove a path with a short name that names no file";
    const std::string forms[] = {Join(parts, parts.size()), ShortFolderKey(path), *longer};
    const auto any = [&](const auto& test) { return std::any_of(std::begin(forms), std::end(forms), test); };
    for (const std::string& own : {FolderKey(productFolder_), ShortFolderKey(productFolder_)}) {
        if (any([&](const std::string& form) { return IsAtOrBelow(form, own) || IsAtOrBelow(own, form); }))
            return "Refused to remove the product's own folder or files";
    }
    for (const std::string& system : SystemFolders().folders) {
        if (any([&](const std::string& form) { return IsAtOrBelow(system, form); }))
            return "Refused to remove a system folder or a folder holding one";
    }
    return std::nullopt;
}

std::optional<std::string> RemovalGuard::FileRefusal(const std::string& sPath) {
    if (auto refusal = PathRefusal(sPath)) return refusal;
    const SystemPlaces& places = SystemFolders();
    for (const std::string& path : {FolderKey(sPath), ShortFolderKey(sPath), LongFolderKey(sPath).value_or("")}) {
        if (IsOneOf(path, places.windows, kWindowsFiles) || IsOneOf(path, places.system, kSystemFiles))
            return "Refused to remove one of the system's own files";
    }
    const std::string extension = UpperExtension(sPath);
    if (extension == "EXE" || extension == "COM" || extension == "DLL" || extension == "OCX") {
        vantrell::FILE_VERSION_INFO info;
        modFileFolder::GetFileInformation(sPath, info);
        if (win::ToLower(info.CompanyName).find("microsoft") != std::string::npos)
            return "Kept a file whose company is Microsoft";
    }
    return std::nullopt;
}

std::optional<std::string> RemovalGuard::FolderRefusal(const std::string& sPath) { return PathRefusal(sPath); }

std::string RemovalGuard::ShortcutProgram(const std::string& sShortcut) {
    std::string target;
    try {
        target = modFileFolder::GetShortcutTarget(sShortcut);
    } catch (const std::runtime_error&) {
        // No shortcut that can be read: nothing to follow.
        return "";
    }
    const std::string extension = UpperExtension(target);
    if (extension != "EXE" && extension != "COM" && extension != "DLL" && extension != "OCX") return "";
    const win::DWORD attributes = win::GetFileAttributes(target.c_str());
    if (attributes == win::INVALID_FILE_ATTRIBUTES ||
        (attributes & (win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return "";
    if (FileRefusal(target)) return "";
    // By its long name: its short one names another file once it is gone.
    const auto program = win::LongPathOf(target);
    if (!program) return "";
    return *program == target || !FileRefusal(*program) ? *program : "";
}

std::string RemovalGuard::CanonicalKey(const std::string& sFullKeyPath) {
    std::vector<std::string> parts = Parts(sFullKeyPath);
    if (parts.empty()) return "";
    const std::string root = parts[0];
    std::vector<std::string> head;
    if (root == "hkey_classes_root" || root == "hkcr") {
        head = {"hkey_local_machine", "software", "classes"};
    } else if (root == "hkey_current_user" || root == "hkcu") {
        head = {"hkey_users", win::ToLower(win::CurrentUserSid())};
    } else if (root == "hkey_local_machine" || root == "hklm") {
        head = {"hkey_local_machine"};
    } else if (root == "hkey_users" || root == "hku") {
        head = {"hkey_users"};
    } else if (root == "hkey_current_config" || root == "hkcc") {
        head = {"hkey_current_config"};
    } else {
        return "";
    }
    head.insert(head.end(), parts.begin() + 1, parts.end());
    return Join(head, head.size());
}

std::optional<std::string> RemovalGuard::ValueRefusal(const std::string& sFullKeyPath) const {
    const std::string key = CanonicalKey(sFullKeyPath);
    if (key.empty()) return "Refused to delete a key of no known root";
    const std::vector<std::string> p = Parts(key);
    constexpr const char* kRoot = "Refused to delete a root registry key";
    constexpr const char* kSystem = "Refused to delete one of the system's own first-level registry keys";
    const auto classes = [&](size_t rootSize) -> std::optional<std::string> {
        if (p.size() <= rootSize) return kRoot;
        if (p.size() == rootSize + 1 && Holds(kClassKeys, p[rootSize])) return kSystem;
        return std::nullopt;
    };
    std::optional<std::string> refusal;
    if (p[0] == "hkey_local_machine") {
        if (p.size() >= 3 && p[1] == "software" && p[2] == "classes") refusal = classes(3);
        else if (p.size() == 1) refusal = kRoot;
        else if (p.size() == 2 && Holds(kMachineKeys, p[1])) refusal = kSystem;
    } else if (p[0] == "hkey_users") {
        // Every key of HKEY_USERS is a profile's root (or its classes' root).
        if (p.size() <= 2) refusal = kRoot;
        else if (p[1].ends_with("_classes")) refusal = classes(2);
        else if (p.size() >= 4 && p[2] == "software" && p[3] == "classes") refusal = classes(4);
        else if (p.size() == 3 && Holds(kUserKeys, p[2])) refusal = kSystem;
    } else {
        if (p.size() == 1) refusal = kRoot;
        else if (p.size() == 2 && Holds(kConfigKeys, p[1])) refusal = kSystem;
    }
    if (refusal) return refusal;
    for (const std::string& own : ownKeys_) {
        if (IsAtOrBelow(key, own) || IsAtOrBelow(own, key)) return "Refused to delete the product's own registration";
    }
    return std::nullopt;
}

std::optional<std::string> RemovalGuard::KeyRefusal(const std::string& sFullKeyPath) const {
    if (auto refusal = ValueRefusal(sFullKeyPath)) return refusal;
    const std::vector<std::string> p = Parts(CanonicalKey(sFullKeyPath));
    const auto rest = [&](size_t from) {
        return Join(std::vector<std::string>(p.begin() + static_cast<std::ptrdiff_t>(from), p.end()), p.size() - from);
    };
    bool system = false;
    if (p[0] == "hkey_local_machine" && p[1] == "software" && p[2] != "classes") {
        system = AtOrAbove(kSoftwareKeys, rest(2));
    } else if (p[0] == "hkey_local_machine" && p[1] == "system") {
        // A control set itself holds its Services, Control and Enum.
        system = IsControlSet(p[2]) ? p.size() == 3 || AtOrAbove(kControlSetKeys, rest(3))
                                    : AtOrAbove(kSystemKeys, rest(2));
    } else if (p[0] == "hkey_users" && !p[1].ends_with("_classes") && p[2] == "software" &&
               (p.size() < 4 || p[3] != "classes")) {
        system = AtOrAbove(kSoftwareKeys, rest(3));
    }
    // Every key a fresh machine holds is the system's own, under each name of its scope; so is a
    // key on the way to one. A threat's own key beside them (Services\EvilSvc, Run\EvilSub, a
    // threat's ".evl" or ProgID) may go.
    std::string inScope;
    const Scope scope = ScopeOf(p, inScope);
    const auto onTheWay = [&](const std::string& fresh) { return IsAtOrBelow(fresh, inScope); };
    if (!system) {
        for (const auto& [freshScope, fresh] : FreshKeys())
            if (freshScope == scope && onTheWay(fresh)) system = true;
    }
    // The class keys of the system's file types, with the verb that starts them.
    if (!system && scope == Scope::Classes) {
        const std::string name = inScope.substr(0, inScope.find('\\'));
        system = IsSystemClass(name) && onTheWay(name + "\\shell\\open\\command");
    }
    if (system) return "Refused to delete one of the system's own registry keys or a key holding one";
    return std::nullopt;
}

const std::vector<std::pair<RemovalGuard::Scope, std::string>>& RemovalGuard::FreshKeys() const {
    if (freshKeys_) return *freshKeys_;
    std::vector<std::pair<Scope, std::string>> keys;
    try {
        if (win::HasCurrentMachine()) {
            for (const win::RegFileKey& key : win::RegistryDefaults(win::CurrentMachine()).keys) {
                std::string inScope;
                const Scope scope = ScopeOf(Parts(CanonicalKey(key.path)), inScope);
                if (!inScope.empty()) keys.emplace_back(scope, inScope);
            }
        }
    } catch (const std::exception&) {
        // A machine whose defaults cannot be told: the tables above still hold.
    }
    freshKeys_ = std::move(keys);
    return *freshKeys_;
}

bool RemovalGuard::IsSystemExtension(const std::string& name) const {
    if (!name.starts_with('.')) return false;
    if (Holds(kClassKeys, name)) return true;
    const auto& fresh = FreshKeys();
    return std::any_of(fresh.begin(), fresh.end(),
                       [&](const auto& key) { return key.first == Scope::Classes && key.second == name; });
}

bool RemovalGuard::IsSystemClass(const std::string& name) const {
    if (name.empty() || name.starts_with('.')) return false;
    if (Holds(kClassKeys, name)) return true;
    const std::vector<std::string>& named = FileTypeClasses();
    return std::find(named.begin(), named.end(), name) != named.end();
}

const std::vector<std::string>& RemovalGuard::FileTypeClasses() const {
    if (fileTypeClasses_) return *fileTypeClasses_;
    std::vector<std::string> named;
    for (const win::HKEY root : {win::HKEY_LOCAL_MACHINE, win::HKEY_CURRENT_USER}) {
        win::HKEY classes = nullptr;
        if (win::RegOpenKeyEx(root, "Software\\Classes", 0, win::KEY_READ, &classes) != 0) continue;
        char name[256];
        for (win::DWORD i = 0;; ++i) {
            win::DWORD size = sizeof name;
            if (win::RegEnumKeyEx(classes, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
            if (!IsSystemExtension(win::ToLower(name))) continue;
            // The default value names the class: "txtfile" for ".txt".
            char value[256] = {};
            win::DWORD type = 0;
            win::DWORD bytes = sizeof value - 1;
            win::HKEY typeKey = nullptr;
            if (win::RegOpenKeyEx(classes, name, 0, win::KEY_QUERY_VALUE, &typeKey) != 0) continue;
            const bool read = win::RegQueryValueEx(typeKey, "", nullptr, &type, reinterpret_cast<win::BYTE*>(value),
                                                   &bytes) == 0 &&
                              (type == win::REG_SZ || type == win::REG_EXPAND_SZ);
            win::RegCloseKey(typeKey);
            if (!read) continue;
            const std::string className = win::ToLower(std::string(value, strnlen(value, bytes)));
            if (!className.empty()) named.push_back(className);
        }
        win::RegCloseKey(classes);
    }
    fileTypeClasses_ = std::move(named);
    return *fileTypeClasses_;
}

std::vector<win::RebootOperationResult> ApplyGuardedRebootOperations(const win::Machine& machine,
                                                                     const std::string& sProductFolder) {
    RemovalGuard guard(sProductFolder, {});
    return win::ApplyPendingRebootOperations(machine, [&](const std::string& path, bool folder) {
        return folder ? guard.FolderRefusal(path) : guard.FileRefusal(path);
    });
}
