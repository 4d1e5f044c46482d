/*
 * Turns the settings page's commands into changes of the settings model. ParseFSCommand picks a
 * branch by the command name and parses the comma-separated argument with Values and the Boolean
 * and Integer readers. It then writes the record and either saves and reloads through SaveAndApply
 * or redraws the page through Refresh. All branches run inside one ErrorTrap step, and a reader
 * that throws ends its branch before anything is saved.
 */
#include "program/settings/frmSettings.h"

#include <sstream>

#include "common/ErrorTrap.h"
#include "os/files/FileSystemObject.h"
#include "os/windows/ShowCommands.h"
#include "os/types/Text.h"
#include "program/settings/modLists.h"
#include "program/shell/MovieContract.h"
#include "program/modules/modMain.h"

namespace vantrell::settings {

namespace {

using R = ProgramSettingsRecord;
namespace command = shell::movie::command;

// The argument of a value command: lower-cased, "undefined" read as "false", split at ",".
std::vector<std::string> Values(const std::string& sArg) {
    std::string text = win::ToLower(sArg);
    // Stepping by 5, the length of "false", resumes the search just past the replacement; for
    // example "undefined,1" becomes "false,1".
    for (size_t at = 0; (at = text.find("undefined", at)) != std::string::npos; at += 5) text.replace(at, 9, "false");
    std::vector<std::string> values;
    std::stringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');) values.push_back(part);
    // getline drops an empty last part, so a trailing comma adds it back: "a,b," gives three
    // values, the last one empty, and an empty argument gives none.
    if (!text.empty() && text.back() == ',') values.emplace_back();
    return values;
}

const std::string& At(const std::vector<std::string>& values, size_t i) {
    if (i >= values.size()) throw win::RuntimeError(win::vbErrSubscriptOutOfRange, "Vantrell", "Subscript out of range: the command lacks a value");
    return values[i];
}

bool Boolean(const std::vector<std::string>& values, size_t i) {
    const auto b = ToBoolean(At(values, i));
    if (!b) throw win::RuntimeError(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
    return *b;
}

int Integer(const std::vector<std::string>& values, size_t i) {
    const std::string& text = At(values, i);
    // Tells a non-number (type mismatch) from a number beyond 16 bits (overflow): the saturating
    // reader accepts any number and the strict one only those that fit, so "40000" passes the
    // first test and fails the second.
    if (!ToSaturatedInteger(text)) throw win::RuntimeError(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
    const auto n = ToInteger(text);
    if (!n) throw win::RuntimeError(win::vbErrOverflow, "Vantrell", "Overflow");
    return *n;
}

// The section's switches, one value after the other in the order the page sends them.
void AssignSwitches(R& s, const std::string& sCommand, const std::vector<std::string>& values) {
    // Each switch reads the value at its slot, and its row's field must hold a bool member or
    // std::get throws. If a value fails, the switches before it stay assigned in the record,
    // unsaved.
    for (const SettingRow* row : PageSwitches(sCommand)) s.*std::get<bool R::*>(row->field) = Boolean(values, row->page.slot);
}

// Only the text before the first comma, trimmed; with no comma, find gives npos and substr takes
// the whole argument.
std::string FirstValue(const std::string& sArg) { return TrimBlanks(sArg.substr(0, sArg.find(','))); }

}  // namespace

long ScheduleTypeFromName(const std::string& sName) {
    const std::string name = win::ToLower(TrimBlanks(sName));
    if (name == "daily") return 1;
    if (name == "monthly") return 2;
    if (name == "weekly") return 3;
    return 0;
}

void frmSettings::Tell(const std::string& sMessage, const std::string& sTitle) {
    host_.ShowMessage(1, 2, sMessage, sTitle, "", host_.Lang().GetLangMessage(LangText::Ok), "");
}

void frmSettings::Refresh() { model_.SetSettingsIntoFlash(); }

void frmSettings::SaveAndApply(const LangText::Text* saved) {
    modSettings& model = model_;
    try {
        model.SaveSettings();
    } catch (...) {
        // The exception becomes a run-time error so its description can be both reported and
        // shown. Returning here skips LoadSettings, so a failed save applies nothing.
        const win::RuntimeError error = CurrentError(std::current_exception());
        ReportError(error, "ParseFSCommand", "The settings were not saved");
        Tell("The settings could not be saved: " + error.Description, host_.Lang().GetLangMessage(LangText::ProgramTitle));
        return;
    }
    if (saved != nullptr) Tell(host_.Lang().GetLangMessage(*saved), host_.Lang().GetLangMessage(LangText::ProgramTitle));
    // Runs only after a good save, and after the modal confirmation box when there is one.
    model.LoadSettings(false);
}

void frmSettings::PickFolder(std::string R::*setting, const std::string& sTitle) {
    R& s = model_.Settings();
    std::string chosen;
    ErrorTrap trap("ParseFSCommand");
    trap.step([&] {
        chosen = host_.BrowseForFolder(sTitle, s.*setting);
    });
    // A cancelled picker leaves everything as it was.
    if (chosen.empty()) return;
    s.*setting = chosen;
    SaveAndApply(nullptr);
}

void frmSettings::ParseFSCommand(const std::string& sCommand, const std::string& sArg) {
    modSettings& model = model_;
    R& s = model.Settings();
    ErrorTrap trap("ParseFSCommand");
    // The trap's extra text is the command-error message, then the command escaped and cut to its
    // first 200 characters, then "]".
    trap.SetExtra(host_.Lang().GetLangMessage(LangText::FlashCommandError) + EscapeListEntry(sCommand.substr(0, 200)) + "]");
    // The two warnings carry the title without its dot.
    const auto box = [&](const LangText::Text& text) {
        Tell(host_.Lang().GetLangMessage(text), host_.Lang().GetLangMessage(LangText::ProgramTitleWithoutDot));
    };
    const auto& c = sCommand;
    trap.step([&] {
        if (c == command::HighPriority) {
            box(LangText::HighPriorityWarning);
        } else if (c == command::AdvancedScanSelected) {
            box(LangText::AdvancedScanWarning);
            // Unlike the high-priority warning, this one also turns the setting on and saves it.
            s.IsAdvancedScan = true;
            SaveAndApply(nullptr);
        } else if (c == command::BrowseQuarantine) {
            PickFolder(&R::QurantinePath, "Choose the quarantine folder:");
        } else if (c == command::BrowseLogFiles) {
            PickFolder(&R::LogFilesPath, "Choose the logs folder:");
        } else if (c == command::VantrellOptions || c == command::SaveGeneralOptions) {
            AssignSwitches(s, c, Values(sArg));
            SaveAndApply(&LangText::Saved);
        } else if (c == command::SaveSystemShields) {
            AssignSwitches(s, c, Values(sArg));
            SaveAndApply(&LangText::SavedShields);
        } else if (c == command::SaveLiveUpdate) {
            const auto v = Values(sArg);
            s.IsUpdateManual = Boolean(v, 0);
            s.IsUpdateUpdateAtStartUp = Boolean(v, 1);
            s.IsUpdateAtTime = Boolean(v, 2);
            s.UpdateTimeHour = Integer(v, 3);
            s.UpdateTimeMinutes = Integer(v, 4);
            s.IsUpdateAM = Boolean(v, 5);
            s.IsUpdatePM = Boolean(v, 6);
            SaveAndApply(&LangText::Saved);
        } else if (c == command::UpdateNow) {
            // No updater ships with the product: without one the user is told, not left waiting.
            const std::string updater = modMain::AppPath() + "\\update.exe";
            if (win::FileSystemObject().FileExists(updater)) {
                host_.Run(updater, "0", "c:\\", win::SW_SHOWNORMAL);
            } else {
                Tell(host_.Lang().GetLangMessage(LangText::NoUpdater), host_.Lang().GetLangMessage(LangText::ProgramTitle));
            }
        } else if (c == command::Restore) {
            // Restore and RemoveIgnored take the first comma-separated value; RemoveQuarantined
            // takes the whole trimmed argument.
            model.RestoreQuarantinedItem(tools_, FirstValue(sArg));
            Refresh();
        } else if (c == command::RemoveQuarantined) {
            model.RemoveItemFromList(QUARANTINE_LIST, TrimBlanks(sArg));
            Refresh();
        } else if (c == command::RemoveAllQuarantined) {
            // A declined confirmation returns from the step with nothing removed and nothing
            // redrawn.
            if (!shell::SureToRemoveAll(host_, LangText::RemoveAllQuarantined)) return;
            RemoveAllQuarantined(s.QurantinePath);
            Refresh();
        } else if (c == command::RemoveIgnored) {
            model.RemoveItemFromList(IGNORE_LIST, FirstValue(sArg));
            Refresh();
        } else if (c == command::RemoveAllIgnored) {
            if (!shell::SureToRemoveAll(host_, LangText::RemoveAllIgnored)) return;
            // Deletes the ignore list's file as a whole rather than its entries one by one.
            win::FileSystemObject().DeleteFile(ListFilePath(IGNORE_LIST), true);
            Refresh();
        } else if (c == command::SaveScheduleOptions) {
            const auto v = Values(sArg);
            // Values arrive as type, day name, day, hour, minute, AM, PM. The day number is read
            // first, so a bad day fails before the type or day name changes.
            s.Day = Integer(v, 2);
            s.ScheduleType = static_cast<int>(ScheduleTypeFromName(At(v, 0)));
            s.DayName = CanonicalDayName(TrimBlanks(At(v, 1)));
            s.Hour = Integer(v, 3);
            s.Minute = Integer(v, 4);
            s.Am = Boolean(v, 5);
            s.PM = Boolean(v, 6);
            SaveAndApply(&LangText::Saved);
        } else if (c == command::ManageListsShort || c == command::Quarantined || c == command::IgnoreList) {
            Refresh();
        } else {
            // Any other command saves and applies the record as it stands, with no confirmation
            // box.
            SaveAndApply(nullptr);
        }
    });
}


}  // namespace vantrell::settings
