#include "components/grid/qt/QtResultsGrid.h"

#include <QColor>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

namespace vantrell::grid {

namespace {

// Band 0's name column is 1650 twips; band 1's found item at least 4600 twips (15 a pixel).
constexpr int kNameWidth = 1650 / 15;
constexpr int kLevelWidth = 70;
// What the name column leaves the action at least.
constexpr int kActionRoom = 110;

// The view's columns: the grid's hidden ID column (band 1: `ItemID`) stands last, so that the
// first column is the name (band 1: `SubItem`), where the tree draws its arrows and a found item
// spans its row.
enum Column { kName = 0, kLevel = 1, kAction = 2, kId = 3 };

QString Text(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<int>(s.size())); }

// The action column's editor: the value list "Action".
class ActionDelegate : public QStyledItemDelegate {
public:
    ActionDelegate(ResultsGrid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        for (const ValueListItem& v : grid_.ValueList()) box->addItem(Text(v.display), Text(v.value));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        box->setCurrentIndex(box->findData(index.data(Qt::EditRole)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
    }

private:
    ResultsGrid& grid_;
};

}  // namespace

QModelIndex ResultsGridModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= 4) return {};
    if (!parent.isValid()) return row < static_cast<int>(grid_.Rows().size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || (column != kName && column != kId)) return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex ResultsGridModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int ResultsGridModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(grid_.Rows().size());
    if (parent.internalId() != 0 || parent.column() != 0) return 0;
    return static_cast<int>(grid_.Items(static_cast<size_t>(parent.row())).size());
}

int ResultsGridModel::columnCount(const QModelIndex&) const { return 4; }

bool ResultsGridModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !grid_.Rows().empty();
    return parent.internalId() == 0 && parent.column() == 0;
}

QVariant ResultsGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Severe and high threats stand out.
    if (role == Qt::ForegroundRole && index.internalId() == 0 && index.column() == kLevel) {
        const std::string& level = grid_.Rows()[static_cast<size_t>(index.row())].Level;
        if (level == "Severe" || level == "High") return QColor(220, 2, 2);
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole) return {};
    if (index.internalId() == 0) {
        const GridRow& row = grid_.Rows()[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case kId: return QString::number(row.ID);
        case kName: return Text(ResultsGrid::Shown(row.Threat_Name));
        case kLevel: return Text(ResultsGrid::Shown(row.Level));
        default:
            return role == Qt::EditRole ? Text(row.Action)
                                        : Text(ResultsGrid::Shown(display ? display(row.Action) : row.Action));
        }
    }
    const auto& items = grid_.Items(static_cast<size_t>(index.internalId() - 1));
    if (static_cast<size_t>(index.row()) >= items.size()) return {};
    const GridItem& item = items[static_cast<size_t>(index.row())];
    return Text(ResultsGrid::Shown(index.column() == kId ? item.ItemID : item.SubItem));
}

bool ResultsGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.internalId() != 0 || index.column() != kAction) return false;
    const GridRow& row = grid_.Rows()[static_cast<size_t>(index.row())];
    const QByteArray code = value.toString().toLatin1();
    if (!grid_.PickAction(row.ID, code.toStdString())) return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ResultsGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.internalId() == 0 && index.column() == kAction) f |= Qt::ItemIsEditable;
    return f;
}

QVariant ResultsGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < kName || section > kAction) return {};
    return Text(headers[section]);
}

void ResultsGridModel::Reset() {
    beginResetModel();
    endResetModel();
}

QtResultsGrid::QtResultsGrid(ResultsGrid& grid, QWidget* parent)
    : QTreeView(parent), grid_(grid), model_(new ResultsGridModel(grid, this)) {
    setModel(model_);
    setItemDelegateForColumn(kAction, new ActionDelegate(grid, this));
    // Up and Down go from row to row; the list opens on a key (keyPressEvent) or a click, never
    // because the current row moved onto it.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.internalId() == 0 && index.column() == kAction && state() != EditingState) edit(index);
    });
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(kAction, QHeaderView::Stretch);
    // The movies' look: their card, lines and text, the pale accent of a chosen row, the frame's
    // navy in the header and the tooltip, and the action's list drawn like the grid.
    setStyleSheet(
        "QTreeView { background: #ffffff; color: #1d2b38; border: 1px solid #d7e0e8;"
        " alternate-background-color: #f4f7fa; font-family: 'DejaVu Sans'; font-size: 11px;"
        " selection-background-color: #d3ebe8; selection-color: #1d2b38; }"
        "QTreeView::item { padding: 2px 0; }"
        "QTreeView::item:selected { background: #d3ebe8; color: #1d2b38; }"
        "QTreeView:focus { border: 2px solid #2f7fd1; }"
        "QHeaderView::section { background: #17324d; color: #e8f0f7; border: 0;"
        " border-right: 1px solid #2c4a68; padding: 3px 4px; font-weight: bold; }"
        "QComboBox { background: #ffffff; color: #1d2b38; border: 1px solid #13a89e; padding: 0 4px;"
        " combobox-popup: 0; }"
        "QComboBox QAbstractItemView { background: #ffffff; color: #1d2b38; border: 1px solid #d7e0e8;"
        " selection-background-color: #d3ebe8; selection-color: #1d2b38; outline: 0; }"
        "QComboBox QAbstractItemView::item { min-height: 20px; padding: 0 4px; }"
        "QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover"
        " { background: #d3ebe8; color: #1d2b38; }"
        "QToolTip { background: #17324d; color: #e8f0f7; border: 1px solid #0f2236; padding: 2px 4px; }");
    setAlternatingRowColors(true);
    // A found item spans its row.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& parent) {
        for (int r = 0; r < model_->rowCount(parent); ++r) setFirstColumnSpanned(r, parent, true);
    });
    // Rows that come into view bring their names.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FitNames(); });
    connect(this, &QTreeView::collapsed, this, [this] { FitNames(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!current.isValid()) return;
        // A found item names the threat of its row.
        if (current.internalId() == 0) grid_.Activate(static_cast<size_t>(current.row()));
        else grid_.Activate(static_cast<size_t>(current.internalId() - 1), current.row());
    });
    hide();
}

void QtResultsGrid::Refresh() {
    const int rows = static_cast<int>(grid_.Rows().size());
    if (binding_ == grid_.Binding() && model_->rowCount() == rows) {
        // The same rows with other actions or other hidden ones: a reset would drop the editor the
        // user is closing, the current row and the keyboard with them.
        if (rows > 0) emit model_->dataChanged(model_->index(0, kName), model_->index(rows - 1, kAction));
        for (int r = 0; r < rows; ++r)
            if (grid_.Rows()[static_cast<size_t>(r)].Hidden != isRowHidden(r, QModelIndex()))
                setRowHidden(r, QModelIndex(), grid_.Rows()[static_cast<size_t>(r)].Hidden);
        FitNames();
        FollowPage();
        return;
    }
    binding_ = grid_.Binding();
    widestName_ = 0;
    model_->Reset();
    setColumnHidden(kId, true);
    setColumnWidth(kLevel, kLevelWidth);
    // The reset showed every row again: only the hidden ones are told, not thousands of shown ones.
    for (size_t r = 0; r < grid_.Rows().size(); ++r)
        if (grid_.Rows()[r].Hidden) setRowHidden(static_cast<int>(r), QModelIndex(), true);
    FitNames();
    FollowPage();
}

int QtResultsGrid::NameWidth() {
    ensurePolished();
    // Only the names on screen are measured: laying out thousands of names at once stood the
    // window still. A wider one widens the column when it scrolls into view, and the column never
    // narrows under the user's eyes.
    int widest = std::max(widestName_, fontMetrics().horizontalAdvance(Text(model_->headers[kName])) + 16);
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
        if (visualRect(index).top() >= viewport()->height()) break;
        if (index.internalId() != 0) continue;  // a found item spans its row
        if (static_cast<size_t>(index.row()) >= grid_.Rows().size()) break;
        const GridRow& row = grid_.Rows()[static_cast<size_t>(index.row())];
        widest = std::max(widest, indentation() + fontMetrics().horizontalAdvance(Text(ResultsGrid::Shown(row.Threat_Name))) + 12);
    }
    widestName_ = widest;
    const int room = viewport()->width() - kLevelWidth - kActionRoom;
    return std::max(kNameWidth, std::min(widest, room));
}

void QtResultsGrid::FitNames() {
    const int width = NameWidth();
    if (width != columnWidth(kName)) setColumnWidth(kName, width);
}

void QtResultsGrid::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    FitNames();
}

void QtResultsGrid::FollowPage() {
    const bool shown = grid_.Visible() && (!pageShown || pageShown());
    const bool comes = shown && isHidden();
    setVisible(shown);
    if (!shown) return;
    raise();
    // The page opens with the keyboard on the grid's first row.
    if (comes) TakeFirstRow();
}

void QtResultsGrid::TakeFirstRow() {
    for (int r = 0; r < model_->rowCount(); ++r) {
        if (isRowHidden(r, QModelIndex())) continue;
        if (!currentIndex().isValid()) setCurrentIndex(model_->index(r, kName));
        break;
    }
    setFocus(Qt::OtherFocusReason);
}

void QtResultsGrid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool opens = enter || event->key() == Qt::Key_Space || event->key() == Qt::Key_F2;
    if (opens && state() != EditingState) {
        if (current.isValid()) {
            // A found item opens the action of its threat.
            const int row = current.internalId() == 0 ? current.row() : static_cast<int>(current.internalId() - 1);
            const QModelIndex action = model_->index(row, kAction);
            setCurrentIndex(action);
            edit(action);
            return;
        }
        // Nothing chosen: the key stays with the grid, never with the page beneath it.
        if (enter) {
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

bool QtResultsGrid::focusNextPrevChild(bool next) {
    if (!leave || state() == EditingState) return QTreeView::focusNextPrevChild(next);
    leave(next);
    return true;
}

}  // namespace vantrell::grid
