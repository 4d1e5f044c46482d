/*
 * Runs the privacy page's side of the main movie. Loading shows the privacy frame, then pushes
 * every setting read from the registry into the movie's variables. Each movie command is handled
 * inside an error trap. A group command goes to modPrivacy with two callbacks, a yes/no prompt and
 * a command runner, and the outcome picks a saved message, a list of failures or no message. Every
 * command but the access-logging one ends with the same read-back, so the boxes show what the
 * registry holds after the writes.
 */
#include "program/tools/frmXPPrivolt.h"

#include "common/ErrorTrap.h"
#include "program/modules/LanguageTexts.h"
#include "program/modules/modMain.h"
#include "program/tools/PageServices.h"
#include "program/tools/modPrivacy.h"
#include "program/shell/MovieContract.h"

namespace vantrell::tools {

namespace {

std::string Say(shell::PageHost& host, const LangText::Text& text) { return host.Lang().GetLangMessage(text); }

}  // namespace

long frmXPPrivolt::Show(long iNumberOfButtons, long miTYpe, const std::string& text, const std::string& left,
                        const std::string& middle, const std::string& right) {
    return host_.ShowMessage(iNumberOfButtons, miTYpe, text, Say(host_, LangText::ProgramTitle), left, middle,
                             right);
}

void frmXPPrivolt::LoadPrivacySettings() {
    modPrivacy::LoadPrivacySettings(host_.Lang(), [this](const std::string& name, const std::string& value) {
        host_.SetMainVar(name, value);
    });
}

void frmXPPrivolt::Load() {
    ShowPageFrame(host_, shell::movie::frame::Privacy);
    ErrorTrap("LoadPrivacySettings").step([&] { LoadPrivacySettings(); });
}

void frmXPPrivolt::ParseFSCommand(const std::string& sCommand, const std::string& sArg) {
    ErrorTrap trap("ParseFSCommand-frmXPPrivolt");
    // Only the first 200 characters of the command go into the trap's extra text, which is closed
    // by a bracket.
    trap.SetExtra(Say(host_, LangText::FlashCommandError) + sCommand.substr(0, 200) + "]");
    trap.step([&] {
        if (sCommand == shell::movie::command::AccessLogging) {
            Show(1, 1, Say(host_, LangText::AlexaWarning), "", Say(host_, LangText::Ok), "");
            return;
        }
        // The privacy command itself writes nothing and only falls through to the read-back.
        if (sCommand != shell::movie::command::Privacy) {
            modPrivacy::PrivacyPrompts prompts;
            prompts.Confirm = [this](const std::string& text) {
                // Only a return of 6 from the two-button dialog counts as a yes; any other answer
                // declines.
                return Show(2, 3, text, Say(host_, LangText::Yes), "", Say(host_, LangText::No)) == 6;
            };
            prompts.Run = [this](const std::string& command) { return RunCommandLine(host_, command); };
            const modPrivacy::PrivacyOutcome outcome = modPrivacy::ApplyPrivacyCommand(host_.Lang(), sCommand, sArg, prompts);
            if (outcome.bGroup && outcome.Failures.empty()) {
                Show(1, 2, Say(host_, LangText::Saved), "", Say(host_, LangText::Ok), "");
            } else if (outcome.bGroup) {
                // One line per setting the user changed and the machine did not take.
                std::string text = "Not saved:";
                for (const std::string& failure : outcome.Failures) text += "\n" + failure;
                Show(1, 0, text, "", Say(host_, LangText::Ok), "");
            }
        }
        LoadPrivacySettings();
    });
}

}  // namespace vantrell::tools
