#include "components/grid/ResultsGrid.h"

#include <algorithm>

namespace vantrell::grid {

void ResultsGrid::Bind(const ADODB::RecordsetPtr& rs,
                       const std::function<std::string(const std::string&)>& initialAction) {
    Unbind();
    if (!rs) return;
    std::vector<GridRow> rows;
    if (!(rs->IsBOF() && rs->IsEOF())) {
        for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
            GridRow row;
            row.ID = rs->Fields("ID").Value().AsLong();
            row.Threat_Name = rs->Fields("Threat_Name").Value().AsText();
            row.Level = rs->Fields("Level").Value().AsText();
            row.Action = initialAction(rs->Fields("Recommended_Action").Value().AsText());
            const ADODB::RecordsetPtr items = rs->Fields("Threat").Value().AsRecordset();
            if (items && !(items->IsBOF() && items->IsEOF())) {
                for (items->MoveFirst(); !items->IsEOF(); items->MoveNext())
                    row.Items.push_back({items->Fields("ItemID").Value().AsText(), items->Fields("SubItem").Value().AsText()});
            }
            rows.push_back(std::move(row));
        }
        rs->MoveFirst();
    }
    rows_ = std::move(rows);
    bound_ = true;
    Changed();
}

void ResultsGrid::Unbind() {
    rows_.clear();
    bound_ = false;
    Changed();
}

GridRow* ResultsGrid::RowById(long id) {
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const GridRow& r) { return r.ID == id; });
    return it == rows_.end() ? nullptr : &*it;
}

void ResultsGrid::SetValueList(std::vector<ValueListItem> list) {
    valueList_ = std::move(list);
    Changed();
}

bool ResultsGrid::PickAction(long id, const std::string& value) {
    GridRow* row = RowById(id);
    if (row == nullptr || row->Hidden) return false;
    if (std::none_of(valueList_.begin(), valueList_.end(), [&](const ValueListItem& v) { return v.value == value; }))
        return false;
    row->Action = value;
    Changed();
    return true;
}

void ResultsGrid::SetVisible(bool b) {
    visible_ = b;
    Changed();
}

void ResultsGrid::Activate(size_t row, long item) {
    if (row >= rows_.size()) return;
    (void)item;  // a found item names the threat of its parent row
    if (onActivate) onActivate(rows_[row].Threat_Name);
}

std::vector<std::string> ResultsGrid::Lines(const std::function<std::string(const std::string&)>& display) const {
    std::vector<std::string> lines;
    for (const GridRow& row : rows_) {
        if (row.Hidden) continue;
        lines.push_back(std::to_string(row.ID) + "\t" + row.Threat_Name + "\t" + row.Level + "\t" + display(row.Action));
        for (const GridItem& item : row.Items) lines.push_back("\t" + item.ItemID + "\t" + item.SubItem);
    }
    return lines;
}

}  // namespace vantrell::grid
