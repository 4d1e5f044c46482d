#pragma once
// The custom flag list of the movie and the engine's scan properties of each scan mode, from the
// scan switches of the settings record.
#include <string>

#include "program/engine/Scanner.h"
#include "program/shell/SettingsFront.h"

namespace vantrell::scan {

// Takes the custom switches from the movie's list "m,md,x,r,rd,y,f". False, and nothing changed,
// when the list has fewer than seven items or an item holds a control character.
bool ParseCustomFlags(const std::string& sArgs, ProgramSettingsRecord& s);

// The scan properties of mode 0 quick, 1 deep, 2 custom, from the settings; for another mode only
// `IsSuspendMemPro`. `sWindowsFolder` gives the deep scan its drive root. `SetDBParentFolder` is
// the caller's.
engine_client::ScanProperties ModeOptions(long rMode, const ProgramSettingsRecord& s, const std::string& sWindowsFolder);

}  // namespace vantrell::scan
