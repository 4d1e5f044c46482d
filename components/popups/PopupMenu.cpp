/*
 * Wraps a QMenu that this object deletes, and keeps its actions by name. Every setter and query
 * looks items up by name: setters ignore unknown names and queries read them as false. Popup runs
 * the menu's exec loop, and open_ tells Choose whether to end that loop with an item or act at
 * once.
 */
#include "components/popups/PopupMenu.h"

#include <QTimer>

#include "components/qtui/ProductStyle.h"

namespace vantrell::popups {

PopupMenu::PopupMenu() : menu_(new QMenu()) { menu_->setStyleSheet(ui::MenuStyle()); }

PopupMenu::~PopupMenu() { delete menu_; }

void PopupMenu::AddItem(const std::string& name, const QString& caption, bool checkable) {
    QAction* action = menu_->addAction(caption);
    action->setObjectName(QString::fromStdString(name));
    action->setCheckable(checkable);
    items_[name] = action;
}

void PopupMenu::AddSeparator() { menu_->addSeparator(); }

QAction* PopupMenu::Find(const std::string& name) const {
    const auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

void PopupMenu::SetChecked(const std::string& name, bool checked) {
    if (QAction* a = Find(name)) a->setChecked(checked);
}

void PopupMenu::SetEnabled(const std::string& name, bool enabled) {
    if (QAction* a = Find(name)) a->setEnabled(enabled);
}

void PopupMenu::SetCaption(const std::string& name, const QString& caption) {
    if (QAction* a = Find(name)) a->setText(caption);
}

bool PopupMenu::IsChecked(const std::string& name) const {
    QAction* a = Find(name);
    return a != nullptr && a->isChecked();
}

bool PopupMenu::IsEnabled(const std::string& name) const {
    QAction* a = Find(name);
    return a != nullptr && a->isEnabled();
}

std::string PopupMenu::Popup(const QPoint& where) {
    open_ = true;
    // Cleared so that a name left from an earlier Choose cannot be returned for a dismissed menu.
    pending_.clear();
    QAction* chosen = menu_->exec(where);
    open_ = false;
    // exec gives null when the menu was closed without a click, either dismissed (name "") or
    // closed by Choose (name in pending_).
    std::string name = chosen != nullptr ? chosen->objectName().toStdString() : pending_;
    // The callback runs once for clicks and for Choose while open. A dismissal calls nothing.
    if (!name.empty() && onChosen) onChosen(name);
    return name;
}

bool PopupMenu::Choose(const std::string& name) {
    QAction* a = Find(name);
    if (a == nullptr || !a->isEnabled()) return false;
    if (open_) {
        // Ends the menu's loop with this item, as a click on it would.
        pending_ = name;
        // Toggled by hand because closing the menu does not trigger the action.
        if (a->isCheckable()) a->setChecked(!a->isChecked());
        menu_->close();
        return true;
    }
    if (a->isCheckable()) a->setChecked(!a->isChecked());
    if (onChosen) {
        // The callback is copied and runs from the event loop after Choose has returned, so a
        // later change to onChosen does not affect this call.
        auto chosen = onChosen;
        QTimer::singleShot(0, [chosen, name] { chosen(name); });
    }
    return true;
}

}  // namespace vantrell::popups
