#pragma once
// The eighteen watched locations of the shields, by ShieldPathId, and the WatchSpec text that names
// one location to its watcher thread: "KIND#path#subtree#hWnd#ShieldPathId".
#include <cstdint>
#include <string>
#include <vector>

#include "common/ShieldRecords.h"
#include "os/WinTypes.h"

namespace shields {

using vantrell::SHEILD_TYPE;

constexpr int kShieldPathCount = 18;

struct ShieldLocation {
    std::int16_t ShieldPathId = 0;
    SHEILD_TYPE Shield = vantrell::STARTUP_MONITOR;
    bool bFolder = false;
    // The key path as the table writes it, or the folder resolved now with its trailing "\".
    std::string sPath;
    bool bSubtree = false;
};

bool IsShieldPathId(int iShieldPathId);
// The shield of a location 0 to 17; ALL_MONITOR for any other number.
SHEILD_TYPE ShieldOfPath(int iShieldPathId);
// The location 0 to 17, its folder resolved at the call. Raises error 9 for any other number.
ShieldLocation LocationOf(int iShieldPathId);
// The locations of a shield in ShieldPathId order; Hosts has 12 on Windows 9x, 13 elsewhere.
std::vector<std::int16_t> LocationsOfShield(SHEILD_TYPE s);

std::string WatchSpec(const ShieldLocation& location, win::LONG iTextBoxhWnd);

// The system's hosts file and the engine's copy of it: "hosts.sam" on Windows 9x, "hosts" elsewhere.
std::string SystemHostsFile();
std::string HostsCopyFile();
// The folder the Hosts shield watches, with its trailing "\".
std::string HostsWatchedFolder();

}  // namespace shields
