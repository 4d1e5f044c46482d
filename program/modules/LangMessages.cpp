#include "program/modules/LangMessages.h"

#include <utility>

#include "program/modules/modMain.h"

namespace vantrell {

namespace {

// A language name is a file name in the program folder, nothing more.
bool IsPlainFileName(const std::string& name) {
    return name.find_first_of("\\/:") == std::string::npos && name != "." && name != "..";
}

}  // namespace

LangMessages::LangMessages(std::string& sLanguage, std::string sAppFolder)
    : language_(&sLanguage), folder_(std::move(sAppFolder)) {}

std::string LangMessages::DefaultFolder() { return modMain::AppPath(); }

std::string LangMessages::GetLangMessage(const std::string& sKey, const std::string& sDefault) const {
    std::string& language = LanguageSetting();
    if (language.empty()) language = "English";
    // No file name reads no file: the default comes back as a missing key's would.
    if (!IsPlainFileName(language)) return modMain::ReadLangMessage("", sKey, sDefault);
    return modMain::ReadLangMessage(folder_ + "\\" + language + ".inf", sKey, sDefault);
}

std::string LangMessages::GetLangMessage(const LangText::Text& Text) const {
    return GetLangMessage(Text.key, Text.english);
}

}  // namespace vantrell
