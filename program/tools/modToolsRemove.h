#pragma once
// Removing one tool item from the system, and the removal of a browser helper object's or
// toolbar's module that the shields' block action uses too.
#include <string>

#include "os/types/WinTypes.h"
#include "program/engine/ToolEngine.h"
#include "program/tools/ToolRecords.h"

namespace modTools {

// Removes item `index` of `list` by the list's kind (its remover in program/tools/ToolKinds.h).
// Raises for an index outside the list and for an item that cannot be removed; an unknown kind
// does nothing.
void DeleteToolItem(const TOOL_LIST& list, long index);

// Removes one listed item of each kind from the system; each raises when the item cannot be
// removed (a helper object's or toolbar's Id that is not one entry name among them).
void RemoveHelperObject(const TOOL_ITEM& item);
void RemoveStartupItem(const TOOL_ITEM& item);
void RemoveToolbar(const TOOL_ITEM& item);
void RemoveProvider(const TOOL_ITEM& item);
void RemoveHostsItem(const TOOL_ITEM& item);

// Rewrites the system's hosts file without the entry lines that read as `entry`; every other line
// stays byte for byte. The file is replaced at once through a temporary file beside it. Raises
// when the file cannot be read or replaced (it is then unchanged).
void DeleteHostsEntry(const HOSTS_ENTRY& entry);

// Removes catalog entry `sEntry` of the Winsock catalog: the entries after it move up one place,
// so the numbering has no gap, and the catalog's entry count goes down by one. Raises when the
// entry does not exist.
void DeleteCatalogEntry(const std::string& sEntry);
// The same in the catalog whose entries lie under `sEntriesKey` (a full key path); the count is
// the value of its parent key.
void DeleteCatalogEntry(const std::string& sEntriesKey, const std::string& sEntry);

// Takes the module of class `sClassId` out of use and blanks its entry under `sListKey` (a helper
// object's key gets an empty default value, a toolbar's value becomes empty; nothing is created).
// The module is never deleted blindly: an empty path is skipped, a file in the Windows or system
// folders or one that another registered class names is kept; any other module goes into a
// quarantine entry of its own (with the class's registration, so a restore brings both back),
// then the file and the class's registration are removed. Returns why the module was kept (empty
// when it went into the quarantine). Raises when the quarantine archive could not be written (the
// module then stays and the entry is still blanked).
std::string RemoveActiveX(vantrell::engine_client::ToolEngine& engine, const std::string& sListKey, const std::string& sClassId, win::HWND hWnd = 0);

// The name of the quarantine entry RemoveActiveX makes for a class.
std::string ActiveXQuarantineName(const std::string& sClassId);

}  // namespace modTools
