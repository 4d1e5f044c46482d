#pragma once
// What the shell uses of the settings and shields front end: the settings it reads, their load
// and save, the movie's settings variables, the lists, the alert helpers and the shields'
// switches. The settings model (program/settings/modSettings) implements it.
#include <string>
#include <vector>

#include "common/ShieldRecords.h"

namespace vantrell::shell {

enum LIST_TYPE { IGNORE_LIST = 0, QUARANTINE_LIST = 1, ALLOWED_LIST = 2, BLOCKED_LIST = 3 };

// The fields of the settings record the shell reads and writes.
struct ShellSettings {
    bool IsStartMinimized = false;
    std::string Language = "English";
    std::string LogFilesPath;
    std::string QurantinePath;
    // Schedule.
    int ScheduleType = 0;
    int Day = 1;
    std::string DayName = "Monday";
    int Hour = 12;
    int Minute = 0;
    bool Am = true;
    bool PM = false;
    // Live update.
    bool IsUpdateManual = true;
    bool IsUpdateUpdateAtStartUp = false;
    bool IsUpdateAtTime = false;
    int UpdateTimeHour = 12;
    int UpdateTimeMinutes = 0;
    bool IsUpdateAM = true;
    bool IsUpdatePM = false;
    // The scan switches the scan and results pages read; the scan page stores the mode and the
    // custom switches it was started with.
    long ScanMode = 0;
    bool IsScanMemory = true;
    bool IsScanMemoryCustom = true;
    bool IsScanCustomMemoryDeep = false;
    bool IsScanRegistry = true;
    bool IsScanRegistryCustom = true;
    bool IsScanCustomRegistryDeep = false;
    bool IsScanFilesFolders = true;
    bool IsScanFilesFoldersCustom = false;
    bool IsScanAllUsers = false;
    bool IsScanCookies = true;
    bool IsAdvancedScan = false;
    bool IsSuspendMemoryProcess = false;
    bool ShredMalware = false;
    // Shields the tray switches.
    bool IsStartUpShieldEnabled = false;
    bool IsHijackShieldEnabled = true;
    bool IsFavoritesShieldEnabled = true;
    bool IsMemoryShieldEnabled = true;
    // Status.
    long NumberOfScans = 0;
    std::string LastSystemScan = "Not Yet!.";
    long NumberOfDetectedThreats = 0;
    long NumberOfIgnoredThreats = 0;
    long NumberOfQuarantinedThreats = 0;
    long NumberOfRemovedThreats = 0;
};

struct ShieldRunningFlags {
    bool StartUp = false;
    bool Hijack = false;
    bool Favorites = false;
    bool Memory = false;
};

// The shell's flag of one shield; false for a shield it keeps no flag of.
inline bool ShieldFlag(const ShieldRunningFlags& flags, SHEILD_TYPE iSheild) {
    switch (iSheild) {
    case STARTUP_MONITOR: return flags.StartUp;
    case IEHIJACK: return flags.Hijack;
    case FAVORITES_MONITOR: return flags.Favorites;
    default: return false;
    }
}

class SettingsFront {
public:
    virtual ~SettingsFront() = default;

    virtual ShellSettings& ProgramSettings() = 0;
    virtual ShieldRunningFlags& ShieldRunning() = 0;

    // Throwing members report through the caller's trap.
    virtual void LoadSettings(bool bStartUp) = 0;
    virtual void SaveSettings() = 0;
    // Saves the counters of threats detected, removed, quarantined and ignored at once, so that
    // a run that is killed keeps what it counted.
    virtual void SaveStatusCounters() { SaveSettings(); }
    virtual void SetSettingsIntoFlash() = 0;
    virtual void LoadPrivacySettings() = 0;
    virtual void LoadLanguages() = 0;
    // Whether `tmr_Schedule` should run after the settings were loaded.
    virtual bool WantsSchedule() { return ProgramSettings().ScheduleType != 0 || ProgramSettings().IsUpdateAtTime; }

    virtual std::vector<std::string> ReadList(LIST_TYPE iList) = 0;
    virtual void AddItemToList(LIST_TYPE iList, const std::string& sItem) = 0;
    virtual void RemoveItemFromList(LIST_TYPE iList, const std::string& sItem) = 0;
    virtual std::string GetItemByIndex(const std::string& sIndex, LIST_TYPE iList) = 0;
    virtual std::string GetFullItemByIndex(const std::string& sIndex, LIST_TYPE iList) = 0;
    // Deletes "\AList.lst" or "\BList.lst"; throws when the file cannot be deleted.
    virtual void ClearList(LIST_TYPE iList) = 0;

    virtual void BlockAlert(const ALERT_INFO& alert, bool bKeepSnapshot) = 0;
    virtual void AddToShieldData(const ALERT_INFO& alert) = 0;
    virtual void RemoveFromShownAlerts(const std::string& sAlert) = 0;
    virtual void Thread_Resume(long lThreadId) = 0;

    // Starts or stops one engine shield and records it as running only when that succeeded;
    // throws when the engine refused.
    virtual void SwitchShield(SHEILD_TYPE iSheild, bool bOn) = 0;
    virtual bool IsShieldRunning(SHEILD_TYPE iSheild) const = 0;
    virtual void StartMemoryShield() {}
    virtual void StopMemoryShield() {}
    // A text in `txtMonitor` other than the instance commands: a shield's change.
    virtual void ShieldChanged(const std::string& /*sText*/) {}
};

}  // namespace vantrell::shell
