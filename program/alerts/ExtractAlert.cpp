/*
 * Builds the text a shield alert shows and the keys its decision is kept under. FormatAlertItem
 * picks a line builder by the record's location; every line it builds starts with CR, and data
 * taken from the record has its control characters escaped. ExtractAlert walks a batch, picks for
 * each registry record which field is the item, and appends at most one note at the end. AlertKey
 * and ShownAlertText each turn a record into one line, and GetLSPName turns a Winsock catalog
 * entry into its provider DLL's name for both the text and the key.
 */
#include "program/alerts/ExtractAlert.h"

#include <cstdio>

#include "common/ErrorTrap.h"
#include "common/LogText.h"
#include "common/ShieldLocationTable.h"
#include "os/types/Text.h"
#include "program/modules/LanguageTexts.h"
#include "program/modules/modReg.h"
#include "program/tools/modToolsActiveX.h"
#include "program/tools/modToolsLists.h"

namespace modSheilds {

using vantrell::EscapeControlCharacters;
namespace ShieldPath = vantrell::ShieldPath;

namespace {

// Every line built here starts with CR; ExtractAlert closes a registry or folder item's block as a
// whole with CRLF.
constexpr char CR[] = "\r";
constexpr char CRLF[] = "\r\n";

// CR, "<kind text>:<label text>"-style line with the label, ":" and the escaped data.
std::string Line(const vantrell::LangMessages& lang, const LangText::Text& label, const std::string& sData) {
    // Example: label text "Path" and data holding a line break give CR, "Path:" and the data with
    // the break escaped, so data from the machine cannot start a line of its own.
    return CR + lang.GetLangMessage(label) + ":" + EscapeControlCharacters(sData);
}

std::string ClassLines(const vantrell::LangMessages& lang, const LangText::Text& kind, const std::string& sClassId) {
    const auto Lang = [&lang](const LangText::Text& text) { return lang.GetLangMessage(text); };
    // The class id is looked up for its description and module path; the NameLabel text is joined
    // with no ":" of its own, unlike Type.
    const modTools::ACTIVEX_INFO info = modTools::GetCLSIDlnfo(sClassId);
    return CR + Lang(LangText::Type) + ":" + Lang(kind) + CR + Lang(LangText::NameLabel) +
           EscapeControlCharacters(info.Description) + Line(lang, LangText::Location, info.Path);
}

std::string ValueLines(const vantrell::LangMessages& lang, const ALERT_INFO& alert, const LangText::Text& kind,
                       const std::string& sItemText) {
    const auto Lang = [&lang](const LangText::Text& text) { return lang.GetLangMessage(text); };
    return CR + Lang(LangText::Type) + ":" + Lang(kind) + Line(lang, LangText::Path, sItemText) +
           Line(lang, LangText::Location, alert.Shield_Path);
}

}  // namespace

std::string FormatAlertItem(const vantrell::LangMessages& lang, const ALERT_INFO& alert, const std::string& sItemText) {
    const auto Lang = [&lang](const LangText::Text& text) { return lang.GetLangMessage(text); };
    // Locations not listed here give ""; ExtractAlert builds the hosts line itself.
    switch (alert.Path_ID) {
        case ShieldPath::UserRun: case ShieldPath::UserRunOnce: case ShieldPath::MachineRun:
        case ShieldPath::MachineRunOnce: case ShieldPath::MachineRunOnceEx: case ShieldPath::MachineRunServices:
            return ValueLines(lang, alert, LangText::StartupProgram, sItemText);
        case ShieldPath::UserStartupFolder: case ShieldPath::CommonStartupFolder:
            // The start-up folders use the PathLabel and LocationLabel texts, which are joined
            // with no ":" added here.
            return CR + Lang(LangText::TypeStartupProgram) + CR + Lang(LangText::PathLabel) +
                   EscapeControlCharacters(sItemText) + CR + Lang(LangText::LocationLabel) +
                   EscapeControlCharacters(alert.Shield_Path);
        case ShieldPath::CommonFavorites: case ShieldPath::UserFavorites:
            return ValueLines(lang, alert, LangText::FavoritesHijack, sItemText);
        case ShieldPath::BrowserMain:
            return ValueLines(lang, alert, LangText::IEHijackEntry, sItemText);
        case ShieldPath::DownloadedProgramFiles:
            return ValueLines(lang, alert, LangText::ActiveXInstalling, sItemText);
        case ShieldPath::BrowserHelperObjects:
            return ClassLines(lang, LangText::BrowserHelperObject, alert.sAlertItemReg.RegKeyName);
        case ShieldPath::BrowserToolbars:
            return ClassLines(lang, LangText::NewToolbar, alert.sAlertItemReg.RegValueName);
        case ShieldPath::WinsockProviders:
            // The empty entry makes GetLSPName read the alert's own catalog key.
            return CR + Lang(LangText::Type) + ":" + Lang(LangText::NewWinsockLsp) + CR + Lang(LangText::NameLabel) +
                   EscapeControlCharacters(GetLSPName(alert, ""));
        case ShieldPath::Services:
            return CR + Lang(LangText::Type) + ":" + Lang(LangText::NewService) + CR + Lang(LangText::NameLabel) +
                   EscapeControlCharacters(alert.sAlertItemReg.RegKeyName) +
                   Line(lang, LangText::Location, alert.Shield_Path);
        default:
            return "";
    }
}

std::string ExtractAlert(const vantrell::LangMessages& lang, const std::vector<ALERT_INFO>& alerts) {
    const auto Lang = [&lang](const LangText::Text& text) { return lang.GetLangMessage(text); };
    vantrell::ErrorTrap trap("ExtractAlert");
    // If building fails, the guard gives back the empty string passed here instead of a partial
    // text.
    return trap.guard(std::string(), [&] {
        std::string text, note;
        for (const ALERT_INFO& alert : alerts) {
            if (alert.SAlertItemType == "REG") {
                // The item depends on the location: the value's data by default, the key name for
                // helper objects, providers and services, and the value name for toolbars.
                std::string item = alert.sAlertItemReg.RegValueValue;
                const std::int16_t id = alert.Path_ID;
                if (id == ShieldPath::BrowserHelperObjects || id == ShieldPath::WinsockProviders ||
                    id == ShieldPath::Services) {
                    item = alert.sAlertItemReg.RegKeyName;
                } else if (id == ShieldPath::BrowserToolbars) {
                    item = alert.sAlertItemReg.RegValueName;
                }
                text += FormatAlertItem(lang, alert, item) + CRLF;
                // Only one note is kept: a later record that brings a note replaces an earlier
                // one, so a helper object followed by a hosts entry leaves only the hosts note.
                if (id == ShieldPath::BrowserHelperObjects) note = Lang(LangText::Note) + ":" + Lang(LangText::BhoNote);
                if (id == ShieldPath::WinsockProviders) note = Lang(LangText::Note) + ":" + Lang(LangText::LspNote);
            } else if (alert.SAlertItemType == "FOLDER") {
                text += FormatAlertItem(lang, alert, alert.sAlertItem) + CRLF;
            } else if (alert.SAlertItemType == "HOST") {
                note = Lang(LangText::Note) + ":" + Lang(LangText::HostsNote);
                // A hosts line gets no closing CRLF, unlike the registry and folder blocks.
                text += CR + Lang(LangText::Type) + ":" + Lang(LangText::HostsFileEntry) +
                        Line(lang, LangText::Value, alert.sAlertItem);
            }
        }
        // The note goes once, after all items, on a line of its own.
        if (!note.empty()) text += CR + note;
        return text;
    });
}

ALERT_INFO GetLastAlert(const std::vector<ALERT_INFO>& alerts) {
    // Walks from the end, so among several typed records the latest one is returned; records with
    // an empty type are skipped.
    for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
        if (!it->SAlertItemType.empty()) return *it;
    }
    return ALERT_INFO{};
}

SHEILD_TYPE ShieldTypeOfPath(int iPathID) { return vantrell::ShieldOfPath(iPathID); }

std::string GetLSPName(const ALERT_INFO& alert, const std::string& sCatalogEntry) {
    // Example: with entry "X" the key read is the catalog key, "\" and "X"; with "" it is the
    // alert's RegPath, "\" and RegKeyName.
    return modTools::CatalogProviderName(sCatalogEntry.empty()
                                             ? alert.sAlertItemReg.RegPath + "\\" + alert.sAlertItemReg.RegKeyName
                                             : std::string(modTools::kCatalogEntriesKey) + "\\" + sCatalogEntry);
}

std::string ShownAlertText(const ALERT_INFO& alert, const std::string& sAlertText) {
    // Empty texts and changes that are not registry changes keep their text as it is.
    if (sAlertText.empty() || alert.SAlertItemType != "REG") return sAlertText;
    // The unit separator never shows in an alert text: control characters there are escaped.
    const vantrell::REG_ITEM& reg = alert.sAlertItemReg;
    // Example: text "T", key "K" and value "V" give "T", 0x1F, "K", 0x1F, "V".
    return sAlertText + "\x1F" + EscapeControlCharacters(reg.RegKeyName) + "\x1F" +
           EscapeControlCharacters(reg.RegValueName);
}

std::string AlertKey(const ALERT_INFO& alert) {
    const vantrell::REG_ITEM& reg = alert.sAlertItemReg;
    std::string item;
    // The first matching branch fixes the item, so a set sAlertItem wins over any shield type.
    if (!alert.sAlertItem.empty()) {
        item = alert.sAlertItem;
    } else if (alert.Shield_type == vantrell::BHO) {
        // A helper object is keyed by its module's name and path, not by its class id.
        const modTools::ACTIVEX_INFO info = modTools::GetDllnfo(alert.Shield_Path, reg.RegKeyName);
        item = info.Name + "|" + info.Path;
    } else if (alert.Shield_type == vantrell::IE_TOOLBAR) {
        item = reg.RegValueName;
    } else if (alert.Shield_type == vantrell::LSP) {
        item = reg.RegKeyName + "|" + GetLSPName(alert, "");
    } else if (alert.Shield_type == vantrell::SERVICES) {
        item = reg.RegKeyName;
    } else {
        item = reg.RegValueValue;
    }
    // Example: location 3 and data "a.exe" give "3|a.exe"; only the item is escaped, the location
    // number is written as it is.
    return std::to_string(alert.Path_ID) + "|" + EscapeControlCharacters(item);
}

}  // namespace modSheilds
