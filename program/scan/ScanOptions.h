#pragma once
// The scan switches of the settings record that the scan page reads and writes ("\Vantrell
// Options" and "Shred Malware"), the custom flag list of the movie, and the engine options of
// each scan mode in the order they are set.
#include <string>
#include <vector>

namespace vantrell::scan {

struct ScanSettings {
    long ScanMode = 0;
    bool IsScanCustomMemoryDeep = false;
    bool IsScanCustomRegistryDeep = false;
    bool IsScanMemoryCustom = true;
    bool IsScanRegistryCustom = true;
    bool IsScanFilesFoldersCustom = false;
    bool IsScanMemory = true;
    bool IsScanRegistry = true;
    bool IsScanFilesFolders = true;
    bool IsScanAllUsers = false;
    bool IsScanCookies = true;
    bool IsAdvancedScan = false;
    bool IsSuspendMemoryProcess = false;
    bool ShredMalware = false;
};

// From the registry; a missing or unreadable value keeps its default.
ScanSettings LoadScanSettings();
// The mode and the custom switches (the values the scan page changes).
void SaveScanSettings(const ScanSettings& s);

// Takes the custom switches from the movie's list "m,md,x,r,rd,y,f". False, and nothing changed,
// when the list has fewer than seven items or an item holds a control character.
bool ParseCustomFlags(const std::string& sArgs, ScanSettings& s);

// One engine option set: a Boolean property by name, or "AddCustomFolderPath" with a text.
struct EngineOption {
    std::string name;
    bool value = false;
    std::string text;
    bool operator==(const EngineOption&) const = default;
};
// The options of mode 0 quick, 1 deep, 2 custom, in the order they are set; nothing for another
// mode. `sWindowsFolder` gives the deep scan its drive root.
std::vector<EngineOption> ModeOptions(long rMode, const ScanSettings& s, const std::string& sWindowsFolder);

}  // namespace vantrell::scan
