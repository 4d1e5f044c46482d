#pragma once
// The scan and results front end's share of the program: the findings `Infected`, the results
// recordset `vRecordSet`, `bScanning`, the results grid and `sCurrentThreat`, with the window of
// the platform that only the running program has. It outlives the pages.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/DefinitionRecords.h"
#include "components/Recordset.h"
#include "components/grid/ResultsGrid.h"
#include "program/modules/LangMessages.h"
#include "program/shell/PageHost.h"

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
    // The index in `Infected` of the grid's row that `sCurrentThreat` names: the description
    // follows the row, as two threats can share a name's text.
    long lCurrentThreat = -1;
    grid::ResultsGrid Grid;
};

// `frmMain.InitGrid`: binds the grid to `vRecordSet` and gives its action column the value list
// "Action"; a row shows the whole name of its threat in `Infected`, where the recordset holds it
// cut to its column. False after a failure (reported).
bool InitGrid(ScanFront& front, const LangMessages& lang);

}  // namespace vantrell::scan
