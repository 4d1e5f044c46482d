// Scanner procedures whose own files have not landed yet: each runs its start as the real one does
// and finds nothing. A scanner's file replaces its definitions here (delete them when it lands).
#include "engine/scan/ScanEngine.h"

// ---- Memory (ScanEngineMemory.cpp) ----
long ScanEngine::ScanMemory(Threats&) {
    RaiseStartScanningMemory();
    return 0;
}
bool ScanEngine::IsSpyMemProcess(const std::string&, long, std::optional<long>) { return false; }
bool ScanEngine::CheckMemory() {
    RaiseStartScanningMemory();
    return false;
}

// ---- Files and folders (ScanEngineFiles*.cpp) ----
long ScanEngine::ScanFilesFolders(Threats&, std::vector<std::string>&) {
    RaiseStartScanningFilesFolders();
    return 0;
}
void ScanEngine::SearchPathForThreats(const std::string&, Threats&, bool, bool, bool) {}
void ScanEngine::AdvancedSearchPathForThreats(const std::string&, Threats&, bool, bool) {}
void ScanEngine::CheckThreatFileFolder(const std::string&, const std::string&, Threats&) {}
bool ScanEngine::CheckThreatFile(const std::string&, Threats&) { return false; }
std::vector<std::string> ScanEngine::GetTrustedList() { return TrustedList; }
void ScanEngine::AddCustomFolderPath(const std::string& sPath) { CustomFolders.push_back(sPath); }
void ScanEngine::RemoveCustomFolderList() { CustomFolders.clear(); }
void ScanEngine::ConvertDB2DirectQuick(std::vector<std::string>& sPaths) { sPaths.resize(1); }
void ScanEngine::ConvertDB2DirectDeep(std::vector<std::string>& sPaths) { sPaths.resize(1); }
void ScanEngine::ConvertDB2DirectCustom(std::vector<std::string>& sPaths) { sPaths.resize(1); }
void ScanEngine::Add2Paths(const std::string&, std::vector<std::string>&, bool, bool, bool) {}
void ScanEngine::InitCommonFolderPaths() { CommonFolders.assign(18, CommonFolder{}); }
bool ScanEngine::IsSystemPathSelected() { return false; }
