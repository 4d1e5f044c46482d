#pragma once
// A settings record holding what a fresh installation reads: the values the shell's fakes start
// from (the settings model itself starts from a record of zeros and loads it).
#include "program/modules/ProgramSettings.h"

namespace vantrell::test {

inline ProgramSettingsRecord ShellDefaults() {
    ProgramSettingsRecord s;
    s.Language = "English";
    s.Day = 1;
    s.DayName = "Monday";
    s.Hour = 12;
    s.Am = true;
    s.IsUpdateManual = true;
    s.UpdateTimeHour = 12;
    s.IsUpdateAM = true;
    s.IsScanMemory = true;
    s.IsScanMemoryCustom = true;
    s.IsScanRegistry = true;
    s.IsScanRegistryCustom = true;
    s.IsScanFilesFolders = true;
    s.IsScanCookies = true;
    s.IsHijackShieldEnabled = true;
    s.IsFavoritesShieldEnabled = true;
    s.IsMemoryShieldEnabled = true;
    s.LastSystemScan = "Not Yet!.";
    return s;
}

}  // namespace vantrell::test
