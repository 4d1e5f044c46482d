#pragma once
// The scan engine's formatters: the texts it makes of a definition's level, field and found item.
// The program's results page links GetLevelName, GetRecommendedAction, GetFieldLocationClass and
// FormatSubItemText from here with its own language lookup. Its GetFieldLocationKind and
// GetActionName use other tables and are its own; the namespace keeps the engine's apart from them.
#include <functional>
#include <string>
#include <string_view>

namespace ScanEngineFormat {

// Between the parts of a found item: the matching value, where it was found, and for memory
// findings the suspended thread.
inline constexpr std::string_view kFoundItemSeparator = "|#|";
inline const std::string kPartMarker{kFoundItemSeparator};

// A language-text lookup: the text under a numeric key, or the English default. The engine passes
// its GetLangMessage, the program its own variant.
using LangMessageFn = std::function<std::string(const std::string& sKey, const std::string& sDefault)>;

// Level code 1 to 4 (the first two characters of a definition's Level) to its level name.
std::string GetLevelName(int iLevel, const LangMessageFn& lang);
// The recommended action for a level name; the comparison is exact, so a name in other letter
// case than the language file has gives nothing.
std::string GetRecommendedAction(const std::string& sLevelName, const LangMessageFn& lang);
// "File", "Folder", "Registry", "Memory", "CooKie", "BadHosts", "Phishing", "ActiveX" for fields
// 1 to 37; empty otherwise.
std::string GetFieldLocationClass(long iField);
// How the recorder expands a field's findings (fields 1 to 44; empty otherwise).
std::string GetFieldLocationKind(int iField);
// The shown form of a found item for a location class.
std::string FormatSubItemText(const std::string& sItem, const std::string& sLocationClass);
// Action code 0 to 4 to its name. Nothing calls it; kept with its siblings.
std::string GetActionName(int iAction, const LangMessageFn& lang);

}  // namespace ScanEngineFormat
