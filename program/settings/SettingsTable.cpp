#include "program/settings/SettingsTable.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "os/types/RuntimeError.h"
#include "os/types/Text.h"
#include "program/modules/modMain.h"

namespace vantrell::settings {

namespace {

using R = ProgramSettingsRecord;
constexpr char kOptions[] = "\\Vantrell Options";
constexpr char kGeneral[] = "\\General Settings";
constexpr char kSchedule[] = "\\Schedule Settings";
constexpr char kUpdate[] = "\\Live Update";
constexpr char kShields[] = "\\System Shields";
constexpr char kStatus[] = "\\Status";

SettingRow Row(const char* section, const char* name, SettingField field, const char* text) {
    return {section, name, field, SettingDefault::Text, text, false};
}
SettingRow Special(const char* section, const char* name, SettingField field, SettingDefault kind) {
    return {section, name, field, kind, "", false};
}
SettingRow Counter(const char* name, long R::*field) { return {kStatus, name, field, SettingDefault::Text, "0", true}; }

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A plain decimal number: sign, digits, an optional fraction and exponent; nothing else.
std::optional<double> ToNumber(std::string_view text) {
    text = Trim(text);
    if (text.empty() || text.size() > 64) return std::nullopt;
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponent;
        if (exponent == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Half to even, as the default rounding mode does.
double RoundHalfEven(double value) { return std::nearbyint(value); }

}  // namespace

std::string TrimBlanks(std::string_view sText) { return std::string(Trim(sText)); }

const std::vector<SettingRow>& SettingsTable() {
    static const std::vector<SettingRow> table = {
        Row(kOptions, "Scan Mode", &R::ScanMode, "0"),
        Row(kOptions, "Is Scan Custom MemoryDeep", &R::IsScanCustomMemoryDeep, "false"),
        Row(kOptions, "Is Scan Custom RegistryDeep", &R::IsScanCustomRegistryDeep, "false"),
        Special(kOptions, "Custom Folder Paths", &R::CustomFolderPaths, SettingDefault::NeverRead),
        Row(kOptions, "Is Scan Memory Custom", &R::IsScanMemoryCustom, "true"),
        Row(kOptions, "Is Scan Registry Custom", &R::IsScanRegistryCustom, "true"),
        Row(kOptions, "Is Scan Files Folders Custom", &R::IsScanFilesFoldersCustom, "false"),
        Row(kOptions, "Is Scan Memory", &R::IsScanMemory, "true"),
        Row(kOptions, "Is Scan Registry", &R::IsScanRegistry, "true"),
        Row(kOptions, "Is Scan Files Folders", &R::IsScanFilesFolders, "true"),
        Row(kOptions, "Is Scan All Users", &R::IsScanAllUsers, "false"),
        Row(kOptions, "Is Scan Cookies", &R::IsScanCookies, "true"),
        Row(kOptions, "Is Advanced Scan", &R::IsAdvancedScan, "false"),
        Row(kOptions, "Is Skip Restore Folder", &R::IsSkipRestoreFolder, "true"),
        Row(kOptions, "Is Suspend MemoryProcess", &R::IsSuspendMemoryProcess, "false"),
        Row(kGeneral, "Language", &R::Language, "English"),
        Row(kGeneral, "Is Process Periority High", &R::IsProcessPeriorityHigh, "false"),
        Row(kGeneral, "Is Save Logs", &R::IsSaveLogs, "true"),
        Row(kGeneral, "Is Add to Startup", &R::IsAddToStartup, "true"),
        Row(kGeneral, "Is Start Minimized", &R::IsStartMinimized, "false"),
        Row(kGeneral, "Shred Malware", &R::ShredMalware, "false"),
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
        Row(kShields, "Is StartUp Shield Enabled", &R::IsStartUpShieldEnabled, "false"),
        Row(kShields, "Is Hijack Shield Enabled", &R::IsHijackShieldEnabled, "true"),
        Row(kShields, "Is Favorites Shield Enabled", &R::IsFavoritesShieldEnabled, "true"),
        Row(kShields, "Is Memory Shield Enabled", &R::IsMemoryShieldEnabled, "true"),
        Row(kShields, "Is Hosts Shield Enabled", &R::IsHostsShieldEnabled, "true"),
        Row(kShields, "Is LSP Shield Enabled", &R::IsLSPShieldEnabled, "true"),
        Row(kShields, "Is Services Shield Enabled", &R::IsServicesShieldEnabled, "true"),
        Row(kShields, "Is ActiveX Shield Enabled", &R::IsActiveXShieldEnabled, "true"),
        Special(kShields, "Is IEToolbars Shield Enabled", &R::IsIEToolbarsShieldEnabled, SettingDefault::FieldValue),
        Row(kShields, "Is BHO Shield Enabled", &R::IsBHOShieldEnabled, "true"),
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
    for (const SettingRow& row : SettingsTable())
        if (sName == row.name) return row;
    throw win::RuntimeError(win::vbErrInvalidProcedureCall, "Vantrell", "No setting is named " + std::string(sName));
}

std::optional<bool> ToBoolean(std::string_view sText) {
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
    const double rounded = RoundHalfEven(*number);
    if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
    return static_cast<int>(rounded);
}

std::optional<int> ToSaturatedInteger(std::string_view sText) {
    const auto number = ToNumber(sText);
    if (!number) return std::nullopt;
    const double rounded = RoundHalfEven(*number);
    if (rounded > 32767.0) return 32767;
    if (rounded < -32768.0) return -32768;
    return static_cast<int>(rounded);
}

std::string SettingText(const ProgramSettingsRecord& s, const SettingRow& row) {
    return std::visit(
        [&](auto field) -> std::string {
            const auto& value = s.*field;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                return value ? "True" : "False";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return value;
            } else {
                long number = static_cast<long>(value);
                if (row.counter) number = number > kCounterMax ? kCounterMax : (number < -32768 ? -32768 : number);
                return std::to_string(number);
            }
        },
        row.field);
}

std::string SettingDefaultText(const ProgramSettingsRecord& s, const SettingRow& row) {
    switch (row.kind) {
        case SettingDefault::QuarantineFolder: return modMain::AppPath() + "\\Quarantine";
        case SettingDefault::ProgramFolder: return modMain::AppPath();
        case SettingDefault::FieldValue: return SettingText(s, row);
        case SettingDefault::NeverRead:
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
                const auto b = ToBoolean(sText);
                if (!b) throw win::RuntimeError(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
                value = *b;
            } else if constexpr (std::is_same_v<T, std::string>) {
                value = sText;
            } else {
                if (!ToNumber(sText)) throw win::RuntimeError(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
                const auto n = row.counter ? ToSaturatedInteger(sText) : ToInteger(sText);
                if (!n) throw win::RuntimeError(win::vbErrOverflow, "Vantrell", "Overflow");
                value = static_cast<T>(*n);
            }
        },
        row.field);
}

}  // namespace vantrell::settings
