/*
 * Turns a definition's numeric level, field and action codes into display texts, taking language
 * texts from the caller's LangMessageFn. Field codes are first checked against a range. Folder
 * fields are then picked out by IsFolderField before each function's switch, so every folder field
 * gets "Folder". FormatSubItemText works on the found item's text alone and uses no lookup.
 */
#include "common/ScanEngineFormatters.h"

#include "common/DefinitionRecords.h"
#include "os/types/Text.h"

namespace ScanEngineFormat {

namespace {

using namespace vantrell;

constexpr char kNameDataSeparator = '\x0E';

// True for the five folder-name and five folder-path fields. Both location functions test it
// before their switch, so those fields need no case there.
bool IsFolderField(long iField) {
    switch (iField) {
        case FIELD_FOLDER_NAME_1: case FIELD_FOLDER_NAME_2: case FIELD_FOLDER_NAME_3: case FIELD_FOLDER_NAME_4:
        case FIELD_FOLDER_NAME_5:
        case FIELD_FOLDER_PATH_1: case FIELD_FOLDER_PATH_2: case FIELD_FOLDER_PATH_3: case FIELD_FOLDER_PATH_4:
        case FIELD_FOLDER_PATH_5:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Level codes outside 1 to 4, including 0, give an empty name without calling the lookup.
std::string GetLevelName(int iLevel, const LangMessageFn& lang) {
    switch (iLevel) {
        case 1: return lang("69", "Severe");
        case 2: return lang("70", "High");
        case 3: return lang("71", "Moderate");
        case 4: return lang("72", "Low");
        default: return "";
    }
}

std::string GetRecommendedAction(const std::string& sLevelName, const LangMessageFn& lang) {
    // Each level text is looked up only when its comparison is reached.
    if (sLevelName == lang("69", "Severe")) return lang("57", "Remove");
    if (sLevelName == lang("70", "High")) return lang("57", "Remove");
    if (sLevelName == lang("71", "Moderate")) return lang("59", "Ignore Once");
    if (sLevelName == lang("72", "Low")) return lang("60", "Always Ignore");
    // A name that matches none of the four level texts yields an empty action.
    return "";
}

std::string GetFieldLocationClass(long iField) {
    // The upper bound here is FIELD_FOLDER_PATH_5, not GetFieldLocationKind's
    // FIELD_PROCESS_FRAGMENT, so the two functions do not accept the same set of codes.
    if (iField < FIELD_FILE_NAME_1 || iField > FIELD_FOLDER_PATH_5) return "";
    if (IsFolderField(iField)) return "Folder";
    switch (iField) {
        case FIELD_REG_STRING: case FIELD_REG_VALUE: case FIELD_REG_KEY: case FIELD_REG_VALUE_DATA: return "Registry";
        case FIELD_PROCESS_NAME: return "Memory";
        case FIELD_COOKIE: return "CooKie";
        case FIELD_BAD_HOSTS: return "BadHosts";
        case FIELD_PHISHING: return "Phishing";
        case FIELD_ACTIVEX: return "ActiveX";
        // Any in-range code that is neither a folder field nor named above is a "File".
        default: return "File";
    }
}

std::string GetFieldLocationKind(int iField) {
    if (iField < FIELD_FILE_NAME_1 || iField > FIELD_PROCESS_FRAGMENT) return "";
    // The old wildcard path is shown as a folder, whatever it matched.
    if (IsFolderField(iField) || iField == FIELD_OLD_WILDCARD_PATH || iField == FIELD_FOLDER_WILDCARD) return "Folder";
    switch (iField) {
        case FIELD_REG_STRING: return "Registry String";
        case FIELD_REG_VALUE: case FIELD_REG_VALUE_WILDCARD: return "Registry Value";
        case FIELD_REG_KEY: case FIELD_REG_KEY_WILDCARD: return "Registry Key";
        case FIELD_PROCESS_NAME: case FIELD_PROCESS_FRAGMENT: return "Memory";
        case FIELD_COOKIE: return "Cookie";
        case FIELD_REG_VALUE_DATA: return "Registry Default Value";
        case FIELD_BAD_HOSTS: return "BadHosts";
        case FIELD_PHISHING: return "Phishing";
        case FIELD_ACTIVEX: return "ActiveX";
        default: return "File";
    }
}

std::string FormatSubItemText(const std::string& sItem, const std::string& sLocationClass) {
    std::string sText = sItem;
    const std::string sClass = win::ToUpper(sLocationClass);
    // Only these four classes, compared in upper case, keep just the part after the first
    // separator: "a|#|b|#|c" becomes "b" and "a|#|b" becomes "b". An item with no separator stays
    // whole, and registry and the other classes keep every part.
    if (sClass == "FILE" || sClass == "FOLDER" || sClass == "COOKIE" || sClass == "MEMORY") {
        const auto first = sText.find(kFoundItemSeparator);
        if (first != std::string::npos) {
            const auto start = first + kFoundItemSeparator.size();
            const auto next = sText.find(kFoundItemSeparator, start);
            sText = sText.substr(start, next == std::string::npos ? std::string::npos : next - start);
        }
    }
    std::string sShown;
    sShown.reserve(sText.size());
    // In every class, each name-data separator byte is shown as " = ".
    for (char c : sText) {
        if (c == kNameDataSeparator) {
            sShown += " = ";
        } else {
            sShown += c;
        }
    }
    return sShown;
}

std::string GetActionName(int iAction, const LangMessageFn& lang) {
    switch (iAction) {
        // Code 0 is the plain "None" and is never looked up. Codes outside 0 to 4 give an empty
        // name.
        case 0: return "None";
        case 1: return lang("57", "Remove");
        case 2: return lang("58", "Quarantine");
        case 3: return lang("59", "Ignore Once");
        case 4: return lang("60", "Always Ignore");
        default: return "";
    }
}

}  // namespace ScanEngineFormat
