#include "program/settings/modListDetails.h"

#include "common/ErrorTrap.h"
#include "os/files/FileSystemObject.h"
#include "os/registry/Registry.h"
#include "program/settings/SettingsTable.h"
#include "program/settings/modLists.h"
#include "program/shell/CRegister.h"
#include "program/shell/modMain.h"
#include "program/shell/modReg.h"

namespace vantrell::settings {

namespace {

void ReadClsid(const std::string& sClsid, std::string& sDescription, std::string& sPath) {
    CRegister reg;
    const std::string key = "CLSID\\" + sClsid;
    sDescription = reg.REGGetSetting(win::HKEY_CLASSES_ROOT, key, "*", "");
    sPath = reg.REGGetSetting(win::HKEY_CLASSES_ROOT, key + "\\InprocServer32", "*", "");
}

std::string ReadLspName(const std::string& sCatalogEntry) {
    std::string path = modReg::GetBinaryValueText(GetShieldPath(16) + "\\" + sCatalogEntry, "PackedCatalogItem", "");
    modMain::StripNulls(path);
    return win::FileSystemObject().GetFileName(path);
}

DetailLookups& Lookups() {
    static DetailLookups lookups{ReadClsid, ReadLspName};
    return lookups;
}

std::string L(const LangText::Text& text) { return modMain::GetLangMessage(text); }

}  // namespace

void SetDetailLookups(DetailLookups lookups) {
    Lookups() = DetailLookups{lookups.GetCLSIDlnfo ? lookups.GetCLSIDlnfo : ReadClsid,
                              lookups.GetLSPName ? lookups.GetLSPName : ReadLspName};
}

std::string GetFullItemByIndex(const std::string& sIndex, shell::LIST_TYPE iList, std::string& sQurantinePath) {
    return ErrorTrap("GetFullItemByIndex").guard(std::string(), [&]() -> std::string {
        const std::string entry = GetItemByIndex(sIndex, iList, sQurantinePath);
        if (entry.empty()) throw win::RuntimeError(9, "Vantrell", "Subscript out of range: no entry");
        const auto bar = entry.find('|');
        const auto id = ToInteger(entry.substr(0, bar));
        if (!id) throw win::RuntimeError(13, "Vantrell", "Type mismatch: the entry names no location");
        const std::string item = bar == std::string::npos ? "" : entry.substr(bar + 1);
        const std::string location = GetShieldPath(*id);
        const std::string CR = "\r";
        const auto located = [&](const LangText::Text& kind) {
            return CR + L(LangText::Type) + ":" + L(kind) + CR + L(LangText::Path) + ":" + item + CR +
                   L(LangText::Location) + ":" + location;
        };
        const auto field = [&](size_t n) -> std::string {
            size_t start = 0;
            for (size_t i = 0; i < n; ++i) {
                start = item.find('|', start);
                if (start == std::string::npos)
                    throw win::RuntimeError(9, "Vantrell", "Subscript out of range: the entry lacks a field");
                ++start;
            }
            return item.substr(start, item.find('|', start) - start);
        };
        switch (*id) {
            case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: return located(LangText::StartupProgram);
            case 8: case 9: return located(LangText::FavoritesHijack);
            case 10: return located(LangText::IEHijackEntry);
            case 11: return located(LangText::ActiveXControl);
            case 12: case 13:
                return CR + L(LangText::Type) + ":" + L(LangText::HostsFileEntry) + CR + L(LangText::Value) + ":" + item;
            case 14:
                return CR + "Type:IE Browser Helper Object." + CR + L(LangText::NameLabel) + field(0) + CR +
                       L(LangText::Location) + field(1);
            case 15: {
                std::string description, path;
                Lookups().GetCLSIDlnfo(item, description, path);
                return CR + L(LangText::Type) + ":" + L(LangText::NewToolbar) + CR + L(LangText::NameLabel) +
                       description + CR + L(LangText::Location) + ":" + path;
            }
            case 16:
                return CR + L(LangText::Type) + ":" + L(LangText::NewWinsockLsp) + CR + L(LangText::NameLabel) +
                       Lookups().GetLSPName(field(0));
            case 17:
                return CR + L(LangText::Type) + ":" + L(LangText::NewService) + CR + L(LangText::NameLabel) + item + CR +
                       L(LangText::Location) + ":" + GetShieldPath(17);
            default: return "";
        }
    });
}

}  // namespace vantrell::settings
