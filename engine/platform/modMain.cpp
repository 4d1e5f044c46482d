#include "engine/platform/modMain.h"

#include "common/modMain.h"
#include "engine/platform/EngineFolder.h"

namespace modMain {

std::string GetLangMessage(const std::string& sKey, const std::string& sDefault) {
    const std::string sLanguage = "English";
    return ReadLangMessage(EngineFolder() + "\\" + sLanguage + ".inf", sKey, sDefault);
}

}  // namespace modMain
