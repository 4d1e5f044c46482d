#pragma once
// The long text of an allowed or blocked entry, shown in the details box when the user clicks
// its row: the kind of change, its item and its location, with the language file's labels.
#include <functional>
#include <string>

#include "program/shell/SettingsFront.h"

namespace vantrell::settings {

// The detail text of the entry with that row number; "" (reported under "GetFullItemByIndex")
// when there is no such entry or it is no key of a watched location.
std::string GetFullItemByIndex(const std::string& sIndex, shell::LIST_TYPE iList, std::string& sQurantinePath);

// What the details need of the shields' registration readers: a toolbar's description and
// module path by its class identifier, and a Winsock catalog entry's provider file name. The
// defaults read the registry; the alert pipeline may put in its own.
struct DetailLookups {
    std::function<void(const std::string& sClsid, std::string& sDescription, std::string& sPath)> GetCLSIDlnfo;
    std::function<std::string(const std::string& sCatalogEntry)> GetLSPName;
};
void SetDetailLookups(DetailLookups lookups);

}  // namespace vantrell::settings
