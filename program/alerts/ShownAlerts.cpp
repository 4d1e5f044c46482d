/*
 * Keeps the list in one function-local static vector, made on first use. Slots are emptied rather
 * than erased, so an index given out by Add2ShownAlerts stays valid for FreeShownAlertSlot.
 */
#include "program/alerts/ShownAlerts.h"

#include <algorithm>

namespace modSheilds {

std::vector<std::string>& ShownAlerts() {
    static std::vector<std::string> shown;
    return shown;
}

size_t Add2ShownAlerts(const std::string& sText) {
    auto& shown = ShownAlerts();
    // Example: with "a", "" and "b" held, adding "c" fills slot 1; with no free slot the text goes
    // at the end.
    const auto free = std::find(shown.begin(), shown.end(), std::string());
    if (free != shown.end()) {
        *free = sText;
        return static_cast<size_t>(free - shown.begin());
    }
    shown.push_back(sText);
    return shown.size() - 1;
}

void FreeShownAlertSlot(size_t iSlot, const std::string& sText) {
    auto& shown = ShownAlerts();
    // The text check keeps a slot that another window has already reused from being freed.
    if (iSlot < shown.size() && shown[iSlot] == sText) shown[iSlot].clear();
}

void RemoveFromShownAlerts(const std::string& sText) {
    for (auto& slot : ShownAlerts()) {
        if (slot == sText) slot.clear();
    }
}

bool IsInShownAlerts(const std::string& sText) {
    if (sText.empty()) return false;  // a free slot is no window
    const auto& shown = ShownAlerts();
    return std::find(shown.begin(), shown.end(), sText) != shown.end();
}

}  // namespace modSheilds
