#pragma once
// The scan page: owns one ScanEngine for the page visit, runs a quick, deep or custom scan inside
// the movie's command, turns the engine's events into the scan movie's counters and clips, and
// afterwards hands the findings to the results page or goes home.
#include <chrono>
#include <memory>
#include <string>

#include "program/engine/Scanner.h"
#include "program/scan/ScanFront.h"
#include "program/shell/PageForm.h"
#include "program/shell/PageHost.h"

namespace vantrell::scan {

class frmScan : public shell::PageForm {
public:
    frmScan(ScanFront& front, shell::PageHost& host);
    ~frmScan() override;
    std::string Name() const override { return shell::page::Scan; }
    void Load() override;
    void Unload() override;
    void ParseFSCommand(const std::string& sCommand, const std::string& sArg) override;
    bool Busy() const override { return insideStartScan_ || front_.bScanning || ending_; }

    void InitScanEngine();
    // rMode 0 quick, 1 deep, 2 custom (sArgs the custom flag list).
    void StartScan(long rMode, const std::string& sArgs);
    void StopScan();

    long iScannedFilesFolders = 0, iScannedRegItems = 0, iScannedMemProcess = 0;
    long iInfectedFilesFolders = 0, iInfectedRegItems = 0, iInfectedMemProcess = 0;

    // The engine's events.
    void InitializeScanning(const std::string& sTitle);
    void StartScanningPhase(int iFrame, const std::string& sTitle);
    void CurrentScanned(long& counter, const char* sVar, const std::string& sItem);
    void SpyFound(long& counter, const char* sVar, const char* sIcon);
    void ScanFinished();
    void ScanError(const win::ErrorInfo* e, const std::string& sExtra);

private:
    class Sink;
    void ResetScanCounters();
    // The engine's part of StartScan: the options, then ScanEngine.StartScan; raises what failed.
    void RunEngineScan(long rMode, ADODB::RecordsetPtr& results);
    // An engine call failed: the scanning state ends and the user is shown the error.
    void ScanFailed(const win::RuntimeError& error);
    bool EngineReady();
    void EndPage();
    void GoHome();
    // The main movie to the results page.
    void MovieToResults();
    // The results page again, with the findings a scan left waiting.
    void ShowWaitingResults();
    // The frame `frmScanning` over the work area, and the main movie told of it.
    void ShowScanPanel(bool bShown);
    void Flush(bool bForce);

    ScanFront& front_;
    shell::PageHost& host_;
    std::unique_ptr<Sink> sink_;
    std::shared_ptr<engine_client::Scanner> ScanEng;
    bool bAborted = false;
    // The engine said the scan finished.
    bool finished_ = false;
    // Set while StartScan runs the engine and shows its outcome: no scan starts inside another,
    // and the page does not end under it.
    bool insideStartScan_ = false;
    // Set while the page ends: a modal notice lets further commands in, which must not end it twice.
    bool ending_ = false;
    // The counters and the current item reach the movie at most every 50 ms.
    std::chrono::steady_clock::time_point lastFlush_{};
    bool pending_ = false;
    std::string currentItem_;
};

}  // namespace vantrell::scan
