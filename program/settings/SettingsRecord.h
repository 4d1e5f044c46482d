#pragma once
// `ProgramSettings`: one field per stored value, named after the value; the fields the shell
// reads are those of its own record, the others follow. `ShieldRunning`: one flag per shield
// that is started now.
#include <string>

#include "program/shell/SettingsFront.h"

namespace vantrell::settings {

struct ProgramSettingsRecord : shell::ShellSettings {
    std::string CustomFolderPaths;
    bool IsSkipRestoreFolder = false;
    bool IsProcessPeriorityHigh = false;
    bool IsSaveLogs = false;
    bool IsAddToStartup = false;
    bool IsSilentUpdate = false;
    bool IsHostsShieldEnabled = false;
    bool IsLSPShieldEnabled = false;
    bool IsServicesShieldEnabled = false;
    bool IsActiveXShieldEnabled = false;
    bool IsIEToolbarsShieldEnabled = false;
    bool IsBHOShieldEnabled = false;

    // Every field 0, false or empty, as before the first load.
    ProgramSettingsRecord();
};

struct ShieldRunningRecord : shell::ShieldRunningFlags {
    bool Hosts = false;
    bool LSP = false;
    bool Services = false;
    bool ActiveX = false;
    bool IEToolbars = false;
    bool BHO = false;
};

// The largest value of the 16-bit counters ("Number Of Scans" and the threat counters).
inline constexpr long kCounterMax = 32767;

// Adds to a counter without passing its limit, so a counter never stops a scan.
inline void AddToCounter(long& lCounter, long lAmount) {
    const long sum = lCounter + lAmount;
    lCounter = sum > kCounterMax ? kCounterMax : (sum < 0 ? 0 : sum);
}

}  // namespace vantrell::settings
