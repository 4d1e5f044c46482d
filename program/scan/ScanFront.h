#pragma once
// The scan and results front end's share of the program: the findings `Infected`, the results
// recordset `vRecordSet`, `bScanning`, the results grid and `sCurrentThreat`, with the shell the
// pages work through and the windows of the platform that only the running program has.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/DefinitionRecords.h"
#include "components/Recordset.h"
#include "components/grid/ResultsGrid.h"
#include "program/shell/frmMain.h"

namespace vantrell::scan {

// The progress window of the application of actions (`frmProgress`).
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void Show() {}
    virtual void Hide() {}
    virtual void SetTitle(const std::string&) {}
    virtual void SetContent(const std::string&) {}
    virtual void SetValue(int) {}
};

struct ScanFront {
    shell::frmMain* main = nullptr;
    // The program's log line (the engine's logger); null: none.
    std::function<void(const std::string&)> log;
    // Makes the progress window; null: none is shown.
    std::function<std::unique_ptr<ProgressView>()> progress;

    std::vector<DB_THREAT> Infected;
    ADODB::RecordsetPtr vRecordSet;
    bool bScanning = false;
    // The last scan suspended the threads of found processes.
    bool bSuspendedThreads = false;
    // While actions are applied.
    bool bApplying = false;
    std::string sCurrentThreat;
    grid::ResultsGrid Grid;
};

// `frmMain.InitGrid`: binds the grid to `vRecordSet` and gives its action column the value list
// "Action". False after a failure (reported).
bool InitGrid(ScanFront& front);

// Registers frmScan and frmResults with the shell's page table and ties the grid's activation to
// the router. `front` must outlive the pages.
void RegisterScanPages(ScanFront& front);

// A text from outside made safe for one log line.
std::string Printable(const std::string& sText);

// Logs a line through the engine's logger the way the shell does.
void LogLine(ScanFront& front, const std::string& sLine);

}  // namespace vantrell::scan
