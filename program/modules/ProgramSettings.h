#pragma once
// The program's one settings record, `ProgramSettings`: one field per stored value, named after
// the value; and `ShieldRunning`: one flag per shield that is started now. The settings model
// owns both and loads and saves them; the shell and the pages read and write them through it.
#include <string>

namespace vantrell {

// Every field starts 0, false or empty, as before the first load: a value missing from the
// registry then reads as the field's own default where the table says so.
struct ProgramSettingsRecord {
    bool IsStartMinimized = false;
    std::string Language;
    std::string LogFilesPath;
    std::string QurantinePath;
    // Schedule.
    int ScheduleType = 0;
    int Day = 0;
    std::string DayName;
    int Hour = 0;
    int Minute = 0;
    bool Am = false;
    bool PM = false;
    // Live update.
    bool IsUpdateManual = false;
    bool IsUpdateUpdateAtStartUp = false;
    bool IsUpdateAtTime = false;
    int UpdateTimeHour = 0;
    int UpdateTimeMinutes = 0;
    bool IsUpdateAM = false;
    bool IsUpdatePM = false;
    bool IsSilentUpdate = false;
    // The scan switches; the scan page stores the mode and the custom switches it was started
    // with.
    long ScanMode = 0;
    bool IsScanMemory = false;
    bool IsScanMemoryCustom = false;
    bool IsScanCustomMemoryDeep = false;
    bool IsScanRegistry = false;
    bool IsScanRegistryCustom = false;
    bool IsScanCustomRegistryDeep = false;
    bool IsScanFilesFolders = false;
    bool IsScanFilesFoldersCustom = false;
    bool IsScanAllUsers = false;
    bool IsScanCookies = false;
    bool IsAdvancedScan = false;
    bool IsSuspendMemoryProcess = false;
    bool ShredMalware = false;
    std::string CustomFolderPaths;
    bool IsSkipRestoreFolder = false;
    // The program.
    bool IsProcessPeriorityHigh = false;
    bool IsSaveLogs = false;
    bool IsAddToStartup = false;
    // Shields.
    bool IsStartUpShieldEnabled = false;
    bool IsHijackShieldEnabled = false;
    bool IsFavoritesShieldEnabled = false;
    bool IsMemoryShieldEnabled = false;
    bool IsHostsShieldEnabled = false;
    bool IsLSPShieldEnabled = false;
    bool IsServicesShieldEnabled = false;
    bool IsActiveXShieldEnabled = false;
    bool IsIEToolbarsShieldEnabled = false;
    bool IsBHOShieldEnabled = false;
    // Status.
    long NumberOfScans = 0;
    std::string LastSystemScan;
    long NumberOfDetectedThreats = 0;
    long NumberOfIgnoredThreats = 0;
    long NumberOfQuarantinedThreats = 0;
    long NumberOfRemovedThreats = 0;
};

struct ShieldRunningRecord {
    bool StartUp = false;
    bool Hijack = false;
    bool Favorites = false;
    bool Memory = false;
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

}  // namespace vantrell
