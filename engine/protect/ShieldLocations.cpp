#include "engine/protect/ShieldLocations.h"

#include <cstdlib>

#include "common/modFileFolder.h"
#include "common/modMain.h"
#include "engine/platform/EngineFolder.h"
#include "os/shell/CsidlFolders.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"

namespace shields {

using namespace vantrell;

namespace {


// What a location's path starts from: a registry key is written whole in the table; a folder is
// resolved at every call and the table's text appended.
enum class Base { Key, SpecialFolder, WindowsFolder, SystemFolder };
enum class Platform { Any, Windows9x, OtherWindows };

struct LocationRow {
    SHEILD_TYPE Shield;
    Base base;
    win::LONG csidl;    // SpecialFolder only
    const char* sText;  // the key path, or what follows the resolved folder (ending in "\")
    bool bSubtree;
    Platform only;
    const char* sFileName;
};

constexpr LocationRow Key(SHEILD_TYPE s, const char* path) { return {s, Base::Key, 0, path, false, Platform::Any, ""}; }
constexpr LocationRow Special(SHEILD_TYPE s, win::LONG csidl) {
    return {s, Base::SpecialFolder, csidl, "\\", true, Platform::Any, ""};
}
constexpr LocationRow Under(SHEILD_TYPE s, Base base, const char* rest, Platform only = Platform::Any,
                            const char* file = "") {
    return {s, base, 0, rest, false, only, file};
}

const LocationRow kLocations[kShieldPathCount] = {
    Key(STARTUP_MONITOR, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run"),
    Key(STARTUP_MONITOR, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\RunOnce"),
    Key(STARTUP_MONITOR, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\Run"),
    Key(STARTUP_MONITOR, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\RunOnce"),
    Key(STARTUP_MONITOR, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"),
    Key(STARTUP_MONITOR, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\RunServices"),
    Special(STARTUP_MONITOR, win::CSIDL_STARTUP),
    Special(STARTUP_MONITOR, win::CSIDL_COMMON_STARTUP),
    Special(FAVORITES_MONITOR, win::CSIDL_COMMON_FAVORITES),
    Special(FAVORITES_MONITOR, win::CSIDL_FAVORITES),
    Key(IEHIJACK, "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main"),
    Under(ACTIVEX, Base::WindowsFolder, "\\Downloaded Program Files\\"),
    Under(Hosts, Base::WindowsFolder, "\\", Platform::Windows9x, "hosts.sam"),
    Under(Hosts, Base::SystemFolder, "\\drivers\\etc\\", Platform::OtherWindows, "hosts"),
    Key(BHO, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects"),
    Key(IE_TOOLBAR, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar"),
    Key(LSP,
        "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\Catalog_"
        "Entries"),
    Key(SERVICES, "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services"),
};

bool IsWindows9x() { return modMain::GetOSPlatform() == 0; }

bool OnThisPlatform(const LocationRow& row) {
    switch (row.only) {
        case Platform::Windows9x: return IsWindows9x();
        case Platform::OtherWindows: return !IsWindows9x();
        default: return true;
    }
}

std::string PathOf(const LocationRow& row) {
    switch (row.base) {
        case Base::SpecialFolder: return modFileFolder::getFolderIDLocation(row.csidl) + row.sText;
        case Base::WindowsFolder: return modFileFolder::GetWindowsFolder() + row.sText;
        case Base::SystemFolder: return modFileFolder::GetSystemFolder() + row.sText;
        default: return row.sText;
    }
}

// The Hosts shield's one location on this platform.
ShieldLocation HostsLocation() { return LocationOf(LocationsOfShield(Hosts).front()); }

}  // namespace

bool IsShieldPathId(int iShieldPathId) { return iShieldPathId >= 0 && iShieldPathId < kShieldPathCount; }

SHEILD_TYPE ShieldOfPath(int iShieldPathId) {
    return IsShieldPathId(iShieldPathId) ? kLocations[iShieldPathId].Shield : ALL_MONITOR;
}

bool IsFolderPath(int iShieldPathId) {
    return IsShieldPathId(iShieldPathId) && kLocations[iShieldPathId].base != Base::Key;
}

ShieldLocation LocationOf(int iShieldPathId) {
    if (!IsShieldPathId(iShieldPathId)) win::Raise(win::vbErrSubscriptOutOfRange, "Engine", "Subscript out of range");
    const LocationRow& row = kLocations[iShieldPathId];
    ShieldLocation location;
    location.ShieldPathId = static_cast<std::int16_t>(iShieldPathId);
    location.Shield = row.Shield;
    location.bFolder = row.base != Base::Key;
    location.sPath = PathOf(row);
    location.bSubtree = row.bSubtree;
    location.sFileName = row.sFileName;
    return location;
}

std::vector<std::int16_t> LocationsOfShield(SHEILD_TYPE s) {
    std::vector<std::int16_t> ids;
    if (s == ALL_MONITOR) return ids;
    for (int id = 0; id < kShieldPathCount; ++id)
        if (kLocations[id].Shield == s && OnThisPlatform(kLocations[id])) ids.push_back(static_cast<std::int16_t>(id));
    return ids;
}

bool ListsSubKeys(SHEILD_TYPE s) { return s == BHO || s == LSP || s == SERVICES; }

std::string WatchSpec(const ShieldLocation& location, win::LONG iTextBoxhWnd) {
    return std::string(location.bFolder ? "FOLDER" : "REG") + "#" + location.sPath + "#" +
           (location.bSubtree ? "1" : "0") + "#" + std::to_string(iTextBoxhWnd) + "#" +
           std::to_string(location.ShieldPathId);
}

std::string WatchSpecField(const std::string& sWatchSpec, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t hash = sWatchSpec.find('#', start);
        if (hash == std::string::npos) return "";
        start = hash + 1;
    }
    const std::size_t end = sWatchSpec.find('#', start);
    return sWatchSpec.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<WatchTarget> ParseWatchSpec(const std::string& sWatchSpec) {
    const std::string kind = win::ToUpper(WatchSpecField(sWatchSpec, 0));
    if (kind != "REG" && kind != "FOLDER") return std::nullopt;
    WatchTarget target;
    ShieldLocation& location = target.Location;
    location.bFolder = kind == "FOLDER";
    location.sPath = WatchSpecField(sWatchSpec, 1);
    location.bSubtree = WatchSpecField(sWatchSpec, 2) == "1";
    // As the WatchSpec's writer wrote it: a LONG, perhaps negative, standing for the window's bits.
    target.iTextBoxhWnd = static_cast<win::LONG>(std::strtoul(WatchSpecField(sWatchSpec, 3).c_str(), nullptr, 10));
    location.ShieldPathId = static_cast<std::int16_t>(std::strtol(WatchSpecField(sWatchSpec, 4).c_str(), nullptr, 10));
    location.Shield = ShieldOfPath(location.ShieldPathId);
    return target;
}

bool SameWatch(const WatchTarget& a, const WatchTarget& b) {
    return a.iTextBoxhWnd == b.iTextBoxhWnd && a.Location.ShieldPathId == b.Location.ShieldPathId &&
           a.Location.bFolder == b.Location.bFolder && a.Location.bSubtree == b.Location.bSubtree &&
           win::EqualsNoCase(a.Location.sPath, b.Location.sPath);
}

std::string HostsFileOf(const ShieldLocation& location) { return location.sPath + location.sFileName; }

std::string HostsCopyOf(const ShieldLocation& location) { return EngineFolder() + "\\" + location.sFileName; }

std::string SystemHostsFile() { return HostsFileOf(HostsLocation()); }

std::string HostsCopyFile() { return HostsCopyOf(HostsLocation()); }

std::string HostsWatchedFolder() { return HostsLocation().sPath; }

}  // namespace shields
