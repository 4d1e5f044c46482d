/*
 * Binds the results grid to the scan's recordset and restores full threat names, inside an
 * ErrorTrap guard whose fallback is false. A missing recordset is raised as an object-not-set
 * error so that it takes that path.
 */
#include "program/scan/ScanFront.h"

#include "common/ErrorTrap.h"
#include "program/scan/ResultsTables.h"
#include "program/modules/modMain.h"

namespace vantrell::scan {

bool InitGrid(ScanFront& front, const LangMessages& lang) {
    ErrorTrap trap("InitGrid");
    return trap.guard(false, [&] {
        if (!front.vRecordSet) win::Raise(win::vbErrObjectVariableNotSet, "Vantrell", "Object variable or With block variable not set");
        front.Grid.Bind(front.vRecordSet, ActionCodeOfEnglish);
        for (grid::GridRow& row : front.Grid.Rows()) {
            // Rows whose ID is not an index into Infected keep the recordset's name.
            if (row.ID < 0 || static_cast<size_t>(row.ID) >= front.Infected.size()) continue;
            const std::string& whole = front.Infected[static_cast<size_t>(row.ID)].Name;
            // Only a longer name that begins with the row's text replaces it: a cut "Abc" becomes
            // "Abcdef", while a name that differs stays as it is.
            if (whole.size() > row.Threat_Name.size() && whole.starts_with(row.Threat_Name)) row.Threat_Name = whole;
        }
        std::vector<grid::ValueListItem> list;
        for (const char* code : {"0", "1", "2", "3"}) list.push_back({code, ActionCodeText(lang, code)});
        front.Grid.SetValueList(std::move(list));
        return true;
    });
}

}  // namespace vantrell::scan
