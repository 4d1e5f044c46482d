/*
 * Holds one compile-time row per shield path id, giving the shield that watches it and how to
 * build its location: a literal registry key, a special folder by CSIDL, or a rest added to the
 * Windows or system folder. Each lookup indexes the table by id only after IsShieldPathId checks
 * the range, so an unknown id gives null, ALL_MONITOR, false or an empty path. ShieldLocationPath
 * resolves the folder bases at call time. IsOnThisPlatform lets callers skip rows limited to
 * Windows 9x or to other Windows.
 */
#include "common/ShieldLocationTable.h"

#include "common/modFileFolder.h"
#include "common/modMain.h"
#include "os/shell/CsidlFolders.h"

namespace vantrell {

namespace {

// A key row carries the whole key in its text, with CSIDL 0, no platform limit and no file name.
constexpr ShieldLocationRow KeyRow(ShieldPath::Id id, SHEILD_TYPE s, const char* path) {
    return {id, s, ShieldBase::Key, 0, path, false, ShieldPlatform::Any, ""};
}
// A folder row's text is "\\", so its path is the special folder with a trailing separator. Among
// these three builders, only this one sets the flag after the text to true.
constexpr ShieldLocationRow FolderRow(ShieldPath::Id id, SHEILD_TYPE s, win::LONG csidl) {
    return {id, s, ShieldBase::SpecialFolder, csidl, "\\", true, ShieldPlatform::Any, ""};
}
// The rest is appended to the base folder exactly as given, so it starts with a separator. The
// platform limit and file name default to any platform and no file.
constexpr ShieldLocationRow UnderRow(ShieldPath::Id id, SHEILD_TYPE s, ShieldBase base, const char* rest,
                                     ShieldPlatform only = ShieldPlatform::Any, const char* file = "") {
    return {id, s, base, 0, rest, false, only, file};
}

// The array is sized by ShieldPath::kCount, so an extra row fails to compile, and a missing row
// leaves a zeroed row that RowsInIdOrder rejects. The two hosts rows carry opposite platform
// limits, so IsOnThisPlatform keeps exactly one of them on any machine.
constexpr ShieldLocationRow kLocations[ShieldPath::kCount] = {
    KeyRow(ShieldPath::UserRun, STARTUP_MONITOR,
           "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run"),
    KeyRow(ShieldPath::UserRunOnce, STARTUP_MONITOR,
           "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\RunOnce"),
    KeyRow(ShieldPath::MachineRun, STARTUP_MONITOR,
           "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\Run"),
    KeyRow(ShieldPath::MachineRunOnce, STARTUP_MONITOR,
           "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\RunOnce"),
    KeyRow(ShieldPath::MachineRunOnceEx, STARTUP_MONITOR,
           "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"),
    KeyRow(ShieldPath::MachineRunServices, STARTUP_MONITOR,
           "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\RunServices"),
    FolderRow(ShieldPath::UserStartupFolder, STARTUP_MONITOR, win::CSIDL_STARTUP),
    FolderRow(ShieldPath::CommonStartupFolder, STARTUP_MONITOR, win::CSIDL_COMMON_STARTUP),
    FolderRow(ShieldPath::CommonFavorites, FAVORITES_MONITOR, win::CSIDL_COMMON_FAVORITES),
    FolderRow(ShieldPath::UserFavorites, FAVORITES_MONITOR, win::CSIDL_FAVORITES),
    KeyRow(ShieldPath::BrowserMain, IEHIJACK, "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main"),
    UnderRow(ShieldPath::DownloadedProgramFiles, ACTIVEX, ShieldBase::WindowsFolder, "\\Downloaded Program Files\\"),
    UnderRow(ShieldPath::HostsWindows9x, Hosts, ShieldBase::WindowsFolder, "\\", ShieldPlatform::Windows9x,
             "hosts.sam"),
    UnderRow(ShieldPath::HostsFolder, Hosts, ShieldBase::SystemFolder, "\\drivers\\etc\\", ShieldPlatform::OtherWindows,
             "hosts"),
    KeyRow(ShieldPath::BrowserHelperObjects, BHO, kBhoKey),
    KeyRow(ShieldPath::BrowserToolbars, IE_TOOLBAR, kToolbarKey),
    KeyRow(ShieldPath::WinsockProviders, LSP, kCatalogEntriesKey),
    KeyRow(ShieldPath::Services, SERVICES, "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services"),
};

// The ids are the rows' places: a row out of place would move every stored id after it.
constexpr bool RowsInIdOrder() {
    for (int id = 0; id < ShieldPath::kCount; ++id)
        if (kLocations[id].Id != id) return false;
    return true;
}
static_assert(RowsInIdOrder());

}  // namespace

// This is the one range check that every lookup below relies on. Negative ids and kCount itself
// are out of range.
bool IsShieldPathId(int iShieldPathId) { return iShieldPathId >= 0 && iShieldPathId < ShieldPath::kCount; }

const ShieldLocationRow* ShieldLocationRowOf(int iShieldPathId) {
    return IsShieldPathId(iShieldPathId) ? &kLocations[iShieldPathId] : nullptr;
}

// An unknown id maps to ALL_MONITOR rather than to a failure value.
SHEILD_TYPE ShieldOfPath(int iShieldPathId) {
    return IsShieldPathId(iShieldPathId) ? kLocations[iShieldPathId].Shield : ALL_MONITOR;
}

bool IsFolderPath(int iShieldPathId) {
    // Every base other than Key counts as a folder, including the two hosts rows.
    return IsShieldPathId(iShieldPathId) && kLocations[iShieldPathId].Base != ShieldBase::Key;
}

bool IsOnThisPlatform(const ShieldLocationRow& row) {
    // Platform code 0 from GetOSPlatform is taken as Windows 9x, and any other code counts as
    // other Windows.
    const bool windows9x = modMain::GetOSPlatform() == 0;
    switch (row.Only) {
        case ShieldPlatform::Windows9x: return windows9x;
        case ShieldPlatform::OtherWindows: return !windows9x;
        default: return true;
    }
}

std::string ShieldLocationPath(int iShieldPathId) {
    if (!IsShieldPathId(iShieldPathId)) return "";
    const ShieldLocationRow& row = kLocations[iShieldPathId];
    switch (row.Base) {
        // The base folder is looked up on each call rather than stored. The row's file name is not
        // appended, so the hosts rows give only their folder.
        case ShieldBase::SpecialFolder: return modFileFolder::getFolderIDLocation(row.Csidl) + row.sText;
        case ShieldBase::WindowsFolder: return modFileFolder::GetWindowsFolder() + row.sText;
        case ShieldBase::SystemFolder: return modFileFolder::GetSystemFolder() + row.sText;
        // Key rows return their text as stored, root name included.
        default: return row.sText;
    }
}

}  // namespace vantrell
