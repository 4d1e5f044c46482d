#pragma once
// The results grid: band 0 one row per threat of the results recordset (hidden column 0 `ID`,
// `Threat_Name`, `Level` and the action column), band 1 one row per found item (hidden `ItemID`,
// `SubItem`). Rows keep the recordset's order; the user changes only the action column, and only
// to a value of the value list "Action". A view (the Qt tree view) shows it and hears its changes.
#include <functional>
#include <string>
#include <vector>

#include "components/Recordset.h"

namespace vantrell::grid {

struct GridItem {
    std::string ItemID;
    std::string SubItem;
};

struct GridRow {
    long ID = -1;
    std::string Threat_Name;
    std::string Level;
    std::string Action;  // the value of the action column
    bool Hidden = false;
};

struct ValueListItem {
    std::string value;
    std::string display;
};

class ResultsGrid {
public:
    // Reads the whole recordset; `initialAction` turns a `Recommended_Action` into the action
    // column's value. Throws (a run-time error) when the recordset lacks a column; the grid is then
    // left unbound.
    void Bind(const ADODB::RecordsetPtr& rs, const std::function<std::string(const std::string&)>& initialAction);
    void Unbind();
    bool Bound() const { return bound_; }
    // Counts the binds and unbinds: a view whose rows were made at the same count keeps them (and
    // the user's place and editor) through any other change.
    unsigned long Binding() const { return binding_; }

    // Band 1 under a row, read from the recordset when first asked for (a tree view asks when
    // the row is expanded), so filling the grid does not walk every found item.
    const std::vector<GridItem>& Items(size_t row);

    // Band 0, hidden rows included.
    std::vector<GridRow>& Rows() { return rows_; }
    const std::vector<GridRow>& Rows() const { return rows_; }
    GridRow* RowById(long id);
    // The action column's value list (replaced, never added to).
    void SetValueList(std::vector<ValueListItem> list);
    const std::vector<ValueListItem>& ValueList() const { return valueList_; }
    // A user's pick: only a value of the list on a shown row. False otherwise.
    bool PickAction(long id, const std::string& value);

    bool Visible() const { return visible_; }
    void SetVisible(bool b);

    // A cell of band 0 (item -1) or of band 1 (the row's item) becomes active: the row's `ID` and
    // the threat's name go to `onActivate` (the description of the threat), and the found item's
    // location (empty for a threat's own row) to `onLocation`, so that a location cut in the grid
    // reads whole.
    void Activate(size_t row, long item = -1);
    std::function<void(long id, const std::string& sThreatName)> onActivate;
    std::function<void(const std::string& sLocation)> onLocation;
    // The view redraws after any change.
    std::function<void()> onChanged;
    void Changed() const {
        if (onChanged) onChanged();
    }

    // One line per row, hidden ones too: "row ID<TAB>name<TAB>level<TAB>action<TAB>shown|hidden",
    // and "item SubItem" per found item below it; `display` gives the action column's shown text.
    // Cells are Shown().
    std::vector<std::string> Lines(const std::function<std::string(const std::string&)>& display);

    // A cell's text as the grid shows it: names and items come from the definitions and the
    // scanned machine, so a control character (a line end, a tab, an escape) shows as "?" and
    // never breaks a row or a line. The rows keep the text as it is.
    static std::string Shown(const std::string& sText);

private:
    bool bound_ = false;
    bool visible_ = false;
    unsigned long binding_ = 0;
    std::vector<GridRow> rows_;
    ADODB::RecordsetPtr rs_;
    long chapter_ = -1;
    std::vector<std::vector<GridItem>> items_;
    std::vector<bool> itemsRead_;
    std::vector<ValueListItem> valueList_;
};

}  // namespace vantrell::grid
