#pragma once
// The engine's language texts: always the file of the language "English" in the engine's folder.
#include <string>

namespace modMain {

// The text under the numeric key `sKey` in section "Messages" of "English.inf", or `sDefault`.
std::string GetLangMessage(const std::string& sKey, const std::string& sDefault);

// While one lives on a thread, its language texts are read from the file once each and the file is
// looked at once, when the first of them is made: a scan asks for the same few texts at every
// finding. Outside, every text is read from the file as it is.
class LangTextsHeld {
public:
    LangTextsHeld();
    ~LangTextsHeld();
    LangTextsHeld(const LangTextsHeld&) = delete;
    LangTextsHeld& operator=(const LangTextsHeld&) = delete;
};

}  // namespace modMain
