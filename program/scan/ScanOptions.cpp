#include "program/scan/ScanOptions.h"

#include <algorithm>

#include "common/VBRuntime.h"

namespace vantrell::scan {

bool ParseCustomFlags(const std::string& sArgs, ProgramSettingsRecord& s) {
    if (sArgs.size() > 1000) return false;
    if (std::any_of(sArgs.begin(), sArgs.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return false;
    const std::vector<std::string> items = VBRuntime::Split(sArgs, ",");
    if (items.size() < 7) return false;
    const auto on = [&](size_t i) { return VBRuntime::Trim(items[i]) == "true" || VBRuntime::Trim(items[i]) == "1"; };
    const auto deepOff = [&](size_t i) {
        const std::string t = VBRuntime::UCase(VBRuntime::Trim(items[i]));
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

std::vector<EngineOption> ModeOptions(long rMode, const ProgramSettingsRecord& s, const std::string& sWindowsFolder) {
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
