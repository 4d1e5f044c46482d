#pragma once
// The tools page's lists: the browser helper objects, start-up entries, toolbars, Winsock catalog
// entries and hosts-file entries, each read fresh from the system.
#include <string>
#include <vector>

#include "program/tools/ToolRecords.h"

namespace modTools {

inline constexpr char kWinIniLoad[] = "win.ini:Load";
inline constexpr char kWinIniRun[] = "win.ini:Run";

// The list of kind `t` (by its lister in program/tools/ToolKinds.h); an empty list (Count 0,
// ToolType 0) when the kind has no entries or the kind is unknown. Failures are reported under
// "GetToolInfo" and give the empty list.
TOOL_LIST GetToolInfo(TOOL_TYPE t);

// The entries of each kind as the tools page lists them; each raises on failure. A helper object,
// toolbar or provider item carries its class (or catalog entry) as its Id; a win.ini start-up
// item carries kWinIniLoad or kWinIniRun.
std::vector<TOOL_ITEM> ListHelperObjects();
std::vector<TOOL_ITEM> ListToolbars();
std::vector<TOOL_ITEM> ListProviders();
std::vector<TOOL_ITEM> ListStartupItems();
std::vector<TOOL_ITEM> ListHostsEntries();

// The start-up entries: the five Run keys, the user's and the common Startup folder (with their
// sub-folders, files ending in "ini" left out), then the programs named by "Load" and "Run" of
// win.ini. Raises on failure.
std::vector<STARTUP_ITEM> loadStartup();

// The entry lines of the system's hosts file, in file order. A missing file is reported under
// "GetHostsValues" and gives no entries.
std::vector<HOSTS_ENTRY> GetHostsValues();

// One hosts line split into its address and host names: tabs count as blanks, the first word is
// the address and the rest (trimmed) the host names; a line of one word is host names only.
// Nothing for an empty line or a comment ("#" first).
bool SplitHostsLine(const std::string& sLine, HOSTS_ENTRY& Entry);

// The program tokens of a win.ini "Load" or "Run" text (separated by blanks or commas).
std::vector<std::string> WinIniTokens(const std::string& sText);

// The DLL file name in the "PackedCatalogItem" of the catalog entry at `sEntryKey` (a root's full
// name and the path): the text up to its first NUL when it names no "...\x.dll", "" when the value
// is missing, "UnKnown" when it cannot be read. The one reader of a provider's file name.
std::string CatalogProviderName(const std::string& sEntryKey);

}  // namespace modTools
