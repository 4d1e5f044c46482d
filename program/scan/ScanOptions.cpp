#include "program/scan/ScanOptions.h"

#include <algorithm>

#include "os/Registry.h"
#include "program/shell/CRegister.h"

namespace vantrell::scan {

namespace {

const std::string kOptions = "Software\\Vantrell\\Settings\\Vantrell Options";
const std::string kGeneral = "Software\\Vantrell\\Settings\\General Settings";

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void ReadBool(const std::string& section, const char* name, bool& field) {
    const std::string text = Upper(Trim(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, section, name, "")));
    if (text == "TRUE" || text == "-1" || text == "1") field = true;
    else if (text == "FALSE" || text == "0") field = false;
}

void WriteBool(const char* name, bool value) {
    CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, kOptions, name, value ? "True" : "False");
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

ScanSettings LoadScanSettings() {
    ScanSettings s;
    const std::string mode = Trim(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, kOptions, "Scan Mode", "0"));
    if (mode == "0" || mode == "1" || mode == "2") s.ScanMode = mode[0] - '0';
    ReadBool(kOptions, "Is Scan Custom MemoryDeep", s.IsScanCustomMemoryDeep);
    ReadBool(kOptions, "Is Scan Custom RegistryDeep", s.IsScanCustomRegistryDeep);
    ReadBool(kOptions, "Is Scan Memory Custom", s.IsScanMemoryCustom);
    ReadBool(kOptions, "Is Scan Registry Custom", s.IsScanRegistryCustom);
    ReadBool(kOptions, "Is Scan Files Folders Custom", s.IsScanFilesFoldersCustom);
    ReadBool(kOptions, "Is Scan Memory", s.IsScanMemory);
    ReadBool(kOptions, "Is Scan Registry", s.IsScanRegistry);
    ReadBool(kOptions, "Is Scan Files Folders", s.IsScanFilesFolders);
    ReadBool(kOptions, "Is Scan All Users", s.IsScanAllUsers);
    ReadBool(kOptions, "Is Scan Cookies", s.IsScanCookies);
    ReadBool(kOptions, "Is Advanced Scan", s.IsAdvancedScan);
    ReadBool(kOptions, "Is Suspend MemoryProcess", s.IsSuspendMemoryProcess);
    ReadBool(kGeneral, "Shred Malware", s.ShredMalware);
    return s;
}

void SaveScanSettings(const ScanSettings& s) {
    CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, kOptions, "Scan Mode", std::to_string(s.ScanMode));
    WriteBool("Is Scan Custom MemoryDeep", s.IsScanCustomMemoryDeep);
    WriteBool("Is Scan Custom RegistryDeep", s.IsScanCustomRegistryDeep);
    WriteBool("Is Scan Memory Custom", s.IsScanMemoryCustom);
    WriteBool("Is Scan Registry Custom", s.IsScanRegistryCustom);
    WriteBool("Is Scan Files Folders Custom", s.IsScanFilesFoldersCustom);
}

bool ParseCustomFlags(const std::string& sArgs, ScanSettings& s) {
    if (sArgs.size() > 1000) return false;
    if (std::any_of(sArgs.begin(), sArgs.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return false;
    const std::vector<std::string> items = Split(sArgs, ',');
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
