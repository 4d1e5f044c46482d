#pragma once
// The settings page's form: it turns the page's commands into changes of the settings, saves and
// applies them, picks the quarantine and log folders, starts the updater, and restores or
// removes quarantine and ignore entries.
#include <string>
#include <vector>

#include "program/settings/modSettings.h"
#include "program/modules/LanguageTexts.h"
#include "program/shell/PageForm.h"
#include "program/shell/PageHost.h"

namespace vantrell::settings {

// "none" 0, "daily" 1, "monthly" 2, "weekly" 3 (trimmed, any case); anything else 0.
long ScheduleTypeFromName(const std::string& sName);

class frmSettings : public shell::PageForm {
public:
    // Quarantined threats come back through `tools`.
    frmSettings(modSettings& model, shell::PageHost& host, engine_client::ToolEngine& tools)
        : model_(model), host_(host), tools_(tools) {}
    std::string Name() const override { return shell::page::Settings; }
    void ParseFSCommand(const std::string& sCommand, const std::string& sArg) override;

private:
    // SaveSettings, then LoadSettings(false); `saved` is the box shown after a good save
    // (none when null). A failed save is told to the user and applies nothing.
    void SaveAndApply(const LangText::Text* saved);
    void PickFolder(std::string ProgramSettingsRecord::*setting, const std::string& sTitle);
    void Refresh();
    // A modal message box with one "Ok" button.
    void Tell(const std::string& sMessage, const std::string& sTitle);

    modSettings& model_;
    shell::PageHost& host_;
    engine_client::ToolEngine& tools_;
};

}  // namespace vantrell::settings
