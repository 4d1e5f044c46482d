#pragma once
// What the shell and the pages use of the settings: the one settings record, its load and save,
// the movie's settings variables, the language list, the lists and the shields' switches. The
// settings model (program/settings/modSettings) implements it.
#include <string>
#include <vector>

#include "common/ShieldRecords.h"
#include "program/modules/ProgramSettings.h"

namespace vantrell::shell {

enum LIST_TYPE { IGNORE_LIST = 0, QUARANTINE_LIST = 1, ALLOWED_LIST = 2, BLOCKED_LIST = 3 };

class SettingsFront {
public:
    virtual ~SettingsFront() = default;

    virtual ProgramSettingsRecord& ProgramSettings() = 0;
    virtual ShieldRunningRecord& ShieldRunning() = 0;

    // Throwing members report through the caller's trap.
    virtual void LoadSettings(bool bStartUp) = 0;
    virtual void SaveSettings() = 0;
    // Saves the counters of threats detected, removed, quarantined and ignored at once, so that
    // a run that is killed keeps what it counted.
    virtual void SaveStatusCounters() { SaveSettings(); }
    virtual void SetSettingsIntoFlash() = 0;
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

    // Starts or stops one engine shield and records it as running only when that succeeded;
    // throws when the engine refused.
    virtual void SwitchShield(SHEILD_TYPE iSheild, bool bOn) = 0;
    virtual bool IsShieldRunning(SHEILD_TYPE iSheild) const = 0;
    virtual void StartMemoryShield() {}
    virtual void StopMemoryShield() {}
};

}  // namespace vantrell::shell
