#pragma once
// The shields' watched locations, one row each, by the id a change carries (ALERT_INFO::Path_ID,
// the engine's ShieldPathId): the shield that owns it and its registry key or folder. The engine
// watches them; the program shows, keeps and undoes a change by them. Code names a location by
// its `ShieldPath` name, never by its number: the numbers are stored in the lists and in WatchSpecs.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ShieldRecords.h"
#include "os/types/WinTypes.h"

namespace vantrell {

namespace ShieldPath {
enum Id : std::int16_t {
    UserRun = 0,
    UserRunOnce = 1,
    MachineRun = 2,
    MachineRunOnce = 3,
    MachineRunOnceEx = 4,
    MachineRunServices = 5,
    UserStartupFolder = 6,
    CommonStartupFolder = 7,
    CommonFavorites = 8,
    UserFavorites = 9,
    BrowserMain = 10,
    DownloadedProgramFiles = 11,
    HostsWindows9x = 12,
    HostsFolder = 13,
    BrowserHelperObjects = 14,
    BrowserToolbars = 15,
    WinsockProviders = 16,
    Services = 17,
    // Not locations: a change the filter set aside, and a process's alert.
    Dropped = -1,
    ProcessAlert = 120,
};
inline constexpr int kCount = 18;
}  // namespace ShieldPath

// The keys the program also reads itself (the tools lists, the removal, the backups).
inline constexpr char kBhoKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
// The same key without its root, for the calls that take the root apart.
inline constexpr std::string_view kBhoSubKey = std::string_view(kBhoKey).substr(sizeof("HKEY_LOCAL_MACHINE\\") - 1);
inline constexpr char kToolbarKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
inline constexpr char kCatalogEntriesKey[] =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\Catalog_Entries";

// What a location's path starts from: a registry key is written whole in the table; a folder is
// resolved at every call and the table's text appended.
enum class ShieldBase { Key, SpecialFolder, WindowsFolder, SystemFolder };
enum class ShieldPlatform { Any, Windows9x, OtherWindows };

struct ShieldLocationRow {
    ShieldPath::Id Id;
    SHEILD_TYPE Shield;
    ShieldBase Base;
    win::LONG Csidl;    // SpecialFolder only
    const char* sText;  // the key path, or what follows the resolved folder (ending in "\")
    bool bSubtree;
    ShieldPlatform Only;
    const char* sFileName;  // the one file of the folder the location stands for (the hosts file)
};

bool IsShieldPathId(int iShieldPathId);
// The row of a location 0 to 17; null for any other number.
const ShieldLocationRow* ShieldLocationRowOf(int iShieldPathId);
// The shield of a location 0 to 17; ALL_MONITOR for any other number.
SHEILD_TYPE ShieldOfPath(int iShieldPathId);
// Whether a location 0 to 17 is a folder (false for any other number); resolves nothing.
bool IsFolderPath(int iShieldPathId);
// Whether the location is watched on this machine's platform.
bool IsOnThisPlatform(const ShieldLocationRow& row);
// The key path, or the folder resolved now with its trailing "\"; "" for any other number.
std::string ShieldLocationPath(int iShieldPathId);

}  // namespace vantrell
