/*
 * Reads the definitions date from the database folder's INI file, formats it, tests its age and
 * pushes the home page's counters into the main movie. DefinitionsDate feeds both RefreshStatus
 * and IsDefinitionsOld. ResetStatus changes the shared ProgramSettingsRecord through SettingsFront
 * and then reuses RefreshStatus to show the result.
 */
#include "program/shell/HomeStatus.h"

#include <cstdio>

#include "common/ErrorTrap.h"
#include "os/files/PrivateProfile.h"
#include "program/modules/modMain.h"
#include "program/modules/modSchedule.h"
#include "program/shell/MovieContract.h"

namespace vantrell::shell {

std::optional<win::SYSTEMTIME> DefinitionsDate(const std::string& sFolder) {
    char buffer[500] = {};
    // A missing file or key yields the default "" and length 0, which returns nullopt before any
    // parse is tried.
    const win::DWORD length = win::GetPrivateProfileString("Database", "DB_Date", "", buffer, sizeof buffer,
                                                           (sFolder + "\\db.ini").c_str());
    win::SYSTEMTIME date;
    if (length == 0 || !modMain::ParseDayFirstDate(std::string(buffer, length), date)) return std::nullopt;
    return date;
}

std::string FormatLongDate(const win::SYSTEMTIME& date) {
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // Guards the month array index: a month outside 1 to 12 gives an empty text rather than
    // indexing outside the twelve names.
    if (date.wMonth < 1 || date.wMonth > 12) return "";
    char text[64];
    // Day and year are zero-padded, so day 7 prints as 07 and year 5 as 0005. No space follows the
    // comma.
    std::snprintf(text, sizeof text, "%s %02u,%04u", months[date.wMonth - 1], static_cast<unsigned>(date.wDay),
                  static_cast<unsigned>(date.wYear));
    return text;
}

bool IsDefinitionsOld(const std::string& sFolder, const win::SYSTEMTIME& today) {
    const auto date = DefinitionsDate(sFolder);
    if (!date) return true;
    win::SYSTEMTIME day = today;
    // Zeroing hour and minute on both sides makes the count depend on calendar days only, not on
    // the time of day.
    day.wHour = day.wMinute = 0;
    win::SYSTEMTIME db = *date;
    db.wHour = db.wMinute = 0;
    // The difference of the two minute indexes is divided by 1440 to give whole days, negative
    // when the definitions are older. A date 14 days back gives -14, which passes days < -13; 13
    // days back gives -13 and does not.
    const auto days = (LocalMinute::From(db).index - LocalMinute::From(day).index) / 1440;
    return days < -13;
}

void RefreshStatus(SettingsFront& settings, player::MoviePlayer& flash, const std::string& sFolder) {
    ErrorTrap trap("RefreshStatus");
    size_t quarantined = 0;
    // The quarantine figure is the size of the list, not the NumberOfQuarantinedThreats counter.
    // If ReadList throws, the figure stays 0.
    trap.step([&] { quarantined = settings.ReadList(QUARANTINE_LIST).size(); });
    trap.step([&] {
        const auto date = DefinitionsDate(sFolder);
        flash.SetVariable(movie::variable::DefFile_N, date ? FormatLongDate(*date) : "");
        // After the empty text is shown, the throw makes the trap report the unreadable date as a
        // type mismatch.
        if (!date) throw win::RuntimeError(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
    });
    const ProgramSettingsRecord& s = settings.ProgramSettings();
    trap.step([&] { flash.SetVariable(movie::variable::NumOfScans_N, std::to_string(s.NumberOfScans)); });
    trap.step([&] { flash.SetVariable(movie::variable::LastScan_D, s.LastSystemScan); });
    trap.step([&] { flash.SetVariable(movie::variable::NumOfInfItems_N, std::to_string(s.NumberOfDetectedThreats)); });
    trap.step([&] { flash.SetVariable(movie::variable::NumOfIgnItems_N, std::to_string(s.NumberOfIgnoredThreats)); });
    trap.step([&] { flash.SetVariable(movie::variable::NumOfQuarItems_N, std::to_string(quarantined)); });
    trap.step([&] { flash.SetVariable(movie::variable::NumOfRemItems_N, std::to_string(s.NumberOfRemovedThreats)); });
}

void ResetStatus(SettingsFront& settings, player::MoviePlayer& flash, const std::string& sFolder) {
    ProgramSettingsRecord& s = settings.ProgramSettings();
    s.NumberOfScans = 0;
    s.LastSystemScan = "Not Yet!.";
    s.NumberOfDetectedThreats = 0;
    s.NumberOfIgnoredThreats = 0;
    // This counter is zeroed, but the shown quarantine figure comes from the quarantine list, so
    // that figure keeps its count after a reset.
    s.NumberOfQuarantinedThreats = 0;
    s.NumberOfRemovedThreats = 0;
    // The refresh comes before the save, so the movie already shows the zeros when SaveSettings
    // runs, even if the save then throws.
    RefreshStatus(settings, flash, sFolder);
    settings.SaveSettings();
}

}  // namespace vantrell::shell
