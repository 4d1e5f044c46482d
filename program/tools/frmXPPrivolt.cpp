#include "program/tools/frmXPPrivolt.h"

#include "common/ErrorTrap.h"
#include "program/modules/LanguageTexts.h"
#include "program/modules/modMain.h"
#include "program/tools/PageServices.h"
#include "program/tools/modPrivacy.h"
#include "program/shell/MovieContract.h"

namespace vantrell::tools {

namespace {

std::string Say(const LangText::Text& text) { return modMain::GetLangMessage(text); }

}  // namespace

long frmXPPrivolt::Show(long iNumberOfButtons, long miTYpe, const std::string& text, const std::string& left,
                        const std::string& middle, const std::string& right) {
    return host_.ShowMessage(iNumberOfButtons, miTYpe, text, Say(LangText::ProgramTitle), left, middle, right);
}

void frmXPPrivolt::LoadPrivacySettings() {
    modPrivacy::LoadPrivacySettings([this](const std::string& name, const std::string& value) {
        host_.SetMainVar(name, value);
    });
}

void frmXPPrivolt::Load() {
    ShowPageFrame(host_, shell::movie::frame::Privacy);
    ErrorTrap("LoadPrivacySettings").step([&] { LoadPrivacySettings(); });
}

void frmXPPrivolt::ParseFSCommand(const std::string& sCommand, const std::string& sArg) {
    ErrorTrap trap("ParseFSCommand-frmXPPrivolt");
    trap.SetExtra(Say(LangText::FlashCommandError) + sCommand.substr(0, 200) + "]");
    trap.step([&] {
        if (sCommand == shell::movie::command::AccessLogging) {
            Show(1, 1, Say(LangText::AlexaWarning), "", Say(LangText::Ok), "");
            return;
        }
        if (sCommand != shell::movie::command::Privacy) {
            modPrivacy::PrivacyPrompts prompts;
            prompts.Confirm = [this](const std::string& text) {
                return Show(2, 3, text, Say(LangText::Yes), "", Say(LangText::No)) == 6;
            };
            prompts.Run = [this](const std::string& command) { return RunCommandLine(host_, command); };
            const modPrivacy::PrivacyOutcome outcome = modPrivacy::ApplyPrivacyCommand(sCommand, sArg, prompts);
            if (outcome.bGroup && outcome.Failures.empty()) {
                Show(1, 2, Say(LangText::Saved), "", Say(LangText::Ok), "");
            } else if (outcome.bGroup) {
                // One line per setting the user changed and the machine did not take.
                std::string text = "Not saved:";
                for (const std::string& failure : outcome.Failures) text += "\n" + failure;
                Show(1, 0, text, "", Say(LangText::Ok), "");
            }
        }
        LoadPrivacySettings();
    });
}

}  // namespace vantrell::tools
