#include "program/scan/ScanOptions.h"

#include <algorithm>

#include "os/registry/Registry.h"
#include "program/scan/TextRoutines.h"
#include "program/shell/CRegister.h"

namespace vantrell::scan {

namespace {

const std::string kOptions = "Software\\Vantrell\\Settings\\Vantrell Options";
const std::string kGeneral = "Software\\Vantrell\\Settings\\General Settings";

void ReadBool(const std::string& section, const char* name, bool& field) {
    const std::string text = Upper(Trim(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, section, name, "")));
    if (text == "TRUE" || text == "-1" || text == "1") field = true;
    else if (text == "FALSE" || text == "0") field = false;
}

void WriteBool(const char* name, bool value) {
    CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, kOptions, name, value ? "True" : "False");
}

struct Switch {
    const std::string& section;
    const char* name;
    bool ScanSettings::*field;
};

const Switch kSwitches[] = {
    {kOptions, "Is Scan Custom MemoryDeep", &ScanSettings::IsScanCustomMemoryDeep},
    {kOptions, "Is Scan Custom RegistryDeep", &ScanSettings::IsScanCustomRegistryDeep},
    {kOptions, "Is Scan Memory Custom", &ScanSettings::IsScanMemoryCustom},
    {kOptions, "Is Scan Registry Custom", &ScanSettings::IsScanRegistryCustom},
    {kOptions, "Is Scan Files Folders Custom", &ScanSettings::IsScanFilesFoldersCustom},
    {kOptions, "Is Scan Memory", &ScanSettings::IsScanMemory},
    {kOptions, "Is Scan Registry", &ScanSettings::IsScanRegistry},
    {kOptions, "Is Scan Files Folders", &ScanSettings::IsScanFilesFolders},
    {kOptions, "Is Scan All Users", &ScanSettings::IsScanAllUsers},
    {kOptions, "Is Scan Cookies", &ScanSettings::IsScanCookies},
    {kOptions, "Is Advanced Scan", &ScanSettings::IsAdvancedScan},
    {kOptions, "Is Suspend MemoryProcess", &ScanSettings::IsSuspendMemoryProcess},
    {kGeneral, "Shred Malware", &ScanSettings::ShredMalware},
};

}  // namespace

ScanSettings LoadScanSettings() {
    ScanSettings s;
    const std::string mode = Trim(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, kOptions, "Scan Mode", "0"));
    if (mode == "0" || mode == "1" || mode == "2") s.ScanMode = mode[0] - '0';
    for (const Switch& sw : kSwitches) ReadBool(sw.section, sw.name, s.*sw.field);
    return s;
}

void SaveScanSettings(const ScanSettings& s) {
    CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, kOptions, "Scan Mode", std::to_string(s.ScanMode));
    // The custom switches are the first five.
    for (size_t i = 0; i < 5; ++i) WriteBool(kSwitches[i].name, s.*kSwitches[i].field);
}

bool ParseCustomFlags(const std::string& sArgs, ScanSettings& s) {
    if (sArgs.size() > 1000) return false;
    if (std::any_of(sArgs.begin(), sArgs.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return false;
    const std::vector<std::string> items = SplitAt(sArgs, ",");
    if (items.size() < 7) return false;
    const auto on = [&](size_t i) { return Trim(items[i]) == "true" || Trim(items[i]) == "1"; };
    const auto deepOff = [&](size_t i) {
        const std::string t = Upper(Trim(items[i]));
        return t == "TRUE" || t == "1";
    };
    if (on(0)) {
        s.IsScanMemoryCustom = true;
        s.IsScanCustomMemoryDeep = !deepOff(1);
    } else {
        s.IsScanMemoryCustom = false;
    }
    if (on(3)) {
        s.IsScanRegistryCustom = true;
        s.IsScanCustomRegistryDeep = !deepOff(4);
    } else {
        s.IsScanRegistryCustom = false;
    }
    s.IsScanFilesFoldersCustom = deepOff(6);
    return true;
}

std::vector<EngineOption> ModeOptions(long rMode, const ScanSettings& s, const std::string& sWindowsFolder) {
    const auto b = [](const char* name, bool v) { return EngineOption{name, v, ""}; };
    switch (rMode) {
    case 0:
        return {b("IsDeepMode", false),          b("IsScanMemory", s.IsScanMemory),
                b("IsScanReg", s.IsScanRegistry), b("IsScanCookies", s.IsScanCookies),
                b("IsScanFilesFolders", s.IsScanFilesFolders), b("IsAdvanced", s.IsAdvancedScan),
                b("IsScanAllusersAccounts", s.IsScanAllUsers)};
    case 1:
        return {b("IsDeepMode", true),
                b("IsScanMemory", s.IsScanMemory),
                b("IsScanReg", s.IsScanRegistry),
                b("IsScanCookies", s.IsScanCookies),
                b("IsDeepCustomScanMemory", true),
                b("IsScanFilesFolders", s.IsScanFilesFolders),
                EngineOption{"AddCustomFolderPath", false, sWindowsFolder.substr(0, 3)},
                b("IsAdvanced", s.IsAdvancedScan),
                b("IsScanAllusersAccounts", s.IsScanAllUsers)};
    case 2:
        return {b("IsDeepMode", false),
                b("IsCustomScan", true),
                b("IsScanMemory", s.IsScanMemoryCustom),
                b("IsDeepCustomScanMemory", s.IsScanCustomMemoryDeep),
                b("IsScanReg", s.IsScanRegistryCustom),
                b("IsDeepCustomScanRegistry", s.IsScanCustomRegistryDeep),
                b("IsScanCookies", s.IsScanCookies),
                b("IsScanFilesFolders", s.IsScanFilesFoldersCustom),
                b("IsAdvanced", s.IsAdvancedScan)};
    default: return {};
    }
}

}  // namespace vantrell::scan
