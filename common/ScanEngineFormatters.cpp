#include "common/ScanEngineFormatters.h"

#include "os/Text.h"

namespace ScanEngineFormat {

namespace {

constexpr char kItemSeparator[] = "|#|";
constexpr char kNameDataSeparator = '\x0E';

bool IsFolderField(long iField) {
    switch (iField) {
        case 2: case 4: case 6: case 8: case 10:
        case 29: case 31: case 33: case 35: case 37:
            return true;
        default:
            return false;
    }
}

}  // namespace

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
    return "";
}

std::string GetFieldLocationClass(long iField) {
    if (iField < 1 || iField > 37) return "";
    if (IsFolderField(iField)) return "Folder";
    switch (iField) {
        case 12: case 13: case 14: case 17: return "Registry";
        case 15: return "Memory";
        case 16: return "CooKie";
        case 18: return "BadHosts";
        case 19: return "Phishing";
        case 20: return "ActiveX";
        default: return "File";
    }
}

std::string GetFieldLocationKind(int iField) {
    if (iField < 1 || iField > 44) return "";
    if (IsFolderField(iField) || iField == 39 || iField == 41) return "Folder";
    switch (iField) {
        case 12: return "Registry String";
        case 13: case 43: return "Registry Value";
        case 14: case 42: return "Registry Key";
        case 15: case 44: return "Memory";
        case 16: return "Cookie";
        case 17: return "Registry Default Value";
        case 18: return "BadHosts";
        case 19: return "Phishing";
        case 20: return "ActiveX";
        default: return "File";
    }
}

std::string FormatSubItemText(const std::string& sItem, const std::string& sLocationClass) {
    std::string sText = sItem;
    const std::string sClass = win::ToUpper(sLocationClass);
    if (sClass == "FILE" || sClass == "FOLDER" || sClass == "COOKIE" || sClass == "MEMORY") {
        const auto first = sText.find(kItemSeparator);
        if (first != std::string::npos) {
            const auto start = first + std::size(kItemSeparator) - 1;
            const auto next = sText.find(kItemSeparator, start);
            sText = sText.substr(start, next == std::string::npos ? std::string::npos : next - start);
        }
    }
    std::string sShown;
    sShown.reserve(sText.size());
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
        case 0: return "None";
        case 1: return lang("57", "Remove");
        case 2: return lang("58", "Quarantine");
        case 3: return lang("59", "Ignore Once");
        case 4: return lang("60", "Always Ignore");
        default: return "";
    }
}

}  // namespace ScanEngineFormat
