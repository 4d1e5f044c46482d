/*
 * Turns the common table's rows into ShieldLocation values, with each folder resolved at the
 * moment of the call. It also writes and reads the "#"-separated WatchSpec text that carries a
 * location to its watcher thread, and compares watchers by charge. The hosts paths are derived
 * from the first Hosts location listed for this platform.
 */
#include "engine/protect/ShieldLocations.h"

#include <cstdlib>

#include "engine/platform/EngineFolder.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"

namespace shields {

using namespace vantrell;

namespace {

// The Hosts shield's one location on this platform.
ShieldLocation HostsLocation() { return LocationOf(LocationsOfShield(Hosts).front()); }

}  // namespace

ShieldLocation LocationOf(int iShieldPathId) {
    const ShieldLocationRow* row = ShieldLocationRowOf(iShieldPathId);
    // An id with no row raises error 9 before any field is read.
    if (row == nullptr) win::Raise(win::vbErrSubscriptOutOfRange, "Engine", "Subscript out of range");
    ShieldLocation location;
    location.ShieldPathId = static_cast<std::int16_t>(iShieldPathId);
    location.Shield = row->Shield;
    // Any base other than a registry key counts as a folder.
    location.bFolder = row->Base != ShieldBase::Key;
    location.sPath = ShieldLocationPath(iShieldPathId);
    location.bSubtree = row->bSubtree;
    location.sFileName = row->sFileName;
    return location;
}

std::vector<std::int16_t> LocationsOfShield(SHEILD_TYPE s) {
    std::vector<std::int16_t> ids;
    // ALL_MONITOR has no locations of its own, so it gets an empty list.
    if (s == ALL_MONITOR) return ids;
    for (int id = 0; id < kShieldPathCount; ++id) {
        const ShieldLocationRow& row = *ShieldLocationRowOf(id);
        if (row.Shield == s && IsOnThisPlatform(row)) ids.push_back(static_cast<std::int16_t>(id));
    }
    return ids;
}

bool ListsSubKeys(SHEILD_TYPE s) { return s == BHO || s == LSP || s == SERVICES; }

std::string WatchSpec(const ShieldLocation& location, win::LONG iTextBoxhWnd) {
    // For example, folder id 3 at "C:\X\" with its subtree and hWnd 100 gives
    // "FOLDER#C:\X\#1#100#3".
    return std::string(location.bFolder ? "FOLDER" : "REG") + "#" + location.sPath + "#" +
           (location.bSubtree ? "1" : "0") + "#" + std::to_string(iTextBoxhWnd) + "#" +
           std::to_string(location.ShieldPathId);
}

std::string WatchSpecField(const std::string& sWatchSpec, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t hash = sWatchSpec.find('#', start);
        // If there are fewer than index+1 fields, the result is "".
        if (hash == std::string::npos) return "";
        start = hash + 1;
    }
    const std::size_t end = sWatchSpec.find('#', start);
    // The last field runs to the end of the text.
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
    // A missing or unreadable id field becomes 0.
    location.ShieldPathId = static_cast<std::int16_t>(std::strtol(WatchSpecField(sWatchSpec, 4).c_str(), nullptr, 10));
    // The shield is taken from the id, not from the text; sFileName stays empty.
    location.Shield = ShieldOfPath(location.ShieldPathId);
    return target;
}

bool SameWatch(const WatchTarget& a, const WatchTarget& b) {
    // Only the path ignores case; the id, kind, subtree flag and window must match exactly.
    return a.iTextBoxhWnd == b.iTextBoxhWnd && a.Location.ShieldPathId == b.Location.ShieldPathId &&
           a.Location.bFolder == b.Location.bFolder && a.Location.bSubtree == b.Location.bSubtree &&
           win::EqualsNoCase(a.Location.sPath, b.Location.sPath);
}

// The location's path already ends in "\", so the file name is joined on directly.
std::string HostsFileOf(const ShieldLocation& location) { return location.sPath + location.sFileName; }

std::string HostsCopyOf(const ShieldLocation& location) { return EngineFolder() + "\\" + location.sFileName; }

// Each call resolves the location again, so the folder is read afresh every time.
std::string SystemHostsFile() { return HostsFileOf(HostsLocation()); }

std::string HostsCopyFile() { return HostsCopyOf(HostsLocation()); }

std::string HostsWatchedFolder() { return HostsLocation().sPath; }

}  // namespace shields
