#pragma once
// The long text of an allowed or blocked entry, shown in the details box when the user clicks
// its row: the kind of change, its item and its location, with the language file's labels.
#include <string>

#include "program/modules/LangMessages.h"
#include "program/shell/SettingsFront.h"

namespace vantrell::settings {

// The detail text of the entry with that row number; "" (reported under "GetFullItemByIndex")
// when there is no such entry or it is no key of a watched location.
std::string GetFullItemByIndex(const LangMessages& lang, const std::string& sIndex, shell::LIST_TYPE iList,
                               std::string& sQurantinePath);

}  // namespace vantrell::settings
