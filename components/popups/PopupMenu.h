#pragma once
// A popup menu of named items (separators, check items, disabled items). It runs its own loop
// while open, in which timers, os/ messages and movie commands go on.
#include <QMenu>
#include <functional>
#include <QPointer>
#include <map>
#include <string>

namespace vantrell::popups {

class PopupMenu {
public:
    PopupMenu();
    ~PopupMenu();

    void AddItem(const std::string& name, const QString& caption, bool checkable = false);
    void AddSeparator();
    void SetChecked(const std::string& name, bool checked);
    void SetEnabled(const std::string& name, bool enabled);
    void SetCaption(const std::string& name, const QString& caption);
    bool IsChecked(const std::string& name) const;
    bool IsEnabled(const std::string& name) const;

    // Opens the menu at `where` and returns the chosen item's name ("" when dismissed).
    std::string Popup(const QPoint& where);
    bool IsOpen() const { return open_; }
    // Chooses an item as the user would: in the open menu, else at once. False for an unknown
    // or disabled item.
    bool Choose(const std::string& name);
    QMenu* Menu() const { return menu_; }

    // Called with the item's name whenever one is chosen.
    std::function<void(const std::string&)> onChosen;

private:
    QAction* Find(const std::string& name) const;

    QMenu* menu_;
    std::map<std::string, QAction*> items_;
    bool open_ = false;
    std::string pending_;
};

}  // namespace vantrell::popups
