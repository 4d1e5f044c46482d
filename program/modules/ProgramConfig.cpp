/*
 * Reads the list of host names to drop from the hosts file, from a machine-wide registry value.
 * When that value holds no word, the built-in default list is used instead.
 */
#include "program/modules/ProgramConfig.h"

#include <sstream>

#include "os/registry/Registry.h"
#include "os/types/Text.h"
#include "program/modules/CRegister.h"

namespace vantrell {

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(win::ToLower(text));
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

std::vector<std::string> HostsWordList() {
    const std::string setting =
        CRegister().REGGetSetting(win::HKEY_LOCAL_MACHINE, kHostsWordListKey, kHostsWordListValue, "");
    std::vector<std::string> words = Words(setting);
    // A value of only blanks counts as empty as well, so it also falls back to the default.
    return words.empty() ? Words(kDefaultHostsWordList) : words;
}

}  // namespace vantrell
