#pragma once
// The home page's figures: the definitions date of "\db.ini" and the status counters, put into
// the main movie after every command of the main movie; their reset; and the age test of the
// definitions that the start-up's update offer makes.
#include <optional>
#include <string>

#include "components/player/MoviePlayer.h"
#include "os/types/WinTypes.h"
#include "program/shell/SettingsFront.h"

namespace vantrell::shell {

// "DB_Date" of section "Database" of "\db.ini" in `sFolder`, read day first; nullopt when the
// file, the key or a valid date is missing.
std::optional<win::SYSTEMTIME> DefinitionsDate(const std::string& sFolder);
// "March 05,2006": the full English month name, a two-digit day, a comma and the year.
std::string FormatLongDate(const win::SYSTEMTIME& date);
// True when the definitions date lies 14 or more days before `today`, or cannot be read.
bool IsDefinitionsOld(const std::string& sFolder, const win::SYSTEMTIME& today);

// Sets variable::DefFile_N and the six counters; each failing step is reported under
// "RefreshStatus" and the next one runs. An unreadable date shows as an empty text.
void RefreshStatus(SettingsFront& settings, player::MoviePlayer& flash, const std::string& sFolder);
// Zeroes the counters, "Not Yet!." as the last scan, refreshes the figures and saves the settings.
void ResetStatus(SettingsFront& settings, player::MoviePlayer& flash, const std::string& sFolder);

}  // namespace vantrell::shell
