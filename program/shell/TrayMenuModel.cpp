/*
 * Keeps the tray menu as a vector of items in the order they were added, looked up by a linear
 * scan of names, so a duplicate name always resolves to its first entry and a setter on an unknown
 * name does nothing. `Popup` counts its calls and consumes `nextChoice`.
 */
#include "program/shell/TrayMenuModel.h"

namespace vantrell::shell {

void TrayMenuModel::AddItem(const std::string& sName, const std::string& sCaption, bool bCheckItem) {
    items.push_back(Item{sName, sCaption, false, bCheckItem, false, true});
}

void TrayMenuModel::AddSeparator(const std::string& sName) { items.push_back(Item{sName, "", true, false, false, true}); }

TrayMenuModel::Item* TrayMenuModel::FindMutable(const std::string& sName) {
    for (auto& item : items)
        if (item.name == sName) return &item;
    return nullptr;
}

const TrayMenuModel::Item* TrayMenuModel::Find(const std::string& sName) const {
    for (const auto& item : items)
        if (item.name == sName) return &item;
    return nullptr;
}

void TrayMenuModel::SetCaption(const std::string& sName, const std::string& sCaption) {
    if (Item* item = FindMutable(sName)) item->caption = sCaption;
}

void TrayMenuModel::SetChecked(const std::string& sName, bool bChecked) {
    if (Item* item = FindMutable(sName)) item->checked = bChecked;
}

void TrayMenuModel::SetEnabled(const std::string& sName, bool bEnabled) {
    if (Item* item = FindMutable(sName)) item->enabled = bEnabled;
}

std::string TrayMenuModel::Popup() {
    ++popups;
    std::string chosen;
    // Swapping leaves `nextChoice` empty, so one preset choice answers a single popup and later
    // popups return "".
    chosen.swap(nextChoice);
    const Item* item = Find(chosen);
    // An unknown name, a separator or a disabled item answers "", the same as a dismissed menu.
    if (item == nullptr || item->separator || !item->enabled) return "";
    return chosen;
}

}  // namespace vantrell::shell
