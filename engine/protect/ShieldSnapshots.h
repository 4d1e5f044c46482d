#pragma once
// The snapshots of the watched locations and the comparison that turns a report into change
// records. A snapshot is what the location held when its shield started plus every change
// accepted since; GetChange never changes it.
#include <array>
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/RegEntry.h"
#include "common/ShieldRecords.h"
#include "engine/protect/ShieldLocations.h"
#include "os/types/WinTypes.h"

namespace shields {

using vantrell::ALERT_INFO;
using vantrell::REG_ENTRIES;

// The changes of one report; no value at all when nothing is new.
using ALERT_INFOS = std::optional<std::vector<ALERT_INFO>>;

class ShieldSnapshots {
public:
    // Re-takes the snapshots of the shield's locations; Hosts copies the system's hosts file into
    // the engine's folder. Errors (a hosts file that cannot be copied) go to the caller.
    void FillSheildData(SHEILD_TYPE s);
    // Drops the snapshots of the shield's locations (ALL_MONITOR: all but IE_TOOLBAR, LSP, SERVICES).
    void EraseSheildData(SHEILD_TYPE s);
    // Stores an accepted change into the snapshot of its Path_ID, in the columns GetChange compares.
    void Add2SheildData(const ALERT_INFO& sItem);
    // The entries of the location that its snapshot does not hold (a value is held when one of
    // the same name has the same data). A ShieldPathId outside 0 to 17 gives one record whose
    // fields are all empty.
    ALERT_INFOS GetChange(std::int16_t iShieldPathID);
    // Re-takes one location's snapshot while it has one; the hosts file's copy while it exists.
    // Errors go to the caller.
    void RefreshLocation(int iShieldPathID);
    // Writes back the value `sValueName` of a start-up or browser-page location as its snapshot
    // holds it, with its type and bytes. False (nothing written) when the snapshot has no such
    // value, as for a new one. Errors go to the caller.
    bool RestoreValue(int iShieldPathID, const std::string& sValueName);

private:
    // An erased snapshot holds no list, which is not the same as an empty list.
    std::array<std::optional<REG_ENTRIES>, kShieldPathCount> RegLists;
    std::array<std::optional<std::vector<std::string>>, kShieldPathCount> PathLists;
    // The raw values of the start-up and browser-page keys, by lower-case name, beside their
    // text list: what blocking a changed value puts back.
    struct RawValue {
        std::string sName;
        win::DWORD lType = 0;
        std::vector<win::BYTE> Data;
    };
    std::array<std::map<std::string, RawValue>, kShieldPathCount> RawValues;
    void ReadRawValues(int id, const std::string& sOnlyName = "", bool bOnlyOne = false);

    void FillLocation(int id);
    ALERT_INFOS GetAddedItems(const ShieldLocation& location, const REG_ENTRIES& fresh);
    ALERT_INFOS GetAddedItemsStr(const ShieldLocation& location, const std::vector<std::string>& fresh);
    ALERT_INFOS GetAddedHosts(const ShieldLocation& location, const std::string& sCopy, const std::string& sHosts);
};

// The registry list of a location: one empty entry, then its values or its sub-keys' bare names.
REG_ENTRIES ReadRegLocation(const ShieldLocation& location);
// The path list of a folder location: "" then one full path per entry of the tree; no element at
// all for an empty or missing folder.
std::vector<std::string> ReadFolderLocation(const ShieldLocation& location);

}  // namespace shields
