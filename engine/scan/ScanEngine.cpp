// The scan driver: StartScan runs the enabled phases in their fixed order on the caller's thread,
// yielding to its message loop so that a StopScan can arrive re-entrantly.
#include "engine/scan/ScanEngine.h"

#include "common/ErrorTrap.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/ErrorLogger.h"
#include "engine/platform/modMain.h"
#include "os/shell/ShellUi.h"
#include "os/windows/Windows.h"

using modMain::GetLangMessage;

void ScanEngine::put_IsDeepCustomScanRegistry(bool value) {
    IsDeepCustomScanRegistry = value;
    IsDeepMode = value;
}

void ScanEngine::StopScan() { bStopScan = true; }

ADODB::RecordsetPtr ScanEngine::StartScan(Threats& Infected) {
    EventFlush flushOnReturn{*this};
    vantrell::ErrorTrap trap("StartScan");
    trap.SetExtra("Scan Error.");

    if (ModuleState().bDBNotFound) {
        trap.step([] { NormalLogObject().LoggString(GetLangMessage("87", "Scan Aborted, Data Base is not found")); });
        return nullptr;
    }
    // A StartScan from an event handler of a running scan would run a second scan inside the first
    // over the same members.
    if (bScanInProgress) return nullptr;
    // Every finding logs and shows a few language texts: the file is looked at once a scan, and
    // the logging switch read once (without a session log, each line of a finding is reported).
    const modMain::LangTextsHeld langTexts;
    const LogSettingsHeld logSettings;

    std::vector<std::string> sPaths;
    bScanInProgress = true;
    // A stop requested while no scan ran belongs to no scan: it must not end this one at once.
    bStopScan = false;
    // The caller's own start (its page shown, its settings saved) and the session log's, which
    // looks at every running process, each in a turn of the loop of its own.
    trap.step([] { win::DoEvents(); });
    trap.step([&] { InitScanSessionLog(); });
    trap.step([] { win::DoEvents(); });
    if (IsDeepMode) trap.step([&] { RaiseInitializeScanning(GetLangMessage("86", "Initializing Deep Scan, wait...")); });
    if (IsCustomScan)
        trap.step([&] { RaiseInitializeScanning(GetLangMessage("141", "Initializing Custom Scan, Please wait...")); });
    for (int i = 0; i < 9; ++i) trap.step([] { win::DoEvents(); });
    if (IsScanReg) trap.step([&] { InitRegistryScanItems(); });
    if (IsScanFilesFolders) {
        trap.step([&] {
            if (IsDeepMode && !IsCustomScan)
                ConvertDB2DirectDeep(sPaths);
            else
                ConvertDB2DirectQuick(sPaths);
        });
    }

    bool created = false;
    trap.step([&] { created = CreateResultsRecordset(); });
    if (!created) {
        trap.step([] {
            win::MessageBox(0, "Error 100, Critical error occured during initialization, Scan aborted", "Engine",
                            win::MB_OK | win::MB_ICONERROR);
        });
    } else {
        // The content walk's first folders are read while the passes before it run.
        if (IsScanFilesFolders && IsAdvanced) trap.step([&] { StartWalkAhead(); });
        if (IsScanMemory) trap.step([&] { ScanMemory(Infected); });
        if (IsScanReg) trap.step([&] { ScanRegistry(Infected); });
        // After the registry pass, which may rewrite values of the definitions.
        if (IsScanFilesFolders && IsAdvanced) trap.step([&] { BuildSignatureIndexAhead(); });
        if (!IsCustomScan) trap.step([&] { InitCommonFolderPaths(); });
        if (IsScanCookies) trap.step([&] { ScanCookies(Infected); });
        if (IsScanFilesFolders) trap.step([&] { ScanFilesFolders(Infected, sPaths); });
    }

    // A scan stopped before its walk leaves no thread behind.
    ModuleState().DBThreats.DropAhead();
    walkAhead_.reset();
    bScanInProgress = false;
    bStopScan = false;
    trap.step([&] { FinishScanSessionLog(); });
    trap.step([&] { RaiseScanFinished(); });
    sPaths.clear();
    trap.step([&] {
        if (!ResultsRecordset) win::Raise(win::vbErrObjectVariableNotSet, "StartScan", "Object variable or With block variable not set");
        if (!(ResultsRecordset->IsBOF() && ResultsRecordset->IsEOF())) ResultsRecordset->MoveFirst();
    });
    return ResultsRecordset;
}

void ScanEngine::InitScanSessionLog() { ScanSessionLog::InitScanSessionLog(SessionLog); }
void ScanEngine::FinishScanSessionLog() { ScanSessionLog::FinishScanSessionLog(SessionLog); }
void ScanEngine::LoggString(const std::string& sString) { ScanSessionLog::LoggString(SessionLog, sString); }
void ScanEngine::SaveLogString(const std::string& s) { ScanSessionLog::SaveLogString(s); }
