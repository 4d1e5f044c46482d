/*
 * Holds the settings record s_ and the running-shield flags running_. It loads each setting from
 * HKEY_CURRENT_USER under kSettingsKey and applies each side effect right after the settings it
 * depends on are read. It writes settings back, starts and stops shields through the shell engine,
 * and publishes settings and list contents as main variables of the host. ShieldTable ties each
 * table shield to its setting and its running flag through member pointers, and the shield methods
 * look rows up in it. The list methods hand s_.QurantinePath to the modLists functions, which may
 * rewrite it.
 */
#include "program/settings/modSettings.h"

#include "common/ErrorTrap.h"
#include "os/files/FileAttributes.h"
#include "os/registry/Registry.h"
#include "os/files/FileSystemObject.h"
#include "os/files/FindFiles.h"
#include "os/windows/ShowCommands.h"
#include "os/types/Text.h"
#include "program/settings/modListDetails.h"
#include "program/settings/modLists.h"
#include "program/modules/CRegister.h"
#include "program/modules/modMain.h"
#include "program/modules/modSchedule.h"
#include "program/shell/MovieContract.h"

namespace vantrell::settings {

namespace {

namespace variable = shell::movie::variable;

using R = ProgramSettingsRecord;
using F = ShieldRunningRecord;

// Turns a flag into the "1" or "0" used for the host's variables.
std::string Flag(bool b) { return b ? "1" : "0"; }

}  // namespace

// Built once on first use. Its order matters: LoadSettings applies row 0 (StartUp), row 1 (Hijack)
// and row 2 (Favorites) at fixed points, then every row from 3 on; the memory shield has no row.
const std::vector<ShieldRow>& ShieldTable() {
    static const std::vector<ShieldRow> table = {
        {STARTUP_MONITOR, &R::IsStartUpShieldEnabled, &F::StartUp, "StartUp"},
        {IEHIJACK, &R::IsHijackShieldEnabled, &F::Hijack, "Hijack"},
        {FAVORITES_MONITOR, &R::IsFavoritesShieldEnabled, &F::Favorites, "Favorites"},
        {Hosts, &R::IsHostsShieldEnabled, &F::Hosts, "Hosts"},
        {LSP, &R::IsLSPShieldEnabled, &F::LSP, "LSP"},
        {SERVICES, &R::IsServicesShieldEnabled, &F::Services, "Services"},
        {ACTIVEX, &R::IsActiveXShieldEnabled, &F::ActiveX, "ActiveX"},
        {IE_TOOLBAR, &R::IsIEToolbarsShieldEnabled, &F::IEToolbars, "IEToolbars"},
        {BHO, &R::IsBHOShieldEnabled, &F::BHO, "BHO"},
    };
    return table;
}

// The quoted executable path followed by /STARTUP; ApplyRunValue compares only the quoted part.
std::string RunValueText() { return "\"" + modMain::AppPath() + "\\Vantrell.exe\" /STARTUP"; }

std::string CanonicalDayName(const std::string& sDayName) {
    static const char* const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // A day number from 1 to 7 gives the English name, with 1 being Monday; any other result
    // returns the input unchanged.
    const int day = DayNumber(sDayName);
    return day >= 1 && day <= 7 ? names[day - 1] : sDayName;
}

// Only references are kept, so the engine and the host must outlive this object.
modSettings::modSettings(engine_client::ShellEngine& engine, SettingsHost& host, bool bWindows9x)
    : engine_(engine), host_(host), windows9x_(bWindows9x) {}

void modSettings::ReadSetting(const char* sName) {
    const SettingRow& row = SettingByName(sName);
    // The value is read from the settings key plus the row's section, with SettingDefaultText of
    // the current record as fallback, and the text is stored into s_.
    const std::string text = CRegister().REGGetSetting(win::HKEY_CURRENT_USER, std::string(kSettingsKey) + row.section,
                                                       row.name, SettingDefaultText(s_, row));
    StoreSetting(s_, row, text);
}

void modSettings::SaveSettings() {
    std::vector<const SettingRow*> rows;
    // Every row of SettingsTable is saved, in table order.
    for (const SettingRow& row : SettingsTable()) rows.push_back(&row);
    SaveRows(rows);
}

void modSettings::SaveStatusCounters() {
    // Only the four threat counters are saved.
    SaveRows({&SettingByName("Number of detected Threats"), &SettingByName("Number Of Removed Threats"),
              &SettingByName("Number Of Quarantined Threats"), &SettingByName("Number Of Ignored Threats")});
}

void modSettings::SaveRows(const std::vector<const SettingRow*>& rows) {
    CRegister reg;
    size_t failed = 0;
    // Each failing row is reported on its own and the loop goes on; one throw at the end gives the
    // number of failures.
    for (const SettingRow* r : rows) {
        const SettingRow& row = *r;
        if (reg.REGSaveSetting(win::HKEY_CURRENT_USER, std::string(kSettingsKey) + row.section, row.name,
                               SettingText(s_, row)))
            continue;
        ++failed;
        ReportError(win::RuntimeError(win::vbErrInvalidProcedureCall, "Vantrell", std::string("Unable to save the setting ") + row.name),
                    "Save Settings");
    }
    if (failed != 0)
        throw win::RuntimeError(win::vbErrInvalidProcedureCall, "Vantrell", std::to_string(failed) + " of the settings could not be saved");
}

void modSettings::LoadSettings(bool bStartup) {
    ErrorTrap trap("LoadSettings");
    auto read = [&](std::initializer_list<const char*> names) {
        // Each name is read in its own trap step.
        for (const char* name : names) trap.step([&] { ReadSetting(name); });
    };
    read({"Scan Mode", "Is Scan Memory", "Is Scan Custom MemoryDeep", "Is Scan Memory Custom", "Is Scan Registry Custom",
          "Is Scan Files Folders Custom", "Is Scan Registry", "Is Scan Custom RegistryDeep", "Is Scan Files Folders",
          "Is Scan All Users", "Is Scan Cookies", "Is Advanced Scan", "Is Skip Restore Folder",
          "Is Suspend MemoryProcess"});
    read({"Is Process Periority High"});
    // The priority is applied right after its own setting is read.
    trap.step([&] { host_.Priority(s_.IsProcessPeriorityHigh); });
    read({"Language"});
    // Languages are listed after "Language" is read, because LoadLanguages marks the entry equal
    // to s_.Language.
    trap.step([&] { LoadLanguages(); });
    read({"Is Save Logs", "Is Add to Startup"});
    trap.step([&] { ApplyRunValue(); });
    read({"Is Start Minimized", "Shred Malware", "Qurantine Path", "Log Files Path", "Day", "Schedule Type"});
    // Any schedule type other than 0 turns scheduling on.
    trap.step([&] {
        if (s_.ScheduleType != 0) host_.ScheduleOn();
    });
    read({"Day Name", "Hour", "Minute", "Am", "PM"});
    // The day name read from the registry is replaced by its English name when DayNumber
    // recognises it.
    s_.DayName = CanonicalDayName(s_.DayName);
    read({"Is Update Manual", "Is Update Update At StartUp", "Is Silent Update"});
    trap.step([&] {
        // update.exe runs only during startup and only when updating at startup is enabled; the
        // silent setting chooses its arguments.
        if (!bStartup || !s_.IsUpdateUpdateAtStartUp) return;
        host_.Run(modMain::AppPath() + "\\update.exe", s_.IsSilentUpdate ? "/R:0 /s:0" : "0", "c:\\",
                  win::SW_SHOWNORMAL);
    });
    read({"Is Update At Time"});
    trap.step([&] {
        // Scheduling is turned on again here when timed updates are enabled, even if the schedule
        // type already did so.
        if (s_.IsUpdateAtTime) host_.ScheduleOn();
    });
    read({"Update Time Hour", "Update Time Minutes", "Is Update AM", "Is Update PM", "Is StartUp Shield Enabled"});
    const auto& shields = ShieldTable();
    // The StartUp shield is applied before the other shield settings are read.
    trap.step([&] { ApplyShield(shields[0]); });
    read({"Is Hijack Shield Enabled", "Is Favorites Shield Enabled", "Is Memory Shield Enabled",
          "Is Hosts Shield Enabled", "Is LSP Shield Enabled", "Is Services Shield Enabled", "Is ActiveX Shield Enabled",
          "Is IEToolbars Shield Enabled", "Is BHO Shield Enabled"});
    trap.step([&] { ApplyShield(shields[1]); });
    // On Windows 9x the Favorites shield is never applied, so its running flag stays as it was.
    if (!windows9x_) trap.step([&] { ApplyShield(shields[2]); });
    trap.step([&] {
        // The memory shield has no table row, so it is started or stopped by comparing its setting
        // with running_.Memory.
        if (s_.IsMemoryShieldEnabled && !running_.Memory) StartMemoryShield();
        else if (running_.Memory && !s_.IsMemoryShieldEnabled) StopMemoryShield();
    });
    for (size_t i = 3; i < shields.size(); ++i) trap.step([&] { ApplyShield(shields[i]); });
    read({"Number Of Scans", "Last System Scan", "Number of detected Threats", "Number Of Ignored Threats",
          "Number Of Quarantined Threats", "Number Of Removed Threats"});
    // Every setting is written back, including values that came from the defaults, and only then
    // published to the host.
    trap.step([&] { SaveSettings(); });
    trap.step([&] { SetSettingsIntoFlash(); });
}

void modSettings::ApplyRunValue() {
    CRegister reg;
    // When startup is disabled, the Run value is deleted and nothing else is done.
    if (!s_.IsAddToStartup) {
        reg.REGDeleteSetting(win::HKEY_CURRENT_USER, kRunKey, kRunValueName);
        return;
    }
    // Only a value that starts this program, by its quoted path, is left as it is.
    const std::string current = reg.REGGetSetting(win::HKEY_CURRENT_USER, kRunKey, kRunValueName, "");
    const std::string quoted = "\"" + modMain::AppPath() + "\\Vantrell.exe\"";
    const std::string upper = win::ToUpper(current);
    // The comparison ignores case. "\"C:\App\Vantrell.exe\" /STARTUP" and the quoted path alone
    // are kept, while "\"C:\App\Vantrell.exe\"x" or another program's path is replaced by
    // RunValueText.
    if (upper.starts_with(win::ToUpper(quoted)) && (upper.size() == quoted.size() || upper[quoted.size()] == ' '))
        return;
    reg.REGSaveSetting(win::HKEY_CURRENT_USER, kRunKey, kRunValueName, RunValueText());
}

// Returns a pointer into running_ through the row's member pointer, or nullptr for a type with no
// row.
bool* modSettings::FlagOf(SHEILD_TYPE iSheild) {
    for (const ShieldRow& row : ShieldTable())
        if (row.type == iSheild) return &(running_.*row.running);
    return nullptr;
}

// The read-only counterpart of FlagOf; a type with no row gives false.
bool modSettings::IsShieldRunning(SHEILD_TYPE iSheild) const {
    for (const ShieldRow& row : ShieldTable())
        if (row.type == iSheild) return running_.*row.running;
    return false;
}

void modSettings::SwitchShield(SHEILD_TYPE iSheild, bool bOn) {
    bool* flag = FlagOf(iSheild);
    // A type with no row throws, and a shield already in the wanted state is left alone.
    if (flag == nullptr) throw win::RuntimeError(win::vbErrInvalidProcedureCall, "Vantrell", "Invalid procedure call: no shield " + std::to_string(iSheild));
    if (*flag == bOn) return;
    const win::HWND box = host_.TextBox();
    if (bOn) engine_.StartPreDefiendSheild(iSheild, box);
    else engine_.StopPreDefiendSheild(iSheild, box);
    *flag = bOn;
}

void modSettings::ApplyShield(const ShieldRow& row) {
    const bool enabled = s_.*row.setting;
    // The engine is called only when the setting differs from the running state.
    if (enabled != running_.*row.running) SwitchShield(row.type, enabled);
}

void modSettings::SetSettingsIntoFlash() {
    ErrorTrap trap("SetSettingsIntoFlash");
    trap.step([&] {
        const auto set = [&](const std::string& name, const std::string& value) { host_.SetMainVar(name, value); };
        // A switch's setting is the one the settings table gives its variable.
        const auto show = [&](std::initializer_list<const char*> names) {
            // SwitchOf gives the member of s_ behind the variable, and its flag is sent as "1" or
            // "0".
            for (const char* name : names) set(name, Flag(s_.*SwitchOf(name)));
        };
        // Each mode sets the three check variables in its own order.
        static const char* const order[][3] = {
            {variable::QuickScanCheck, variable::CustomScanCheck, variable::DeepScanCheck},
            {variable::CustomScanCheck, variable::DeepScanCheck, variable::QuickScanCheck},
            {variable::DeepScanCheck, variable::QuickScanCheck, variable::CustomScanCheck}};
        static const char* const current[] = {variable::QuickScanCheck, variable::DeepScanCheck,
                                              variable::CustomScanCheck};
        static const char* const modeNames[] = {"QuickScan", "DeepScan", "CustomScan"};
        if (s_.ScanMode >= 0 && s_.ScanMode <= 2) {
            const auto mode = static_cast<size_t>(s_.ScanMode);
            set(variable::ScanningType, modeNames[mode]);
            for (const char* name : order[mode]) set(name, std::string(name) == current[mode] ? "1" : "0");
        }
        show({variable::SPPH, variable::ASLF, variable::AMSTWS, variable::SM1, variable::SMFAF});
        set(variable::QuarantinedPath, s_.QurantinePath);
        set(variable::LogFilesPath, s_.LogFilesPath);
        show({variable::SDMPWS, variable::SAUA, variable::SM, variable::SR, variable::SC, variable::SFF,
              variable::Advanced_S, variable::DSSRF});
        static const char* const buttons[] = {variable::noneBtn, variable::dailyBtn, variable::monthlyBtn,
                                              variable::weeklyBtn};
        static const char* const types[] = {"None", "Daily", "Monthly", "Weekly"};
        // An unknown schedule type sets neither a button nor TypeOfSchedule. For a known type only
        // the matching button is set to "1"; the other buttons are not written.
        const bool knownType = s_.ScheduleType >= 0 && s_.ScheduleType <= 3;
        if (knownType) set(buttons[s_.ScheduleType], "1");
        set(variable::currentD, std::to_string(s_.Day));
        set(variable::CurrentDayNumber, std::to_string(s_.Day));
        if (knownType) set(variable::TypeOfSchedule, types[s_.ScheduleType]);
        set(variable::CurrentDayName, s_.DayName);
        set(variable::CurrentHour, std::to_string(s_.Hour));
        set(variable::CurrentMinute, std::to_string(s_.Minute));
        set(variable::CurrentHour_LU, std::to_string(s_.UpdateTimeHour));
        set(variable::CurrentMinute_LU, std::to_string(s_.UpdateTimeMinutes));
        show({variable::ESS, variable::EMAMPS, variable::HS, variable::LSPS, variable::SS, variable::EBHS, variable::EIEFS,
              variable::AXI, variable::IETS, variable::BHOSH});
        // Only the true flags are sent, as "1"; a false flag writes nothing.
        const std::pair<const char*, bool> onlyWhenSet[] = {
            {variable::CurrentAm, s_.Am},
            {variable::CurrentPm, s_.PM},
            {variable::MUD, s_.IsUpdateManual},
            {variable::UAPS, s_.IsUpdateUpdateAtStartUp},
            {variable::TTLU, s_.IsUpdateAtTime},
            {variable::CurrentAm_LU, s_.IsUpdateAM},
            {variable::CurrentPm_LU, s_.IsUpdatePM},
        };
        for (const auto& [name, on] : onlyWhenSet)
            if (on) set(name, "1");
        // The lists are published in the same trap step, so a failure above skips them.
        SetListsIntoFlash();
    });
}

void modSettings::SetListsIntoFlash() {
    const auto set = [&](const std::string& name, const std::string& value) { host_.SetMainVar(name, value); };
    const auto count = [&](const char* name, size_t n) { set(name, std::to_string(n)); };
    // The member ReadList passes s_.QurantinePath, which the read may rewrite.
    const auto quarantine = ReadList(shell::QUARANTINE_LIST);
    count(variable::NumberOfQuarantinedItems, quarantine.size());
    win::FileSystemObject fso;
    // Variables are numbered by list index. The count includes every entry, while an empty entry
    // gets no name variable; a name is the entry folder's last path component.
    for (size_t i = 0; i < quarantine.size(); ++i)
        if (!quarantine[i].empty())
            set(variable::NamesOfQuarantinedItems + std::to_string(i), fso.GetFileName(quarantine[i]));
    const auto ignored = ReadList(shell::IGNORE_LIST);
    count(variable::NumberOfIgnoredItems, ignored.size());
    // The name is the text before the first kFieldMark; the level is the text between the first
    // and the second, e.g. "Foo\x0E3\x0Ex" gives "Foo" and "3", and an entry without a mark gets
    // "".
    for (size_t i = 0; i < ignored.size(); ++i)
        set(variable::NamesOfIgnoredItems + std::to_string(i), ignored[i].substr(0, ignored[i].find(kFieldMark)));
    for (size_t i = 0; i < ignored.size(); ++i) {
        const auto mark = ignored[i].find(kFieldMark);
        const std::string level = mark == std::string::npos ? "" : ignored[i].substr(mark + 1);
        set(variable::IgnoredItemsLevel + std::to_string(i), level.substr(0, level.find(kFieldMark)));
    }
    // The allowed and blocked lists share this loop, and each row is shown through
    // ListEntryDisplayText.
    for (const auto& [list, number, names] :
         {std::tuple{shell::ALLOWED_LIST, variable::NumberOfAllowedItems, variable::NamesOfAllowedItems},
          std::tuple{shell::BLOCKED_LIST, variable::NumberOfBlockedItems, variable::NamesOfBlockedItems}}) {
        const auto items = ReadList(list);
        count(number, items.size());
        for (size_t i = 0; i < items.size(); ++i) set(names + std::to_string(i), ListEntryDisplayText(items[i]));
    }
}

void modSettings::LoadLanguages() {
    const std::string folder = modMain::AppPath() + "\\";
    std::vector<std::string> names;
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = win::FindFirstFile((folder + "*.inf").c_str(), &data);
    if (find != win::INVALID_HANDLE_VALUE) {
        do {
            const std::string file = data.cFileName;
            // Only the folder's own language files, named "<language>.inf" in any case.
            if ((data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0 || file.size() <= 4) continue;
            // The suffix is checked case-insensitively, and the language name is the file name
            // without it.
            if (win::ToUpper(file.substr(file.size() - 4)) != ".INF") continue;
            names.push_back(file.substr(0, file.size() - 4));
        } while (win::FindNextFile(find, &data));
        win::FindClose(find);
    }
    // When no language file is found, no language variable is set.
    if (names.empty()) return;
    host_.SetMainVar(variable::NoSupportedLanguage, std::to_string(names.size()));
    for (size_t n = 0; n < names.size(); ++n) {
        host_.SetMainVar(variable::LanguageLabel + std::to_string(n), names[n]);
        // The match ignores case; without a match, LastSelectedLang and strLanguage are not set.
        if (win::ToUpper(names[n]) == win::ToUpper(s_.Language)) {
            host_.SetMainVar(variable::LastSelectedLang, std::to_string(n));
            host_.SetMainVar(variable::strLanguage, names[n]);
        }
    }
}

std::vector<std::string> modSettings::ReadList(shell::LIST_TYPE iList) { return settings::ReadList(iList, s_.QurantinePath); }

void modSettings::AddItemToList(shell::LIST_TYPE iList, const std::string& sItem) { settings::AddItemToList(iList, sItem); }

void modSettings::RemoveItemFromList(shell::LIST_TYPE iList, const std::string& sItem) {
    settings::RemoveItemFromList(iList, sItem, s_.QurantinePath);
}

std::string modSettings::GetItemByIndex(const std::string& sIndex, shell::LIST_TYPE iList) {
    return settings::GetItemByIndex(sIndex, iList, s_.QurantinePath);
}

std::string modSettings::GetFullItemByIndex(const std::string& sIndex, shell::LIST_TYPE iList) {
    return settings::GetFullItemByIndex(lang_, sIndex, iList, s_.QurantinePath);
}

void modSettings::ClearList(shell::LIST_TYPE iList) {
    const std::string file = ListFilePath(iList);
    // Only the ignore, allowed and blocked lists have a file; any other list throws.
    if (file.empty()) throw win::RuntimeError(win::vbErrInvalidProcedureCall, "Vantrell", "Invalid procedure call: no list file");
    // The file is deleted outright, so a later read finds no file and gives an empty list.
    win::FileSystemObject().DeleteFile(file, true);
}

void modSettings::RestoreQuarantinedItem(engine_client::ToolEngine& engine, const std::string& sName) {
    settings::RestoreQuarantinedItem(engine, sName, s_.QurantinePath);
}

}  // namespace vantrell::settings
