#pragma once
// The results page's small tables: threat types, action names and codes, the location kind of a
// definitions field, and the ignore-list test.
#include <optional>
#include <string>
#include <vector>

#include "program/modules/LangMessages.h"

namespace vantrell::scan {

// The number in the first two characters of a type or level text; none when they are no number.
std::optional<int> LeadingCode(const std::string& sText);

// The names and texts come from `lang`.
std::string GetTypeName(const LangMessages& lang, int iCode);
std::string GetDefaultDesc(const LangMessages& lang, int iCode);
// THREAT_ACTION code 0 to 4 to its name ("None" is not looked up); "" for any other code.
std::string GetActionName(const LangMessages& lang, int iCode);
// ACTION_CODE of an action name compared exactly with the language texts; "4" otherwise.
std::string GetActionCode(const LangMessages& lang, const std::string& sName);
// The language's text of an ACTION_CODE, as the grid shows it ("" for "4").
std::string ActionCodeText(const LangMessages& lang, const std::string& sCode);
// The ACTION_CODE of the engine's English recommended action name ("4" when it names none).
std::string ActionCodeOfEnglish(const std::string& sName);
// The recommended ACTION_CODE of a level code.
std::string RecommendedActionCode(int iLevel);
// "File", "Folder", ... for a definitions field 1 to 50; "" otherwise.
std::string GetFieldLocationKind(int iField);
// Whether the part before the first code-14 character of an entry equals `sName`, both upper-cased.
bool IsInIgnoreList(const std::string& sName, const std::vector<std::string>& list);

}  // namespace vantrell::scan
