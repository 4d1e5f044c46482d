#pragma once
// The kinds of entries the tools page manages, one row each in TOOL_TYPE order: the manager's
// command (its tab in the movie, which lists its tabs in the same order, since
// variable::ToolsManager names a tab by its place), how its entries are listed and removed, how it
// is backed up, and the shield that watches it. Adding a kind is adding a row here and a tab there.
#include <span>
#include <string>
#include <vector>

#include "common/ShieldRecords.h"
#include "program/tools/ToolRecords.h"

namespace modTools {

// A kind's backup under the program folder's "\Tools".
enum class BackupForm {
    KeyArchive,   // one key into one archive through the engine
    StartupCopy,  // the Run keys into numbered archives and the Startup folders copied
    HostsCopy,    // the hosts file copied
};

struct ToolBackup {
    BackupForm Form;
    const char* Folder;   // under "\Tools"
    const char* Archive;  // KeyArchive only
    const char* Key;      // KeyArchive only: the key archived whole
};

struct ToolKind {
    TOOL_TYPE Type;
    const char* Command;  // the manager's command: its tab in the movie
    std::vector<TOOL_ITEM> (*List)();
    void (*Remove)(const TOOL_ITEM& item);
    ToolBackup Backup;
    // The shield that watches the kind: paused while the kind is restored, and while an entry is
    // removed when `PauseToRemove` (the shield would take its own rewrite for a change).
    vantrell::SHEILD_TYPE Shield;
    bool PauseToRemove;
};

// Every kind, in TOOL_TYPE order.
std::span<const ToolKind> ToolKinds();
// The row of kind `t`; null for a number that names no kind.
const ToolKind* ToolKindOf(TOOL_TYPE t);
// The row whose manager's command is `sCommand`; null for any other text.
const ToolKind* ToolKindOfCommand(const std::string& sCommand);

}  // namespace modTools
