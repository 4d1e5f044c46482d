#include "common/RemovalGuard.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "common/FileVersionInfo.h"
#include "common/modFileFolder.h"
#include "common/modFileFolderInfo.h"
#include "os/files/FileAttributes.h"
#include "os/files/Files.h"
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

template <size_t N>
bool Holds(const std::string_view (&names)[N], const std::string& name) {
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
    char buffer[win::MAX_PATH] = {};
    const win::DWORD n = win::GetShortPathName(path.c_str(), buffer, sizeof buffer);
    return n == 0 || n >= sizeof buffer ? std::string() : FolderKey(std::string(buffer, n));
}

// `inner` is `outer` or lies below it (both canonical).
bool IsAtOrBelow(const std::string& inner, const std::string& outer) {
    if (inner.empty() || outer.empty()) return false;
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              inner[outer.size()] == '\\');
}

// A name Windows would trim to nothing: ".", "..", "...", " .".
bool IsDotName(const std::string& part) { return part.find_first_not_of(". ") == std::string::npos; }

std::string UpperExtension(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('\\') + 1);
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

const std::vector<std::string>& RemovalGuard::SystemFolders() {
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
    std::vector<std::string> folders;
    for (const std::string* entry :
         {&fresh.Desktop, &fresh.Programs, &fresh.Personal, &fresh.Favorites, &fresh.UserProfile, &fresh.Startup,
          &fresh.Recent, &fresh.SendTo, &fresh.StartMenu, &fresh.DesktopDirectory, &fresh.NetHood, &fresh.Fonts,
          &fresh.Templates, &fresh.CommonStartMenu, &fresh.CommonPrograms, &fresh.CommonStartup,
          &fresh.CommonDesktopDirectory, &fresh.AppData, &fresh.PrintHood, &fresh.CommonFavorites,
          &fresh.InternetCache, &fresh.Cookies, &fresh.History, &fresh.Windows, &fresh.System, &fresh.Temp,
          &fresh.ProgramFiles, &fresh.CommonFiles, &fresh.DownloadedProgramFiles, &fresh.LocalSettings,
          &fresh.CommonDocuments}) {
        if (entry->empty()) continue;
        folders.push_back(FolderKey(*entry));
        const std::string shortened = ShortFolderKey(*entry);
        if (!shortened.empty()) folders.push_back(shortened);
    }
    systemFolders_ = std::move(folders);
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
    const std::string key = Join(parts, parts.size());
    const std::string shortened = ShortFolderKey(path);
    for (const std::string& own : {FolderKey(productFolder_), ShortFolderKey(productFolder_)}) {
        if (IsAtOrBelow(key, own) || IsAtOrBelow(shortened, own) || IsAtOrBelow(own, key) ||
            IsAtOrBelow(own, shortened))
            return "Refused to remove the product's own folder or files";
    }
    for (const std::string& system : SystemFolders()) {
        if (IsAtOrBelow(system, key) || IsAtOrBelow(system, shortened))
            return "Refused to remove a system folder or a folder holding one";
    }
    return std::nullopt;
}

std::optional<std::string> RemovalGuard::FileRefusal(const std::string& sPath) {
    if (auto refusal = PathRefusal(sPath)) return refusal;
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

std::optional<std::string> RemovalGuard::KeyRefusal(const std::string& sFullKeyPath) const {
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
