/*
 * Holds the threat rows copied from a results recordset and the action picked for each, and calls
 * onChanged after each change so a view can redraw. Bind reads every band-0 cell at once but keeps
 * the recordset, so a row's found items are read from its chapter only when Items first asks.
 * PickAction is the only member that checks an action against the value list, and Activate passes
 * a chosen cell on to onLocation and onActivate. Binding counts binds and unbinds so a view can
 * tell new rows from changed ones.
 */
#include "components/grid/ResultsGrid.h"

#include <algorithm>
#include <map>

#include "os/types/RuntimeError.h"

namespace vantrell::grid {

void ResultsGrid::Bind(const ADODB::RecordsetPtr& rs,
                       const std::function<std::string(const std::string&)>& initialAction) {
    // Unbinding first means a throw from a missing column, a bad cell or initialAction leaves the
    // grid empty and unbound.
    Unbind();
    if (!rs) return;
    const auto& columns = rs->Columns();
    const auto column = [&](const char* name) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].Name == name) return static_cast<long>(i);
        throw win::RuntimeError(3265, "ADODB.Recordset", std::string("Item cannot be found: ") + name);
    };
    const long id = column("ID"), name = column("Threat_Name"), level = column("Level"),
               action = column("Recommended_Action"), chapter = column("Threat");
    // Rows are built in a local vector and moved in only after every cell has converted.
    std::vector<GridRow> rows;
    const long count = rs->RecordCount();
    // RecordCount may be negative, so the reservation is clamped at zero.
    rows.reserve(static_cast<size_t>(std::max(0L, count)));
    for (long r = 0; r < count; ++r) {
        GridRow row;
        row.ID = rs->Cell(r, id).AsLong();
        row.Threat_Name = rs->Cell(r, name).AsText();
        row.Level = rs->Cell(r, level).AsText();
        row.Action = initialAction(rs->Cell(r, action).AsText());
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    rs_ = rs;
    chapter_ = chapter;
    items_.assign(rows_.size(), {});
    itemsRead_.assign(rows_.size(), false);
    bound_ = true;
    ++binding_;
    Changed();
}

const std::vector<GridItem>& ResultsGrid::Items(size_t row) {
    static const std::vector<GridItem> none;
    if (row >= rows_.size() || !rs_) return none;
    // The flag is set before reading, so each row's chapter is walked at most once.
    if (!itemsRead_[row]) {
        itemsRead_[row] = true;
        const ADODB::RecordsetPtr items = rs_->Cell(static_cast<long>(row), chapter_).AsRecordset();
        if (items) {
            const long count = items->RecordCount();
            // Child column 0 becomes ItemID and column 1 SubItem.
            for (long i = 0; i < count; ++i) items_[row].push_back({items->Cell(i, 0).AsText(), items->Cell(i, 1).AsText()});
        }
    }
    return items_[row];
}

void ResultsGrid::Unbind() {
    rows_.clear();
    items_.clear();
    itemsRead_.clear();
    rs_.reset();
    bound_ = false;
    ++binding_;
    Changed();
}

// A linear search; with duplicate IDs the first row wins.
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
    // A hidden row or a value outside the list leaves the action as it is and raises no change.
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
    // A found item names the threat of its parent row.
    std::string location;
    // Item -1 or an item beyond the row's list leaves the location empty.
    if (item >= 0) {
        const auto& items = Items(row);
        if (static_cast<size_t>(item) < items.size()) location = Shown(items[static_cast<size_t>(item)].SubItem);
    }
    // onLocation is called before onActivate.
    if (onLocation) onLocation(location);
    if (onActivate) onActivate(rows_[row].ID, rows_[row].Threat_Name);
}

std::string ResultsGrid::Shown(const std::string& sText) {
    std::string shown = sText;
    for (char& c : shown) {
        const auto u = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and 0x7F change, so "a\tb" shows as "a?b" while bytes above 0x7F
        // stay as they are.
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    return shown;
}

std::vector<std::string> ResultsGrid::Lines(const std::function<std::string(const std::string&)>& display) {
    std::vector<std::string> lines;
    // The action column holds a handful of values and naming one reads the language file: each
    // is named once a listing.
    std::map<std::string, std::string> shownAction;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const GridRow& row = rows_[r];
        auto action = shownAction.find(row.Action);
        // display is called once per distinct action; a thousand rows sharing three actions make
        // three calls.
        if (action == shownAction.end()) action = shownAction.emplace(row.Action, Shown(display(row.Action))).first;
        lines.push_back("row " + std::to_string(row.ID) + "\t" + Shown(row.Threat_Name) + "\t" + Shown(row.Level) + "\t" +
                        action->second + (row.Hidden ? "\thidden" : "\tshown"));
        // Listing reads each row's found items through Items, so it fills every row's item cache.
        for (const GridItem& item : Items(r)) lines.push_back("item " + Shown(item.SubItem));
    }
    return lines;
}

}  // namespace vantrell::grid
