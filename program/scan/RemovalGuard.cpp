/*
 * Decides whether a file, folder or registry key path named by definitions may be removed. It does
 * this by syntax checks and by comparison with a list of protected places. Paths are compared
 * folded: in ASCII upper case and without trailing backslashes beyond the drive root.
 */
#include "program/scan/RemovalGuard.h"

#include <algorithm>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/modFileFolder.h"
#include "program/scan/TextRoutines.h"
#include "program/shell/modMain.h"

namespace vantrell::scan {

namespace {

std::string Folded(const std::string& s) {
    std::string u = Upper(s);
    while (u.size() > 3 && u.back() == '\\') u.pop_back();
    return u;
}

bool HasControl(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string Parent(const std::string& s) {
    const size_t at = s.rfind('\\');
    return at == std::string::npos ? "" : s.substr(0, at);
}

// The places that are never removed, upper-cased and without a trailing backslash.
std::vector<std::string> ProtectedPlaces() {
    std::vector<std::string> places;
    const auto add = [&](const std::string& p) {
        if (!p.empty()) places.push_back(Folded(p));
    };
    // Each lookup is its own trapped step, so a lookup that fails leaves out only its own entry.
    ErrorTrap trap("IsRemovablePath");
    trap.step([&] { add(modFileFolder::GetWindowsFolder()); });
    trap.step([&] { add(modFileFolder::Program::GetSystemFolder()); });
    trap.step([&] { add(modFileFolder::Program::GetProgramFilesFolder()); });
    trap.step([&] {
        const std::string profile = modFileFolder::Program::GetUserProfileFolder();
        add(profile);
        // A profile folder C:\Users\A also protects C:\Users and C:\Users\All Users.
        add(Parent(profile));
        if (!Parent(profile).empty()) add(Parent(profile) + "\\All Users");
    });
    return places;
}

}  // namespace

bool IsRemovablePath(const std::string& sPath) {
    // Anything shorter than four characters is at most a drive root.
    if (sPath.size() < 4 || sPath.size() > 260 || HasControl(sPath)) return false;
    const char drive = sPath[0];
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) || sPath[1] != ':' || sPath[2] != '\\')
        return false;
    if (sPath.find('%') != std::string::npos || sPath.find_first_of("*?\"<>|") != std::string::npos) return false;
    std::string rest = sPath.substr(3);
    while (!rest.empty() && rest.back() == '\\') rest.pop_back();
    if (rest.empty()) return false;
    for (const std::string& part : SplitAt(rest, "\\")) {
        std::string trimmed = part;
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '.')) trimmed.pop_back();
        if (trimmed.empty()) return false;  // ".", "..", an empty part
    }
    const std::string path = Folded(sPath);
    // Only the protected places themselves are refused, not what lies inside them; the list is
    // rebuilt on every call.
    for (const std::string& place : ProtectedPlaces())
        if (path == place) return false;
    const std::string own = Folded(modMain::AppPath());
    // The program's own folder is refused with everything under it. Matching on own plus a
    // backslash keeps a sibling such as C:\APP2 apart from C:\APP.
    if (!own.empty() && (path == own || path.rfind(own + "\\", 0) == 0)) return false;
    return true;
}

bool IsRemovableKey(const std::string& sKey) {
    if (sKey.empty() || sKey.size() > 1024 || HasControl(sKey)) return false;
    static const char* const roots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                        "HKEY_CURRENT_CONFIG"};
    const std::vector<std::string> parts = SplitAt(sKey, "\\");
    if (parts.size() < 3) return false;  // a root or a first-level key
    // Roots must be spelt out in full, in any case: "hkcu\a\b" is refused, while
    // "hkey_current_user\a\b" passes.
    if (std::none_of(std::begin(roots), std::end(roots), [&](const char* r) { return Upper(parts[0]) == r; }))
        return false;
    // An empty piece, from a doubled or trailing backslash, refuses the key.
    return std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); });
}

}  // namespace vantrell::scan
