#pragma once
// The results grid on screen: a tree view of band 0 (threats) with band 1 (found items) under each
// row, the ID columns hidden, hidden rows left out, and a list of the "Action" values as the editor
// of the action column only. Found items are read when a row is expanded; a found item takes the
// whole width of its row, so that a long path can be read. From the keyboard, Return, Space or F2
// on a threat (or on one of its found items) opens its action's list; Up and Down choose in it and
// Return takes the choice, and the grid keeps the keyboard for the next row. Return never leaves
// the grid.
#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <string>

#include "components/grid/ResultsGrid.h"

namespace vantrell::grid {

class ResultsGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    ResultsGridModel(ResultsGrid& grid, QObject* parent) : QAbstractItemModel(parent), grid_(grid) {}

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Reset();
    // The action column's shown text of a value, and the header texts of the name, level and
    // action columns.
    std::function<std::string(const std::string&)> display;
    std::string headers[3];

private:
    ResultsGrid& grid_;
};

class QtResultsGrid : public QTreeView {
    Q_OBJECT
public:
    QtResultsGrid(ResultsGrid& grid, QWidget* parent);
    ResultsGridModel& Model() { return *model_; }
    // Follows the grid: rows, hidden rows, visibility.
    void Refresh();
    // Whether the page the grid belongs to is on screen; the grid shows only with it. Empty: always.
    std::function<bool()> pageShown;
    // Where Tab (true) and Shift+Tab (false) lead out of the grid when it stands in a page's own
    // keyboard order. Empty: the window's order of widgets.
    std::function<void(bool next)> leave;

public slots:
    // Shows or hides the grid as its page comes and goes.
    void FollowPage();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The name column follows the grid's width and the rows it shows.
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The keyboard to the grid, on its first shown row unless a row is current.
    void TakeFirstRow();
    // The name column's width: the widest name shown since the rows were made, as long as the
    // level and some of the action keep their room.
    int NameWidth();
    void FitNames();

    ResultsGrid& grid_;
    ResultsGridModel* model_;
    // The grid's bind the rows were made from.
    unsigned long binding_ = ~0UL;
    // The widest name measured on screen since the rows were made.
    int widestName_ = 0;
};

}  // namespace vantrell::grid
