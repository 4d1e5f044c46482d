/*
 * Describes every stored setting as one SettingRow and converts between stored text and
 * ProgramSettingsRecord fields. Each row names its section and value, points at its field through
 * a variant of member pointers and says how its default is found; rows shown on the settings page
 * also carry the command that sends them, their slot among that command's values and the movie
 * variable that shows them. SettingByName, PageSwitches and SwitchOf search the one static table.
 * SettingText writes a field out, and StoreSetting reads text back through the strict parsers
 * below, raising a type mismatch or overflow when the text does not fit.
 */
#include "program/settings/SettingsTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "os/types/RuntimeError.h"
#include "os/types/Text.h"
#include "program/modules/modMain.h"
#include "program/shell/MovieContract.h"

namespace vantrell::settings {

namespace {

using R = ProgramSettingsRecord;
// Section names, each starting with a backslash; several rows share one section.
constexpr char kOptions[] = "\\Vantrell Options";
constexpr char kGeneral[] = "\\General Settings";
constexpr char kSchedule[] = "\\Schedule Settings";
constexpr char kUpdate[] = "\\Live Update";
constexpr char kShields[] = "\\System Shields";
constexpr char kStatus[] = "\\Status";

namespace command = shell::movie::command;
namespace variable = shell::movie::variable;
// Short names for the three page commands that send switches.
constexpr const char* kScan = command::VantrellOptions;
constexpr const char* kGeneralSave = command::SaveGeneralOptions;
constexpr const char* kShieldsSave = command::SaveSystemShields;

// A plain row: its default is the given text and it is not a counter.
SettingRow Row(const char* section, const char* name, SettingField field, const char* text) {
    return {section, name, field, SettingDefault::Text, text, false};
}
// The kind decides the default in SettingDefaultText; the text is empty, so a NeverRead row's
// default is the empty string.
SettingRow Special(const char* section, const char* name, SettingField field, SettingDefault kind) {
    return {section, name, field, kind, "", false};
}
// A Boolean shown on the settings page: `slot` is its place among the values `command` sends.
SettingRow Switch(const char* section, const char* name, bool R::*field, const char* text, const char* command,
                  size_t slot, const char* variable) {
    return {section, name, field, SettingDefault::Text, text, false, {command, slot, variable}};
}
// Every counter lives in the status section, defaults to "0", and is clamped on output and
// saturated on input rather than refused.
SettingRow Counter(const char* name, long R::*field) { return {kStatus, name, field, SettingDefault::Text, "0", true}; }

std::string_view Trim(std::string_view text) {
    // Only spaces and tabs are trimmed, so a line break stays and makes ToNumber refuse the text;
    // all blanks give an empty view.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A plain decimal number: sign, digits, an optional fraction and exponent; nothing else.
std::optional<double> ToNumber(std::string_view text) {
    text = Trim(text);
    // Text over 64 characters is refused before parsing.
    if (text.empty() || text.size() > 64) return std::nullopt;
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    // Digits before and after the point count together: "5." and ".5" pass, "." and "+" fail.
    if (digits == 0) return std::nullopt;
    // An exponent needs at least one digit: "1e3" passes, "1e" and "1e+" fail.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponent;
        if (exponent == 0) return std::nullopt;
    }
    // Anything left over, such as "12abc" or "0x10", refuses the whole text.
    if (i != text.size()) return std::nullopt;
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    // A value too large for a double, such as "1e999", comes back infinite and is refused.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Half to even, as the default rounding mode does.
double RoundHalfEven(double value) { return std::nearbyint(value); }

}  // namespace

// Trim for callers outside this file: spaces and tabs only.
std::string TrimBlanks(std::string_view sText) { return std::string(Trim(sText)); }

const std::vector<SettingRow>& SettingsTable() {
    // Built once on first call. The slots within each command are distinct (scan options 0 to 7,
    // general 0 to 4, shields 0 to 9), and the IEToolbars shield row is the one switch whose
    // default is its field's current value.
    static const std::vector<SettingRow> table = {
        Row(kOptions, "Scan Mode", &R::ScanMode, "0"),
        Row(kOptions, "Is Scan Custom MemoryDeep", &R::IsScanCustomMemoryDeep, "false"),
        Row(kOptions, "Is Scan Custom RegistryDeep", &R::IsScanCustomRegistryDeep, "false"),
        Special(kOptions, "Custom Folder Paths", &R::CustomFolderPaths, SettingDefault::NeverRead),
        Row(kOptions, "Is Scan Memory Custom", &R::IsScanMemoryCustom, "true"),
        Row(kOptions, "Is Scan Registry Custom", &R::IsScanRegistryCustom, "true"),
        Row(kOptions, "Is Scan Files Folders Custom", &R::IsScanFilesFoldersCustom, "false"),
        Switch(kOptions, "Is Scan Memory", &R::IsScanMemory, "true", kScan, 2, variable::SM),
        Switch(kOptions, "Is Scan Registry", &R::IsScanRegistry, "true", kScan, 4, variable::SR),
        Switch(kOptions, "Is Scan Files Folders", &R::IsScanFilesFolders, "true", kScan, 5, variable::SFF),
        Switch(kOptions, "Is Scan All Users", &R::IsScanAllUsers, "false", kScan, 1, variable::SAUA),
        Switch(kOptions, "Is Scan Cookies", &R::IsScanCookies, "true", kScan, 3, variable::SC),
        Switch(kOptions, "Is Advanced Scan", &R::IsAdvancedScan, "false", kScan, 6, variable::Advanced_S),
        Switch(kOptions, "Is Skip Restore Folder", &R::IsSkipRestoreFolder, "true", kScan, 7, variable::DSSRF),
        Switch(kOptions, "Is Suspend MemoryProcess", &R::IsSuspendMemoryProcess, "false", kScan, 0, variable::SDMPWS),
        Row(kGeneral, "Language", &R::Language, "English"),
        Switch(kGeneral, "Is Process Periority High", &R::IsProcessPeriorityHigh, "false", kGeneralSave, 0, variable::SPPH),
        Switch(kGeneral, "Is Save Logs", &R::IsSaveLogs, "true", kGeneralSave, 1, variable::ASLF),
        Switch(kGeneral, "Is Add to Startup", &R::IsAddToStartup, "true", kGeneralSave, 2, variable::AMSTWS),
        Switch(kGeneral, "Is Start Minimized", &R::IsStartMinimized, "false", kGeneralSave, 3, variable::SM1),
        Switch(kGeneral, "Shred Malware", &R::ShredMalware, "false", kGeneralSave, 4, variable::SMFAF),
        Special(kGeneral, "Qurantine Path", &R::QurantinePath, SettingDefault::QuarantineFolder),
        Special(kGeneral, "Log Files Path", &R::LogFilesPath, SettingDefault::ProgramFolder),
        Row(kSchedule, "Day", &R::Day, "1"),
        Row(kSchedule, "Schedule Type", &R::ScheduleType, "0"),
        Row(kSchedule, "Day Name", &R::DayName, "Monday"),
        Row(kSchedule, "Hour", &R::Hour, "12"),
        Row(kSchedule, "Minute", &R::Minute, "0"),
        Row(kSchedule, "Am", &R::Am, "true"),
        Row(kSchedule, "PM", &R::PM, "false"),
        Row(kUpdate, "Is Update Manual", &R::IsUpdateManual, "true"),
        Row(kUpdate, "Is Update Update At StartUp", &R::IsUpdateUpdateAtStartUp, "false"),
        Row(kUpdate, "Is Silent Update", &R::IsSilentUpdate, "false"),
        Row(kUpdate, "Is Update At Time", &R::IsUpdateAtTime, "false"),
        Row(kUpdate, "Update Time Hour", &R::UpdateTimeHour, "12"),
        Row(kUpdate, "Update Time Minutes", &R::UpdateTimeMinutes, "0"),
        Row(kUpdate, "Is Update AM", &R::IsUpdateAM, "true"),
        Row(kUpdate, "Is Update PM", &R::IsUpdatePM, "false"),
        Switch(kShields, "Is StartUp Shield Enabled", &R::IsStartUpShieldEnabled, "false", kShieldsSave, 0, variable::ESS),
        Switch(kShields, "Is Hijack Shield Enabled", &R::IsHijackShieldEnabled, "true", kShieldsSave, 5, variable::EBHS),
        Switch(kShields, "Is Favorites Shield Enabled", &R::IsFavoritesShieldEnabled, "true", kShieldsSave, 6, variable::EIEFS),
        Switch(kShields, "Is Memory Shield Enabled", &R::IsMemoryShieldEnabled, "true", kShieldsSave, 1, variable::EMAMPS),
        Switch(kShields, "Is Hosts Shield Enabled", &R::IsHostsShieldEnabled, "true", kShieldsSave, 2, variable::HS),
        Switch(kShields, "Is LSP Shield Enabled", &R::IsLSPShieldEnabled, "true", kShieldsSave, 3, variable::LSPS),
        Switch(kShields, "Is Services Shield Enabled", &R::IsServicesShieldEnabled, "true", kShieldsSave, 4, variable::SS),
        Switch(kShields, "Is ActiveX Shield Enabled", &R::IsActiveXShieldEnabled, "true", kShieldsSave, 7, variable::AXI),
        {kShields, "Is IEToolbars Shield Enabled", &R::IsIEToolbarsShieldEnabled, SettingDefault::FieldValue, "", false,
         {kShieldsSave, 8, variable::IETS}},
        Switch(kShields, "Is BHO Shield Enabled", &R::IsBHOShieldEnabled, "true", kShieldsSave, 9, variable::BHOSH),
        Counter("Number Of Scans", &R::NumberOfScans),
        Row(kStatus, "Last System Scan", &R::LastSystemScan, "Not Yet!."),
        Counter("Number of detected Threats", &R::NumberOfDetectedThreats),
        Counter("Number Of Ignored Threats", &R::NumberOfIgnoredThreats),
        Counter("Number Of Quarantined Threats", &R::NumberOfQuarantinedThreats),
        Counter("Number Of Removed Threats", &R::NumberOfRemovedThreats),
    };
    return table;
}

const SettingRow& SettingByName(std::string_view sName) {
    // A linear, case-sensitive search by exact name; an unknown name is raised as an invalid
    // procedure call.
    for (const SettingRow& row : SettingsTable())
        if (sName == row.name) return row;
    throw win::RuntimeError(win::vbErrInvalidProcedureCall, "Vantrell", "No setting is named " + std::string(sName));
}

std::vector<const SettingRow*> PageSwitches(std::string_view sCommand) {
    std::vector<const SettingRow*> rows;
    // For the scan options command the rows come back as Suspend MemoryProcess, All Users, Memory,
    // Cookies, Registry, Files Folders, Advanced, Skip Restore, slots 0 to 7.
    for (const SettingRow& row : SettingsTable())
        if (row.page.command != nullptr && sCommand == row.page.command) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const SettingRow* a, const SettingRow* b) { return a->page.slot < b->page.slot; });
    return rows;
}

bool R::*SwitchOf(std::string_view sVariable) {
    for (const SettingRow& row : SettingsTable())
        if (row.page.variable != nullptr && sVariable == row.page.variable) return std::get<bool R::*>(row.field);
    throw win::RuntimeError(win::vbErrInvalidProcedureCall, "Vantrell", "No switch shows " + std::string(sVariable));
}

std::optional<bool> ToBoolean(std::string_view sText) {
    // Words are compared after trimming and lowercasing, so " TRUE " is true; other text must be a
    // number, true when nonzero: "0" is false, "-0.5" true, "yes" refused.
    const std::string text = win::ToLower(Trim(sText));
    if (text == "true") return true;
    if (text == "false") return false;
    const auto number = ToNumber(text);
    if (!number) return std::nullopt;
    return *number != 0.0;
}

std::optional<int> ToInteger(std::string_view sText) {
    const auto number = ToNumber(sText);
    if (!number) return std::nullopt;
    // Half to even: "2.5" gives 2, "3.5" gives 4. Out of the 16-bit range after rounding is
    // refused: "32767.4" gives 32767, "32767.5" rounds to 32768 and is refused.
    const double rounded = RoundHalfEven(*number);
    if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
    return static_cast<int>(rounded);
}

std::optional<int> ToSaturatedInteger(std::string_view sText) {
    const auto number = ToNumber(sText);
    if (!number) return std::nullopt;
    const double rounded = RoundHalfEven(*number);
    // Saturates instead of refusing: "40000" gives 32767, "-1e9" gives -32768.
    if (rounded > 32767.0) return 32767;
    if (rounded < -32768.0) return -32768;
    return static_cast<int>(rounded);
}

std::string SettingText(const ProgramSettingsRecord& s, const SettingRow& row) {
    return std::visit(
        [&](auto field) -> std::string {
            const auto& value = s.*field;
            using T = std::decay_t<decltype(value)>;
            // Booleans are written "True" or "False"; ToBoolean reads them back through its
            // lowercased comparison.
            if constexpr (std::is_same_v<T, bool>) {
                return value ? "True" : "False";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return value;
            } else {
                long number = static_cast<long>(value);
                // Counters are clamped to -32768..32767 on output, so a NumberOfScans of 40000 is
                // written as "32767"; other numbers are written as they are.
                if (row.counter) number = number > kCounterMax ? kCounterMax : (number < -32768 ? -32768 : number);
                return std::to_string(number);
            }
        },
        row.field);
}

std::string SettingDefaultText(const ProgramSettingsRecord& s, const SettingRow& row) {
    switch (row.kind) {
        // The two folder defaults follow the program folder at call time.
        case SettingDefault::QuarantineFolder: return modMain::AppPath() + "\\Quarantine";
        case SettingDefault::ProgramFolder: return modMain::AppPath();
        // The field's current value, written as SettingText writes it.
        case SettingDefault::FieldValue: return SettingText(s, row);
        case SettingDefault::NeverRead:
        // Text and NeverRead rows return their row text, which is empty for the NeverRead rows
        // Special builds.
        case SettingDefault::Text: break;
    }
    return row.text;
}

void StoreSetting(ProgramSettingsRecord& s, const SettingRow& row, const std::string& sText) {
    std::visit(
        [&](auto field) {
            auto& value = s.*field;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                // Text that is not true, false or a number raises a type mismatch and leaves the
                // field unchanged.
                const auto b = ToBoolean(sText);
                if (!b) throw win::RuntimeError(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
                value = *b;
            } else if constexpr (std::is_same_v<T, std::string>) {
                value = sText;
            } else {
                // Non-numbers raise a type mismatch first, so the overflow below only means a
                // number out of range.
                if (!ToNumber(sText)) throw win::RuntimeError(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
                // "40000" stored into Hour raises Overflow; stored into Number Of Scans it becomes
                // 32767.
                const auto n = row.counter ? ToSaturatedInteger(sText) : ToInteger(sText);
                if (!n) throw win::RuntimeError(win::vbErrOverflow, "Vantrell", "Overflow");
                value = static_cast<T>(*n);
            }
        },
        row.field);
}

}  // namespace vantrell::settings
