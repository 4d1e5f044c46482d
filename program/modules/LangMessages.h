#pragma once
// The language texts the program shows or logs, read from the language file of the "Language"
// setting. The program makes one over its settings record and hands it to each part that shows a
// text; a part's test makes its own over a language text of the test.
#include <string>

#include "program/modules/LanguageTexts.h"

namespace vantrell {

class LangMessages {
public:
    // `sLanguage` (the settings record's field, read at every lookup) must outlive this and its
    // copies. `sAppFolder` is the program folder the language files lie in.
    explicit LangMessages(std::string& sLanguage, std::string sAppFolder = DefaultFolder());

    // The "Language" setting GetLangMessage reads (and sets to "English" when it is empty).
    std::string& LanguageSetting() const { return *language_; }

    // The text under the numeric key `sKey` in section "Messages" of the language file (the program
    // folder, "\", the "Language" setting and ".inf"), or `sDefault` when the file or the key is
    // missing. Leading blanks are dropped and at most 499 characters come back. A language name
    // that would lead out of the program folder reads no file.
    std::string GetLangMessage(const std::string& sKey, const std::string& sDefault) const;
    // The same for one use of a text: its key, its English text as the default.
    std::string GetLangMessage(const LangText::Text& Text) const;

private:
    static std::string DefaultFolder();

    std::string* language_;
    std::string folder_;
};

}  // namespace vantrell
