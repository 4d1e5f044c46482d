#pragma once
// The results page: leaves out the threats on the ignore list, shows the grid, fills the
// description panel, sets every action at once, applies the chosen actions and closes. It keeps no
// state of its own; the findings and the grid are the front end's.
#include <string>
#include <vector>

#include "program/scan/ScanFront.h"
#include "program/shell/PageForm.h"
#include "program/shell/PageHost.h"

namespace vantrell::scan {

class frmResults : public shell::PageForm {
public:
    frmResults(ScanFront& front, shell::PageHost& host);
    std::string Name() const override { return shell::page::Results; }
    // The grid belongs to this page: it goes when another page takes the movie.
    void Unload() override;
    void ParseFSCommand(const std::string& sCommand, const std::string& sArg) override;
    // While actions are applied nothing else may start.
    bool Busy() const override { return front_.bApplying; }

    // Prepares and shows the results; false when nothing is shown.
    bool FillList(std::vector<DB_THREAT>& inf, bool bManageInfected);
    std::string GetThreatItemData(const std::string& sThreatName, const std::string& sItem);

private:
    void Description(const std::string& sName);
    void SelectAll(const std::string& sArg);
    void Action();
    void ClearAll();
    void CloseResults();
    void DeleteResultFiles(bool bBoth);

    ScanFront& front_;
    shell::PageHost& host_;
};

}  // namespace vantrell::scan
