/*
 * Maps the settings record's scan switches onto engine scan properties, and reads the movie's
 * custom switch list into that record. Mode 2 of ModeOptions reads the custom fields that
 * ParseCustomFlags writes.
 */
#include "program/scan/ScanOptions.h"

#include <algorithm>

#include "common/VBRuntime.h"

namespace vantrell::scan {

bool ParseCustomFlags(const std::string& sArgs, ProgramSettingsRecord& s) {
    // Overlong lists and control characters are refused before anything is written.
    if (sArgs.size() > 1000) return false;
    if (std::any_of(sArgs.begin(), sArgs.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return false;
    const std::vector<std::string> items = VBRuntime::Split(sArgs, ",");
    if (items.size() < 7) return false;
    // An enable item counts only as exactly "true" or "1" after trimming; "TRUE" does not.
    const auto on = [&](size_t i) { return VBRuntime::Trim(items[i]) == "true" || VBRuntime::Trim(items[i]) == "1"; };
    // A deep item accepts any case of "true", and a true item turns deep mode off: "1,1,..."
    // enables memory scanning without deep mode.
    const auto deepOff = [&](size_t i) {
        const std::string t = VBRuntime::UCase(VBRuntime::Trim(items[i]));
        return t == "TRUE" || t == "1";
    };
    if (on(0)) {
        s.IsScanMemoryCustom = true;
        s.IsScanCustomMemoryDeep = !deepOff(1);
    } else {
        // A disabled part leaves its deep flag as it was.
        s.IsScanMemoryCustom = false;
    }
    if (on(3)) {
        s.IsScanRegistryCustom = true;
        s.IsScanCustomRegistryDeep = !deepOff(4);
    } else {
        s.IsScanRegistryCustom = false;
    }
    // Items 2 and 5 are never read, and the file and folder switch uses the case-free test.
    s.IsScanFilesFoldersCustom = deepOff(6);
    return true;
}

engine_client::ScanProperties ModeOptions(long rMode, const ProgramSettingsRecord& s,
                                          const std::string& sWindowsFolder) {
    engine_client::ScanProperties p;
    p.IsSuspendMemPro = s.IsSuspendMemoryProcess;
    switch (rMode) {
    case 0:
        p.IsDeepMode = false;
        p.IsScanMemory = s.IsScanMemory;
        p.IsScanReg = s.IsScanRegistry;
        p.IsScanCookies = s.IsScanCookies;
        p.IsScanFilesFolders = s.IsScanFilesFolders;
        p.IsAdvanced = s.IsAdvancedScan;
        p.IsScanAllusersAccounts = s.IsScanAllUsers;
        break;
    case 1:
        p.IsDeepMode = true;
        p.IsScanMemory = s.IsScanMemory;
        p.IsScanReg = s.IsScanRegistry;
        p.IsScanCookies = s.IsScanCookies;
        p.IsDeepCustomScanMemory = true;
        p.IsScanFilesFolders = s.IsScanFilesFolders;
        // The deep scan's folder is the drive root of the Windows folder: "C:\Windows" gives
        // "C:\".
        p.CustomFolderPaths = {sWindowsFolder.substr(0, 3)};
        p.IsAdvanced = s.IsAdvancedScan;
        p.IsScanAllusersAccounts = s.IsScanAllUsers;
        break;
    case 2:
        p.IsDeepMode = false;
        p.IsCustomScan = true;
        p.IsScanMemory = s.IsScanMemoryCustom;
        p.IsDeepCustomScanMemory = s.IsScanCustomMemoryDeep;
        p.IsScanReg = s.IsScanRegistryCustom;
        p.IsDeepCustomScanRegistry = s.IsScanCustomRegistryDeep;
        p.IsScanCookies = s.IsScanCookies;
        // Custom mode leaves IsScanAllusersAccounts and CustomFolderPaths at their defaults.
        p.IsScanFilesFolders = s.IsScanFilesFoldersCustom;
        p.IsAdvanced = s.IsAdvancedScan;
        break;
    default: break;
    }
    return p;
}

}  // namespace vantrell::scan
