#pragma once
// The settings page's form: it turns the page's commands into changes of the settings, saves and
// applies them, picks the quarantine and log folders, starts the updater, and restores or
// removes quarantine and ignore entries.
#include <functional>
#include <string>
#include <vector>

#include "program/settings/modSettings.h"
#include "program/shell/LanguageTexts.h"
#include "program/shell/PageForm.h"

namespace vantrell::settings {

// What the page asks of the main window.
struct SettingsPageHost {
    modSettings* model = nullptr;
    // A modal message box with one "Ok" button.
    std::function<void(const std::string& sMessage, const std::string& sTitle)> ShowMessage;
    // The folder picker: the chosen folder, or "" when the user cancels.
    std::function<std::string(const std::string& sTitle, const std::string& sStartFolder)> BrowseForFolder;
    // Starts a program through the shell (file, parameters, working folder, show command).
    std::function<void(const std::string& sFile, const std::string& sArgs, const std::string& sFolder, int iShow)> Run;
};

// "none" 0, "daily" 1, "monthly" 2, "weekly" 3 (trimmed, any case); anything else 0.
long ScheduleTypeFromName(const std::string& sName);

class frmSettings : public shell::PageForm {
public:
    explicit frmSettings(SettingsPageHost host) : host_(std::move(host)) {}
    std::string Name() const override { return "frmSettings"; }
    void ParseFSCommand(const std::string& sCommand, const std::string& sArg) override;

private:
    // SaveSettings, then LoadSettings(false); `saved` is the box shown after a good save
    // (none when null). A failed save is told to the user and applies nothing.
    void SaveAndApply(const LangText::Text* saved);
    void PickFolder(std::string ProgramSettingsRecord::*setting, const std::string& sTitle);
    void Refresh();

    SettingsPageHost host_;
};

// Makes the settings page the program's "frmSettings".
void InstallSettingsPage(SettingsPageHost host);

}  // namespace vantrell::settings
