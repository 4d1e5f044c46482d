#pragma once
// The texts of the shield alert windows now open. The pipeline adds a text once the window
// exists; the window takes its text out when it closes. Equal texts may be held more than once.
#include <cstddef>
#include <string>
#include <vector>

namespace modSheilds {

// The list itself: a free slot holds the empty text; it grows by one slot when none is free.
std::vector<std::string>& ShownAlerts();

// Gives the slot that took the text.
size_t Add2ShownAlerts(const std::string& sText);
// Frees that one slot when it still holds `sText` (a window that never came to exist).
void FreeShownAlertSlot(size_t iSlot, const std::string& sText);
// Frees every slot holding exactly `sText` (case counts).
void RemoveFromShownAlerts(const std::string& sText);
bool IsInShownAlerts(const std::string& sText);

}  // namespace modSheilds
