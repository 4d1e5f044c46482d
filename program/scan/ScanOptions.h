#pragma once
// The custom flag list of the movie and the engine options of each scan mode in the order they
// are set, from the scan switches of the settings record.
#include <string>
#include <vector>

#include "program/shell/SettingsFront.h"

namespace vantrell::scan {

// Takes the custom switches from the movie's list "m,md,x,r,rd,y,f". False, and nothing changed,
// when the list has fewer than seven items or an item holds a control character.
bool ParseCustomFlags(const std::string& sArgs, ProgramSettingsRecord& s);

// One engine option set: a Boolean property by name, or "AddCustomFolderPath" with a text.
struct EngineOption {
    std::string name;
    bool value = false;
    std::string text;
    bool operator==(const EngineOption&) const = default;
};
// The options of mode 0 quick, 1 deep, 2 custom, in the order they are set; nothing for another
// mode. `sWindowsFolder` gives the deep scan its drive root.
std::vector<EngineOption> ModeOptions(long rMode, const ProgramSettingsRecord& s, const std::string& sWindowsFolder);

}  // namespace vantrell::scan
