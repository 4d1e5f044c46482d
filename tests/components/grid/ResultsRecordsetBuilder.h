/*
 * Builds an in-memory hierarchical ADO recordset for the grid tests. Each ResultsRow becomes a
 * parent record holding its index as ID, plus its name, level and action. Each of the row's items
 * becomes a child record in the Threat chapter whose ItemID repeats that ID. Because the SHAPE
 * text relates ItemID to ID, a parent's chapter holds only its own items.
 */
#pragma once
// A results recordset of the engine's shape, built from threats the test names.
#include <string>
#include <vector>

#include "components/AdoConstants.h"
#include "components/Recordset.h"

namespace vantrell::test {

struct ResultsRow {
    std::string name, level, action;
    std::vector<std::string> items;
};

inline ADODB::RecordsetPtr ResultsRecordsetOf(const std::vector<ResultsRow>& rows) {
    auto rs = ADODB::Recordset::Create();
    rs->SetActiveConnection("provider=msdatashape;data provider=none;");
    rs->Open(" SHAPE APPEND new adInteger As ID, new adVarChar(70) As Threat_Name, "
             " New adVarChar(25) As Level, New adVarChar(30) As Recommended_Action, "
             "((SHAPE APPEND new adInteger As ItemID, new adVarChar(201) As SubItem) RELATE ID TO ItemID) As Threat",
             "", ADODB::adOpenStatic, ADODB::adLockOptimistic, -1);
    for (size_t i = 0; i < rows.size(); ++i) {
        rs->AddNew();
        rs->Fields("ID").SetValue(static_cast<long>(i));
        // Names are cut to 70 characters to fit the adVarChar(70) column; level and action are
        // written as given.
        rs->Fields("Threat_Name").SetValue(rows[i].name.substr(0, 70));
        rs->Fields("Level").SetValue(rows[i].level);
        rs->Fields("Recommended_Action").SetValue(rows[i].action);
        rs->Update();
        const ADODB::RecordsetPtr items = rs->Fields("Threat").Value().AsRecordset();
        for (const std::string& item : rows[i].items)
            items->AddNew({"ItemID", "SubItem"}, {ADODB::Variant(static_cast<long>(i)), ADODB::Variant(item)});
    }
    return rs;
}

}  // namespace vantrell::test
