/*
 * Decides whether a file path or registry key may be removed, giving a reason text when it may not
 * and nothing when it may. Paths and keys are first reduced to lower-case parts joined by single
 * backslashes, so case, doubled separators and forward slashes make no difference; registry roots
 * and their aliases are rewritten to one head. Both checks compare whole parts in both directions,
 * so neither a protected place nor anything holding one passes.
 */
#include "engine/protect/RemovalGuard.h"

#include <cctype>
#include <vector>

#include "engine/EngineClasses.h"
#include "engine/platform/EngineFolder.h"
#include "os/com/ComBase.h"
#include "os/files/FileAttributes.h"
#include "os/files/Files.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"

namespace RemovalGuard {

namespace {

// Empty parts are dropped: "C:\\A\\\\b\\" yields {"c:", "a", "b"}.
std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> parts;
    for (const std::string& part : win::Split(path, '\\'))
        if (!part.empty()) parts.push_back(win::ToLower(part));
    return parts;
}

// Joins the first `count` parts, clamped to the list's size; a count of 0 gives an empty string.
std::string Join(const std::vector<std::string>& parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count && i < parts.size(); ++i) out += (i == 0 ? "" : "\\") + parts[i];
    return out;
}

// `inner` is `outer` or lies below it (both canonical, "\" separated).
bool IsAtOrBelow(const std::string& inner, const std::string& outer) {
    // An empty side never matches; the separator test keeps "c:\foobar" from counting as below
    // "c:\foo".
    if (inner.empty() || outer.empty()) return false;
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              inner[outer.size()] == '\\');
}

// "C:/Prog//X\" becomes "c:\prog\x".
std::string FolderKey(const std::string& path) {
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '/') c = '\\';
    return Join(Parts(slashed), Parts(slashed).size());
}

std::string ShortFolderKey(const std::string& path) {
    char buffer[win::MAX_PATH] = {};
    const win::DWORD n = win::GetShortPathName(path.c_str(), buffer, sizeof buffer);
    // Empty when there is no short name or it does not fit the buffer, and an empty key matches
    // nothing in IsAtOrBelow.
    return n == 0 || n >= sizeof buffer ? std::string() : FolderKey(std::string(buffer, n));
}

// The Engine's own classes: their CLSID keys and programmatic identifiers.
std::vector<std::string> OwnRegistration() {
    // Keys are built in the form CanonicalKey returns, so a HKCR or HKLM spelling of the same
    // class key matches; non-creatable classes are skipped.
    std::vector<std::string> keys;
    const std::string classes = "hkey_local_machine\\software\\classes\\";
    for (const win::ServerClass& c : engine::EngineClassTable()) {
        if (!c.creatable) continue;
        keys.push_back(classes + "clsid\\" + win::ToLower(win::GuidText(c.clsid)));
        if (!c.progId.empty()) keys.push_back(classes + win::ToLower(c.progId));
    }
    return keys;
}

}  // namespace

std::optional<std::string> PathRefusalOf(const std::string& sPath) {
    std::string path = sPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    if (path.empty()) return "Refused to remove an empty path";
    // Only full paths: a relative one names a place that depends on the current folder.
    if (path.size() < 3 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])) || path[2] != '\\')
        return "Refused to remove a path without a full path";
    const std::vector<std::string> parts = Parts(path);
    // "c:\" splits into just {"c:"}.
    if (parts.size() < 2) return "Refused to remove a drive's root";
    for (const std::string& part : parts)
        if (part == "." || part == "..") return "Refused to remove a path with relative parts";
    // A link on the way would take the removal somewhere else.
    for (size_t n = 2; n < parts.size(); ++n) {
        const std::string folder = Join(parts, n);
        const win::DWORD attributes = win::GetFileAttributes(folder.c_str());
        if (attributes == win::INVALID_FILE_ATTRIBUTES) break;
        if ((attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0) return "Refused to remove a path through a link";
    }
    const std::string key = Join(parts, parts.size());
    const std::string shortened = ShortFolderKey(path);
    const std::string product = FolderKey(EngineFolder());
    const std::string productShort = ShortFolderKey(EngineFolder());
    // Testing own below key also refuses a folder holding the product, such as the parent of the
    // product's folder.
    for (const std::string& own : {product, productShort}) {
        if (IsAtOrBelow(key, own) || IsAtOrBelow(shortened, own) || IsAtOrBelow(own, key) ||
            IsAtOrBelow(own, shortened))
            return "Refused to remove the product's own folder or files";
    }
    return std::nullopt;
}

std::string CanonicalKey(const std::string& sFullKeyPath) {
    std::vector<std::string> parts = Parts(sFullKeyPath);
    // An empty or unknown root gives an empty key, which KeyRefusalOf lets pass.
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

std::optional<std::string> KeyRefusalOf(const std::string& sFullKeyPath) {
    const std::string key = CanonicalKey(sFullKeyPath);
    if (key.empty()) return std::nullopt;  // names no key: nothing to guard
    const std::vector<std::string> parts = Parts(key);
    // A root's first level, also where a root stands for a key of another: HKEY_USERS\<user>\X is
    // HKEY_CURRENT_USER\X and HKEY_LOCAL_MACHINE\SOFTWARE\Classes\X is HKEY_CLASSES_ROOT\X.
    const bool classes = parts.size() >= 3 && parts[0] == "hkey_local_machine" && parts[1] == "software" &&
                         parts[2] == "classes";
    // "HKCR\CLSID" becomes four parts and "HKCU\Software" three, each at its limit and so refused;
    // one more level is allowed.
    const size_t firstLevel = classes ? 4 : parts[0] == "hkey_users" ? 3 : 2;
    if (parts.size() <= firstLevel) return "Refused to delete a root or first-level registry key";
    // The reverse test refuses a key that holds one of the Engine's class keys.
    for (const std::string& own : OwnRegistration()) {
        if (IsAtOrBelow(key, own) || IsAtOrBelow(own, key)) return "Refused to delete the Engine's own registration";
    }
    return std::nullopt;
}

}  // namespace RemovalGuard
