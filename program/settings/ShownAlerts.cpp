/*
 * Keeps the texts of the open alert windows in one process-wide list, where a cleared entry is a
 * free slot that Add2ShownAlerts reuses before it grows the list.
 */
#include "program/settings/ShownAlerts.h"

#include <algorithm>

namespace modSheilds {

std::vector<std::string>& ShownAlerts() {
    static std::vector<std::string> shown;
    return shown;
}

void Add2ShownAlerts(const std::string& sText) {
    auto& shown = ShownAlerts();
    const auto free = std::find(shown.begin(), shown.end(), std::string());
    if (free != shown.end()) {
        *free = sText;
    } else {
        shown.push_back(sText);
    }
}

void RemoveFromShownAlerts(const std::string& sText) {
    for (auto& slot : ShownAlerts()) {
        // Every equal entry is cleared, not only the first, so duplicates all become free slots.
        if (slot == sText) slot.clear();
    }
}

bool IsInShownAlerts(const std::string& sText) {
    if (sText.empty()) return false;  // a free slot is no window
    const auto& shown = ShownAlerts();
    return std::find(shown.begin(), shown.end(), sText) != shown.end();
}

}  // namespace modSheilds
