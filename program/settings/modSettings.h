#pragma once
// The settings model: `ProgramSettings` and `ShieldRunning`, their load from and save to the
// registry, the application of what was loaded (priority, run value, schedule timer, updater,
// shields), the movie's settings and list variables, the language list, and the lists. It is
// the program's settings front end.
#include <string>
#include <vector>

#include "common/ShieldRecords.h"
#include "program/modules/LangMessages.h"
#include "program/modules/ProgramSettings.h"
#include "os/types/WinTypes.h"
#include "program/settings/SettingsTable.h"
#include "program/shell/SettingsFront.h"
#include "program/engine/ShellEngine.h"
#include "program/engine/ToolEngine.h"

namespace vantrell::settings {

// What the settings model asks of the main window and the system.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;
    // A variable of the main movie.
    virtual void SetMainVar(const std::string& sName, const std::string& sValue) = 0;
    // The window the shields report to (`txtMonitor`).
    virtual win::HWND TextBox() = 0;
    // Switches `tmr_Schedule` on.
    virtual void ScheduleOn() = 0;
    // Starts a program through the shell (file, parameters, working folder, show command).
    virtual void Run(const std::string& sFile, const std::string& sArgs, const std::string& sFolder, int iShow) = 0;
    // The program's priority: high (true) or normal.
    virtual void Priority(bool bHigh) = 0;
};

// The shields in the order LoadSettings applies them, with their switches and flags.
struct ShieldRow {
    SHEILD_TYPE type;
    bool ProgramSettingsRecord::*setting;
    bool ShieldRunningRecord::*running;
    const char* name;  // as the movie and the logs name it
};
const std::vector<ShieldRow>& ShieldTable();

// The run value's data: the program's path in quotes and " /STARTUP".
std::string RunValueText();
inline constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kRunValueName[] = "Vantrell";

// "Monday" ... "Sunday" for a day name in any case (also "Wednsday"); the name itself otherwise.
std::string CanonicalDayName(const std::string& sDayName);

class modSettings : public shell::SettingsFront {
public:
    modSettings(engine_client::ShellEngine& engine, SettingsHost& host, bool bWindows9x);
    modSettings(const modSettings&) = delete;
    modSettings& operator=(const modSettings&) = delete;

    ProgramSettingsRecord& Settings() { return s_; }
    // The language texts in the language of the settings.
    const LangMessages& Lang() const { return lang_; }
    ShieldRunningRecord& Running() { return running_; }
    ProgramSettingsRecord& ProgramSettings() override { return s_; }
    ShieldRunningRecord& ShieldRunning() override { return running_; }

    void LoadSettings(bool bStartup) override;
    // Writes every value it can; each failure is reported, and the save then throws.
    void SaveSettings() override;
    // The same for the counters of threats detected and handled alone.
    void SaveStatusCounters() override;
    void SetSettingsIntoFlash() override;
    void LoadLanguages() override;

    std::vector<std::string> ReadList(shell::LIST_TYPE iList) override;
    void AddItemToList(shell::LIST_TYPE iList, const std::string& sItem) override;
    void RemoveItemFromList(shell::LIST_TYPE iList, const std::string& sItem) override;
    std::string GetItemByIndex(const std::string& sIndex, shell::LIST_TYPE iList) override;
    std::string GetFullItemByIndex(const std::string& sIndex, shell::LIST_TYPE iList) override;
    void ClearList(shell::LIST_TYPE iList) override;
    void RestoreQuarantinedItem(engine_client::ToolEngine& engine, const std::string& sName);

    // The one way a shield is started or stopped: a shield that runs is not started again, one
    // that does not run is not stopped; the flag follows only a call that succeeded.
    void SwitchShield(SHEILD_TYPE iSheild, bool bOn) override;
    bool IsShieldRunning(SHEILD_TYPE iSheild) const override;
    // The memory process shield has no watcher: both do nothing, and it never runs.
    void StartMemoryShield() override {}
    void StopMemoryShield() override {}

    // Reads one stored value into its field by the reading rules; throws when it does not convert.
    void ReadSetting(const char* sName);

private:
    bool* FlagOf(SHEILD_TYPE iSheild);
    // Writes the rows; each failure is reported, and then the save throws.
    void SaveRows(const std::vector<const SettingRow*>& rows);
    void ApplyShield(const ShieldRow& row);
    void ApplyRunValue();
    void SetListsIntoFlash();

    engine_client::ShellEngine& engine_;
    SettingsHost& host_;
    bool windows9x_;
    ProgramSettingsRecord s_;
    ShieldRunningRecord running_;
    LangMessages lang_{s_.Language};
};

}  // namespace vantrell::settings
