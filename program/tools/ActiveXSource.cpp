#include "program/tools/ActiveXSource.h"

#include "program/tools/modToolsActiveX.h"

namespace modTools {

namespace {

// The class-registration reader of the tools and the shields.
class RegistryActiveXSource final : public ActiveXSource {
public:
    std::vector<ACTIVEX_INFO> LoadRegActiveX(const std::string& sListKey, int iListMode) override {
        return modTools::LoadRegActiveX(sListKey, iListMode);
    }
    ACTIVEX_INFO GetCLSIDlnfo(const std::string& sClassId) override { return modTools::GetCLSIDlnfo(sClassId); }
};

ActiveXSource* g_reader = nullptr;

}  // namespace

ActiveXSource& ActiveXReader() {
    static RegistryActiveXSource registry;
    return g_reader != nullptr ? *g_reader : registry;
}

void SetActiveXReader(ActiveXSource* reader) { g_reader = reader; }

}  // namespace modTools
