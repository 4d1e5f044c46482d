#include "engine/protect/ShieldLocations.h"

#include "common/modFileFolder.h"
#include "common/modMain.h"
#include "engine/platform/EngineFolder.h"
#include "os/CsidlFolders.h"
#include "os/RuntimeError.h"

namespace shields {

using namespace vantrell;

namespace {

struct LocationRow {
    SHEILD_TYPE Shield;
    bool bFolder;
    const char* sKey;  // the key path; for a folder, how it is resolved (below)
    bool bSubtree;
};

const LocationRow kLocations[kShieldPathCount] = {
    {STARTUP_MONITOR, false, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run", false},
    {STARTUP_MONITOR, false, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\RunOnce", false},
    {STARTUP_MONITOR, false, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\Run", false},
    {STARTUP_MONITOR, false, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\RunOnce", false},
    {STARTUP_MONITOR, false, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx", false},
    {STARTUP_MONITOR, false, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\RunServices", false},
    {STARTUP_MONITOR, true, nullptr, true},
    {STARTUP_MONITOR, true, nullptr, true},
    {FAVORITES_MONITOR, true, nullptr, true},
    {FAVORITES_MONITOR, true, nullptr, true},
    {IEHIJACK, false, "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", false},
    {ACTIVEX, true, nullptr, false},
    {Hosts, true, nullptr, false},
    {Hosts, true, nullptr, false},
    {BHO, false, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects",
     false},
    {IE_TOOLBAR, false, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar", false},
    {LSP, false,
     "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\Catalog_"
     "Entries",
     false},
    {SERVICES, false, "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services", false},
};

bool IsWindows9x() { return modMain::GetOSPlatform() == 0; }

std::string ResolveFolder(int id) {
    switch (id) {
        case 6: return modFileFolder::getFolderIDLocation(win::CSIDL_STARTUP) + "\\";
        case 7: return modFileFolder::getFolderIDLocation(win::CSIDL_COMMON_STARTUP) + "\\";
        case 8: return modFileFolder::getFolderIDLocation(win::CSIDL_COMMON_FAVORITES) + "\\";
        case 9: return modFileFolder::getFolderIDLocation(win::CSIDL_FAVORITES) + "\\";
        case 11: return modFileFolder::GetWindowsFolder() + "\\Downloaded Program Files\\";
        case 12: return modFileFolder::GetWindowsFolder() + "\\";
        case 13: return modFileFolder::GetSystemFolder() + "\\drivers\\etc\\";
        default: return "";
    }
}

}  // namespace

bool IsShieldPathId(int iShieldPathId) { return iShieldPathId >= 0 && iShieldPathId < kShieldPathCount; }

SHEILD_TYPE ShieldOfPath(int iShieldPathId) {
    return IsShieldPathId(iShieldPathId) ? kLocations[iShieldPathId].Shield : ALL_MONITOR;
}

ShieldLocation LocationOf(int iShieldPathId) {
    if (!IsShieldPathId(iShieldPathId)) win::Raise(win::vbErrSubscriptOutOfRange, "Engine", "Subscript out of range");
    const LocationRow& row = kLocations[iShieldPathId];
    ShieldLocation location;
    location.ShieldPathId = static_cast<std::int16_t>(iShieldPathId);
    location.Shield = row.Shield;
    location.bFolder = row.bFolder;
    location.sPath = row.bFolder ? ResolveFolder(iShieldPathId) : row.sKey;
    location.bSubtree = row.bSubtree;
    return location;
}

std::vector<std::int16_t> LocationsOfShield(SHEILD_TYPE s) {
    if (s == Hosts) return {static_cast<std::int16_t>(IsWindows9x() ? 12 : 13)};
    std::vector<std::int16_t> ids;
    if (s == ALL_MONITOR) return ids;
    for (int id = 0; id < kShieldPathCount; ++id)
        if (kLocations[id].Shield == s) ids.push_back(static_cast<std::int16_t>(id));
    return ids;
}

std::string WatchSpec(const ShieldLocation& location, win::LONG iTextBoxhWnd) {
    return std::string(location.bFolder ? "FOLDER" : "REG") + "#" + location.sPath + "#" +
           (location.bSubtree ? "1" : "0") + "#" + std::to_string(iTextBoxhWnd) + "#" +
           std::to_string(location.ShieldPathId);
}

std::string SystemHostsFile() {
    return IsWindows9x() ? modFileFolder::GetWindowsFolder() + "\\hosts.sam"
                         : modFileFolder::GetSystemFolder() + "\\drivers\\etc\\hosts";
}

std::string HostsCopyFile() { return EngineFolder() + (IsWindows9x() ? "\\hosts.sam" : "\\hosts"); }

std::string HostsWatchedFolder() { return LocationOf(IsWindows9x() ? 12 : 13).sPath; }

}  // namespace shields
