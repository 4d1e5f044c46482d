#pragma once
// The XP privacy page's tweaks: the writers of its six groups of boxes and the read-back of every
// box from the registry, which is the only store of these settings.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "program/modules/LangMessages.h"

namespace modPrivacy {

enum class BoxState { NotTicked, Ticked, ExplicitlyUnticked };

// The group's boxes from the movie's argument: parts split at ",", trimmed; "true" or "1" is
// ticked, "false" or "0" explicitly unticked, anything else not ticked.
std::vector<BoxState> ParseBoxes(const std::string& sArg);

// The movie variables the read-back sets, in the order it sets them.
using PrivacyVars = std::vector<std::pair<std::string, std::string>>;
PrivacyVars ReadPrivacySettings(const vantrell::LangMessages& lang);

// Sets every variable of ReadPrivacySettings into the main movie.
void LoadPrivacySettings(const vantrell::LangMessages& lang,
                         const std::function<void(const std::string& sName, const std::string& sValue)>& SetMainVar);

// What a group's command asks of the user on the way.
struct PrivacyPrompts {
    // A warning before a write the user should think twice about; true goes on with it.
    std::function<bool(const std::string& sText)> Confirm;
    // Starts a program's command line; false when it cannot run.
    std::function<bool(const std::string& sCommandLine)> Run;
};

struct PrivacyOutcome {
    bool bGroup = false;                // the command is one of the six groups
    // One line per box whose writes failed ("<label>: its key is not on this computer."), and the
    // refused or failed starts.
    std::vector<std::string> Failures;
};

// Applies the rows of a group's command. Only a box the user changed from what the registry reads
// now (what the page last read back) is written; every other box leaves the machine as it is.
PrivacyOutcome ApplyPrivacyCommand(const vantrell::LangMessages& lang, const std::string& sCommand, const std::string& sArg,
                                   const PrivacyPrompts& prompts);

// The uninstall commands of the entries whose display name holds "MSN Messenger" (any case).
std::vector<std::string> MessengerUninstallCommands();

}  // namespace modPrivacy
