/*
 * Lookup tables between the engine's numeric codes, the language texts the results grid shows, and
 * the string action codes stored in its rows. THREAT_ACTION numbers 1 to 4 map to action codes "0"
 * to "3", one lower, and "4" stands for no action.
 */
#include "program/scan/ResultsTables.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/VBRuntime.h"

namespace vantrell::scan {

namespace {

const LangText::Text* TypeText(int iCode) {
    static const std::array<const LangText::Text*, 8> names = {&LangText::Spyware, &LangText::Adware, &LangText::Worm,
                                                               &LangText::Dialer,  &LangText::Hijacker, &LangText::Keylogger,
                                                               &LangText::Macro,   &LangText::Trojan};
    // Type codes 1 to 8 index the table in order; anything else gives null, which GetTypeName
    // turns into an empty name.
    return iCode >= 1 && iCode <= 8 ? names[static_cast<size_t>(iCode - 1)] : nullptr;
}

}  // namespace

std::optional<int> LeadingCode(const std::string& sText) {
    // Blanks around the number are taken as the conversion of the original takes them.
    std::string two = sText.substr(0, 2);
    // Only the first two characters count, with blanks trimmed: "3 - x" gives 3, "12x" gives 12,
    // and " -1" or an empty text gives none.
    two.erase(0, two.find_first_not_of(' '));
    two.erase(two.find_last_not_of(' ') + 1);
    if (two.empty() || !std::all_of(two.begin(), two.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(two);
}

std::string GetTypeName(const LangMessages& lang, int iCode) {
    const LangText::Text* t = TypeText(iCode);
    return t ? lang.GetLangMessage(*t) : "";
}

std::string GetDefaultDesc(const LangMessages& lang, int iCode) {
    static const std::array<const LangText::Text*, 8> texts = {
        &LangText::SpywareText,  &LangText::AdwareText,    &LangText::WormText,  &LangText::DialerText,
        &LangText::HijackerText, &LangText::KeyloggerText, &LangText::MacroText, &LangText::TrojanText};
    return iCode >= 1 && iCode <= 8 ? lang.GetLangMessage(*texts[static_cast<size_t>(iCode - 1)]) : "";
}

std::string GetActionName(const LangMessages& lang, int iCode) {
    switch (iCode) {
    case 0: return "None";
    case 1: return lang.GetLangMessage(LangText::Remove);
    case 2: return lang.GetLangMessage(LangText::Quarantine);
    case 3: return lang.GetLangMessage(LangText::IgnoreOnce);
    case 4: return lang.GetLangMessage(LangText::AlwaysIgnore);
    default: return "";
    }
}

std::string GetActionCode(const LangMessages& lang, const std::string& sName) {
    if (sName == lang.GetLangMessage(LangText::Remove)) return "0";
    if (sName == lang.GetLangMessage(LangText::Quarantine)) return "1";
    if (sName == lang.GetLangMessage(LangText::IgnoreOnce)) return "2";
    if (sName == lang.GetLangMessage(LangText::AlwaysIgnore)) return "3";
    return "4";
}

std::string ActionCodeText(const LangMessages& lang, const std::string& sCode) {
    // Inverse of GetActionCode: code "1" gives GetActionName(2), the Quarantine text.
    if (sCode == "0") return GetActionName(lang, 1);
    if (sCode == "1") return GetActionName(lang, 2);
    if (sCode == "2") return GetActionName(lang, 3);
    if (sCode == "3") return GetActionName(lang, 4);
    return "";
}

std::string ActionCodeOfEnglish(const std::string& sName) {
    // Compares with the English texts only, so it reads the engine's recommendation whatever the
    // display language.
    if (sName == LangText::Remove.english) return "0";
    if (sName == LangText::Quarantine.english) return "1";
    if (sName == LangText::IgnoreOnce.english) return "2";
    if (sName == LangText::AlwaysIgnore.english) return "3";
    return "4";
}

std::string RecommendedActionCode(int iLevel) {
    switch (iLevel) {
    // Levels 1 and 2 recommend Remove ("0"), level 3 Ignore Once ("2"), level 4 Always Ignore
    // ("3"), and other levels no action.
    case 1:
    case 2: return "0";
    case 3: return "2";
    case 4: return "3";
    default: return "4";
    }
}

std::string GetFieldLocationKind(int iField) {
    // Fields 1 to 50 not listed below are File fields; the range check gives "" for 0, negatives
    // and 51 upward.
    if (iField < 1 || iField > 50) return "";
    switch (iField) {
    case 2: case 4: case 6: case 8: case 10: case 29: case 31: case 33: case 35: case 37: case 39: case 41:
        return "Folder";
    case 12: return "Registry String";
    case 13: case 43: return "Registry Value";
    case 14: case 42: return "Registry Key";
    case 15: case 44: case 45: case 46: case 47: case 48: case 49: return "Memory";
    case 16: return "Cookie";
    case 17: return "Registry Default Value";
    case 18: return "BadHosts";
    // Phishing and ActiveX have no removal or backup form in FindingForms.
    case 19: return "Phishing";
    case 20: return "ActiveX";
    default: return "File";
    }
}

bool IsInIgnoreList(const std::string& sName, const std::vector<std::string>& list) {
    const std::string name = VBRuntime::UCase(sName);
    for (const std::string& entry : list) {
        if (entry.empty()) continue;
        // Only the part before the first code-14 character names the threat, so an entry "ABC"
        // followed by that character and more ignores a threat named abc.
        if (VBRuntime::UCase(entry.substr(0, entry.find('\x0e'))) == name) return true;
    }
    return false;
}

}  // namespace vantrell::scan
