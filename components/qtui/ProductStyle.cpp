/*
 * Builds the product's Qt style sheets as literals with one %1 placeholder, filled with the shared
 * font declaration, so menus and dialogs use the same DejaVu Sans 12 px font.
 */
#include "components/qtui/ProductStyle.h"

namespace vantrell::ui {

// The colours of the movies' Theme.
namespace {
// Inserted once per sheet through arg(), in the first rule: the QMenu rule, or the QDialog and
// QMessageBox rule.
constexpr const char* kFont = "font-family: 'DejaVu Sans'; font-size: 12px;";
}  // namespace

// A menu is drawn as the movies' frame: navy, light text, the accent on the item under the mouse.
QString MenuStyle() {
    // Items are padded 28 px on both sides so the 12 px check indicator, set 8 px from the left,
    // fits before the text (8 + 12 = 20 < 28). Disabled items are dimmed blue-grey, and separators
    // are 1 px lines inset 8 px.
    return QStringLiteral(
               "QMenu { background: #17324d; color: #e8f0f7; border: 1px solid #0f2236; padding: 4px 0; %1 }"
               "QMenu::item { padding: 6px 28px 6px 28px; background: transparent; }"
               "QMenu::item:selected { background: #13a89e; color: #ffffff; }"
               "QMenu::item:disabled { color: #6f869c; }"
               "QMenu::indicator { width: 12px; height: 12px; left: 8px; border: 1px solid #9fb4c8; border-radius: 2px; }"
               "QMenu::indicator:checked { background: #13a89e; border-color: #13a89e; }"
               "QMenu::separator { height: 1px; background: #2c4a68; margin: 4px 8px; }")
        .arg(QLatin1String(kFont));
}

// Focused lists and buttons swap their 1 px frame for a 2 px blue one, and the default button is
// teal and bold, turning darker while pressed. The boxFrame and boxTitle rules apply only to
// widgets given those object names.
QString DialogStyle() {
    return QStringLiteral(
               "QDialog, QMessageBox { background: #f4f7fa; color: #1d2b38; %1 }"
               "QLabel { color: #1d2b38; background: transparent; }"
               "QTreeView, QListView { background: #ffffff; color: #1d2b38; border: 1px solid #d7e0e8;"
               " selection-background-color: #d3ebe8; selection-color: #1d2b38; }"
               "QTreeView:focus, QListView:focus { border: 2px solid #2f7fd1; }"
               "QTreeView::item { padding: 3px 0; }"
               "QTreeView::item:selected { background: #d3ebe8; color: #1d2b38; }"
               "QPushButton { background: #ffffff; color: #1d2b38; border: 1px solid #d7e0e8; border-radius: 4px;"
               " min-width: 72px; min-height: 24px; padding: 0 12px; }"
               "QPushButton:pressed { background: #d7e0e8; }"
               "QPushButton:default { background: #13a89e; color: #ffffff; border-color: #0e8178; font-weight: bold; }"
               "QPushButton:default:pressed { background: #0e8178; }"
               "QPushButton:focus { border: 2px solid #2f7fd1; }"
               // A box's own frame and title bar, as the movies' boxes draw them.
               "QFrame#boxFrame { background: #f4f7fa; border: 1px solid #0f2236; }"
               "QLabel#boxTitle { background: #0f2236; color: #e8f0f7; font-weight: bold; padding: 0 12px; }")
        .arg(QLatin1String(kFont));
}

}  // namespace vantrell::ui
