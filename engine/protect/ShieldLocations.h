#pragma once
// The eighteen watched locations of the shields, by ShieldPathId, and the WatchSpec text that names
// one location to its watcher thread: "KIND#path#subtree#hWnd#ShieldPathId".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ShieldLocationTable.h"
#include "common/ShieldRecords.h"
#include "os/types/WinTypes.h"

namespace shields {

using vantrell::SHEILD_TYPE;

constexpr int kShieldPathCount = vantrell::ShieldPath::kCount;

struct ShieldLocation {
    std::int16_t ShieldPathId = 0;
    SHEILD_TYPE Shield = vantrell::STARTUP_MONITOR;
    bool bFolder = false;
    // The key path as the table writes it, or the folder resolved now with its trailing "\".
    std::string sPath;
    bool bSubtree = false;
    // The one file of the folder the location stands for (the hosts file); "" for the others.
    std::string sFileName;
};

// The table of locations is common to the engine and the program.
using vantrell::IsFolderPath;
using vantrell::IsShieldPathId;
using vantrell::ShieldOfPath;
// The location 0 to 17, its folder resolved at the call. Raises error 9 for any other number.
ShieldLocation LocationOf(int iShieldPathId);
// The locations of a shield on this platform, in ShieldPathId order; Hosts has 12 on Windows 9x,
// 13 elsewhere.
std::vector<std::int16_t> LocationsOfShield(SHEILD_TYPE s);
// Whether a registry location lists its sub-keys (rather than its values).
bool ListsSubKeys(SHEILD_TYPE s);

// One watcher's charge: its location and the window its reports go to.
struct WatchTarget {
    ShieldLocation Location;
    win::LONG iTextBoxhWnd = 0;
};

std::string WatchSpec(const ShieldLocation& location, win::LONG iTextBoxhWnd);
// Field `index` of a WatchSpec split at "#"; empty when it has fewer fields.
std::string WatchSpecField(const std::string& sWatchSpec, int index);
// A WatchSpec read once: its kind taken without regard to case, missing fields empty (or 0). No
// value for a kind other than "REG" and "FOLDER". The path is taken as written, not resolved.
std::optional<WatchTarget> ParseWatchSpec(const std::string& sWatchSpec);
// Whether two watchers have the same charge: the WatchSpecs would be equal without regard to case.
bool SameWatch(const WatchTarget& a, const WatchTarget& b);

// The system's hosts file and the engine's copy of it: "hosts.sam" on Windows 9x, "hosts" elsewhere.
std::string SystemHostsFile();
std::string HostsCopyFile();
// The folder the Hosts shield watches, with its trailing "\".
std::string HostsWatchedFolder();
// The hosts file and its copy for a hosts location of either platform, by the location's own file.
std::string HostsFileOf(const ShieldLocation& location);
std::string HostsCopyOf(const ShieldLocation& location);

}  // namespace shields
