// The results recordset of a scan and the formatters the findings recorder writes with.
#include "common/ScanEngineFormatters.h"
#include "engine/platform/modMain.h"
#include "engine/scan/ScanEngine.h"

namespace {
const ScanEngineFormat::LangMessageFn& EngineLang() {
    static const ScanEngineFormat::LangMessageFn lang = [](const std::string& sKey, const std::string& sDefault) {
        return modMain::GetLangMessage(sKey, sDefault);
    };
    return lang;
}

constexpr const char* kResultsConnection = "provider=msdatashape;data provider=none;";
}  // namespace

// The parent rows of the threats with a chapter "Threat" of their found locations. A location is
// kept whole (the widest text a column holds): cut short, it could name another file than the one
// found and removed.
const std::string& ResultsShapeCommand() {
    static const std::string command =
        std::string(" SHAPE APPEND new adInteger As ID, new adVarChar(70) As Threat_Name, ") +
        " New adVarChar(25) As Level, New adVarChar(30) As Recommended_Action, " +
        "((SHAPE APPEND new adInteger As ItemID, new adVarChar(8000) As SubItem) " + "RELATE ID TO ItemID) As Threat";
    return command;
}

bool ScanEngine::CreateResultsRecordset() {
    ResultsRecordset = ADODB::Recordset::Create();
    ResultsRecordset->SetActiveConnection(kResultsConnection);
    ResultsRecordset->Open(ResultsShapeCommand(), "", ADODB::adOpenStatic, ADODB::adLockOptimistic, -1);
    return ResultsRecordset->State() != ADODB::adStateClosed;
}

std::string ScanEngine::GetFieldLocationKind(std::int16_t iField) { return ScanEngineFormat::GetFieldLocationKind(iField); }
std::string ScanEngine::GetLevelName(std::int16_t iLevel) { return ScanEngineFormat::GetLevelName(iLevel, EngineLang()); }
std::string ScanEngine::GetActionName(std::int16_t iAction) {
    return ScanEngineFormat::GetActionName(iAction, EngineLang());
}
std::string ScanEngine::GetRecommendedAction(const std::string& sLevelName) {
    return ScanEngineFormat::GetRecommendedAction(sLevelName, EngineLang());
}
std::string ScanEngine::FormatSubItemText(const std::string& sItem, const std::string& sLocationClass) {
    return ScanEngineFormat::FormatSubItemText(sItem, sLocationClass);
}
std::string ScanEngine::GetFieldLocationClass(long iField) { return ScanEngineFormat::GetFieldLocationClass(iField); }
