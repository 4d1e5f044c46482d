// The cookie phase: the names in the current user's cookie folder against the cookie values of the
// definitions. Nothing is read from a cookie and nothing is changed.
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modFileFolder.h"
#include "common/modFileFolderLists.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/ScanEngine.h"
#include "os/shell/CsidlFolders.h"
#include "os/types/Text.h"
#include "os/windows/Windows.h"

namespace {

// The name a cookie value stands for: the text after its first "|", lower case, without the
// word "cookie" (one pass, so two halves joined by a removal stay), trimmed of blanks.
std::string CookieWord(std::string_view value) {
    const size_t bar = value.find('|');
    const std::string word = win::ToLower(bar == std::string::npos ? value : value.substr(bar + 1));
    return VBRuntime::Trim(VBRuntime::Replace(word, "cookie", ""));
}

}  // namespace

long ScanEngine::ScanCookies(Threats& Infected) {
    EventFlush flushOnReturn{*this};
    long count = 0;
    vantrell::ErrorTrap trap("ScanCookies");
    trap.step([&] { RaiseStartScanningCookies(); });
    trap.SetExtra("Error while scanning Record#:0");

    std::string folder;
    trap.step([&] { folder = modFileFolder::getFolderIDLocation(win::CSIDL_COOKIES); });
    // No cookie folder known for the user, or one that names a drive's root: nothing to examine.
    // Listing an empty name would list the root folder of the current drive.
    bool named = false;
    trap.step([&] { named = !FSO().GetFileName(folder).empty(); });
    if (!named) return 0;

    std::string list;
    trap.step([&] { list = modFileFolder::GetAllFilesFolders(folder, true, false); });
    if (list.empty()) return 0;
    const std::vector<std::string> entries = win::Split(list, '*');

    for (const std::string& entry : entries) {
        if (entry.empty()) continue;
        std::string name;
        trap.step([&] { name = win::ToLower(FSO().GetFileName(entry)); });
        for (size_t i = 0; i < ModuleState().DBThreats.size(); ++i) {
            trap.SetExtra("Error while scanning Record#:" + std::to_string(i));
            for (size_t j = 0;; ++j) {
                const auto& defs = ModuleState().DBThreats;
                if (i >= defs.size()) break;
                const auto values = defs.Values(i, vantrell::FIELD_COOKIE);
                if (j >= values.size()) break;
                if (StopRequested()) return count;
                const std::string word = CookieWord(values[j]);
                if (word.empty() || name.find(word) == std::string::npos) continue;
                long iThreat = 0;
                std::int16_t iItem = 0;
                trap.step([&] {
                    AddItem2InfectedList(static_cast<long>(i), vantrell::FIELD_COOKIE, static_cast<long>(j), Infected,
                                         iThreat, iItem, entry);
                });
                trap.step([&] { RaiseSpyCookieFound(iThreat, vantrell::FIELD_COOKIE, iItem); });
                trap.step([] { win::DoEvents(); });
                ++count;
            }
        }
        trap.step([&] { RaiseCurrentScannedCookie(entry); });
        trap.step([] { win::DoEvents(); });
    }
    return count;
}
