/*
 * Builds the details text of one quarantine or ignore entry. The entry is found by its index and
 * has the form "location id|item". The location's id picks which labelled lines, each begun with a
 * carriage return, describe the item. The whole build runs through ErrorTrap's guard, given an
 * empty string.
 */
#include "program/settings/modListDetails.h"

#include "common/ErrorTrap.h"
#include "common/ShieldLocationTable.h"
#include "program/settings/SettingsTable.h"
#include "program/settings/modLists.h"
#include "program/modules/modMain.h"
#include "program/tools/modToolsActiveX.h"
#include "program/tools/modToolsLists.h"

namespace vantrell::settings {

std::string GetFullItemByIndex(const LangMessages& lang, const std::string& sIndex, shell::LIST_TYPE iList,
                               std::string& sQurantinePath) {
    const auto L = [&lang](const LangText::Text& text) { return lang.GetLangMessage(text); };
    return ErrorTrap("GetFullItemByIndex").guard(std::string(), [&]() -> std::string {
        const std::string entry = GetItemByIndex(sIndex, iList, sQurantinePath);
        // An empty entry is raised as an error here rather than passed on as an empty text.
        if (entry.empty()) throw win::RuntimeError(win::vbErrSubscriptOutOfRange, "Vantrell", "Subscript out of range: no entry");
        const auto bar = entry.find('|');
        // The text before the first bar must read as a number that fits 16 bits, and a fraction is
        // rounded. With no bar the whole entry is the id and the item is empty, so "12" gives id
        // 12 and item "".
        const auto id = ToInteger(entry.substr(0, bar));
        if (!id) throw win::RuntimeError(win::vbErrTypeMismatch, "Vantrell", "Type mismatch: the entry names no location");
        const std::string item = bar == std::string::npos ? "" : entry.substr(bar + 1);
        const std::string location = GetShieldPath(*id);
        const std::string CR = "\r";
        const auto located = [&](const LangText::Text& kind) {
            return CR + L(LangText::Type) + ":" + L(kind) + CR + L(LangText::Path) + ":" + item + CR +
                   L(LangText::Location) + ":" + location;
        };
        // Returns the item's n-th bar-separated part, counting from 0: for "a|b|c", field(1) skips
        // one bar and gives "b". For the last part, find gives npos and substr takes the rest. A
        // missing bar throws subscript out of range.
        const auto field = [&](size_t n) -> std::string {
            size_t start = 0;
            for (size_t i = 0; i < n; ++i) {
                start = item.find('|', start);
                if (start == std::string::npos)
                    throw win::RuntimeError(win::vbErrSubscriptOutOfRange, "Vantrell", "Subscript out of range: the entry lacks a field");
                ++start;
            }
            return item.substr(start, item.find('|', start) - start);
        };
        // Startup, favorites, browser-page and downloaded-control locations share the
        // Type/Path/Location layout built by located; the other kinds lay out their own lines.
        switch (*id) {
            case ShieldPath::UserRun: case ShieldPath::UserRunOnce: case ShieldPath::MachineRun:
            case ShieldPath::MachineRunOnce: case ShieldPath::MachineRunOnceEx: case ShieldPath::MachineRunServices:
            case ShieldPath::UserStartupFolder: case ShieldPath::CommonStartupFolder:
                return located(LangText::StartupProgram);
            case ShieldPath::CommonFavorites: case ShieldPath::UserFavorites: return located(LangText::FavoritesHijack);
            case ShieldPath::BrowserMain: return located(LangText::IEHijackEntry);
            case ShieldPath::DownloadedProgramFiles: return located(LangText::ActiveXControl);
            case ShieldPath::HostsWindows9x: case ShieldPath::HostsFolder:
                return CR + L(LangText::Type) + ":" + L(LangText::HostsFileEntry) + CR + L(LangText::Value) + ":" + item;
            case ShieldPath::BrowserHelperObjects:
                // The name is the item's first field and the location its second.
                return CR + "Type:IE Browser Helper Object." + CR + L(LangText::NameLabel) + field(0) + CR +
                       L(LangText::Location) + field(1);
            case ShieldPath::BrowserToolbars: {
                // The module's description, as the alert showed it.
                const modTools::ACTIVEX_INFO info = modTools::GetCLSIDlnfo(item);
                return CR + L(LangText::Type) + ":" + L(LangText::NewToolbar) + CR + L(LangText::NameLabel) +
                       info.Description + CR + L(LangText::Location) + ":" + info.Path;
            }
            case ShieldPath::WinsockProviders:
                // The provider's name is looked up under the catalog entries key joined with the
                // item's first field.
                return CR + L(LangText::Type) + ":" + L(LangText::NewWinsockLsp) + CR + L(LangText::NameLabel) +
                       modTools::CatalogProviderName(std::string(modTools::kCatalogEntriesKey) + "\\" + field(0));
            case ShieldPath::Services:
                return CR + L(LangText::Type) + ":" + L(LangText::NewService) + CR + L(LangText::NameLabel) + item + CR +
                       L(LangText::Location) + ":" + GetShieldPath(ShieldPath::Services);
            // An id outside these cases gives an empty text without raising an error.
            default: return "";
        }
    });
}

}  // namespace vantrell::settings
