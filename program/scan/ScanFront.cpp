#include "program/scan/ScanFront.h"

#include <cstdio>

#include "common/ErrorTrap.h"
#include "program/scan/ResultsTables.h"
#include "program/scan/frmResults.h"
#include "program/scan/frmScan.h"
#include "program/shell/PageForm.h"
#include "program/shell/modMain.h"

namespace vantrell::scan {

void LogLine(ScanFront& front, const std::string& sLine) {
    if (front.log) front.log(sLine);
}

bool InitGrid(ScanFront& front) {
    ErrorTrap trap("InitGrid");
    return trap.guard(false, [&] {
        if (!front.vRecordSet) win::Raise(win::vbErrObjectVariableNotSet, "Vantrell", "Object variable or With block variable not set");
        front.Grid.Bind(front.vRecordSet, ActionCodeOfEnglish);
        std::vector<grid::ValueListItem> list;
        for (const char* code : {"0", "1", "2", "3"}) list.push_back({code, ActionCodeText(code)});
        front.Grid.SetValueList(std::move(list));
        return true;
    });
}

void RegisterScanPages(ScanFront& front) {
    shell::PageFactories()["frmScan"] = [&front] { return std::make_unique<frmScan>(front); };
    shell::PageFactories()["frmResults"] = [&front] { return std::make_unique<frmResults>(front); };
    front.Grid.onActivate = [&front](const std::string& sName) {
        front.sCurrentThreat = sName;
        if (front.main) front.main->Flash_FSCommand("IDC_FS_ThreatDescription", front.sCurrentThreat);
    };
}

}  // namespace vantrell::scan
