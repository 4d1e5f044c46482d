#pragma once
// The engine's language texts: always the file of the language "English" in the engine's folder.
#include <string>

namespace modMain {

// The text under the numeric key `sKey` in section "Messages" of "English.inf", or `sDefault`.
std::string GetLangMessage(const std::string& sKey, const std::string& sDefault);

}  // namespace modMain
