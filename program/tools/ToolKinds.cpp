/*
 * Holds the constant table of tool kinds and two lookups over it. A TOOL_TYPE indexes the table
 * directly, while a movie command is found by scanning it. A compile-time check keeps each row at
 * the place its TOOL_TYPE names.
 */
#include "program/tools/ToolKinds.h"

#include "program/shell/MovieContract.h"
#include "program/tools/modToolsLists.h"
#include "program/tools/modToolsRemove.h"

namespace modTools {

namespace {

namespace command = vantrell::shell::movie::command;

// Only the hosts kind pauses its shield while an entry is removed. The start-up and hosts kinds
// back up by copying, while the others archive one key whole.
constexpr ToolKind kToolKinds[] = {
    {TOOL_BHO, command::BhoManager, ListHelperObjects, RemoveHelperObject,
     {BackupForm::KeyArchive, "BHO", "BHO.reg", kBhoKey}, vantrell::BHO, false},
    {TOOL_STARTUP, command::StartupManager, ListStartupItems, RemoveStartupItem,
     {BackupForm::StartupCopy, "Startup", "", ""}, vantrell::STARTUP_MONITOR, false},
    {TOOL_IE_TOOLBAR, command::IeToolBarsManager, ListToolbars, RemoveToolbar,
     {BackupForm::KeyArchive, "IE-ToolBar", "IE-ToolBar.reg", kToolbarKey}, vantrell::IE_TOOLBAR, false},
    // The whole catalog is archived, so its counters come back with its entries.
    {TOOL_LSP, command::LspManager, ListProviders, RemoveProvider,
     {BackupForm::KeyArchive, "LSP", "LSP.reg", kCatalogKey}, vantrell::LSP, false},
    {TOOL_HOSTS, command::HostsFileManager, ListHostsEntries, RemoveHostsItem, {BackupForm::HostsCopy, "Hosts", "", ""},
     vantrell::Hosts, true},
};

// A kind's number is its row's place, as it is the tab's place in the movie.
constexpr bool RowsInKindOrder() {
    for (std::size_t i = 0; i < std::size(kToolKinds); ++i)
        if (kToolKinds[i].Type != static_cast<TOOL_TYPE>(i)) return false;
    return true;
}
// The build fails if a row is out of order, because ToolKindOf indexes the table by the kind's
// number.
static_assert(RowsInKindOrder());

}  // namespace

std::span<const ToolKind> ToolKinds() { return kToolKinds; }

const ToolKind* ToolKindOf(TOOL_TYPE t) {
    // A negative number, or one past the last row, gives null; for example, 5 gives null with five
    // rows.
    return t >= 0 && static_cast<std::size_t>(t) < std::size(kToolKinds) ? &kToolKinds[t] : nullptr;
}

const ToolKind* ToolKindOfCommand(const std::string& sCommand) {
    // The compare is exact and case-sensitive, and the first matching row wins.
    for (const ToolKind& kind : kToolKinds)
        if (sCommand == kind.Command) return &kind;
    return nullptr;
}

}  // namespace modTools
