/*
 * Supplies the program's one ActiveXSource, which forwards both reads unchanged to the modTools
 * registry functions.
 */
#include "program/tools/ActiveXSource.h"

#include "program/tools/modToolsActiveX.h"

namespace vantrell::tools {

namespace {

// The class-registration reader of the tools and the shields.
class RegistryActiveXSource final : public ActiveXSource {
public:
    std::vector<ACTIVEX_INFO> LoadRegActiveX(const std::string& sListKey, int iListMode) override {
        return modTools::LoadRegActiveX(sListKey, iListMode);
    }
    ACTIVEX_INFO GetCLSIDlnfo(const std::string& sClassId) override { return modTools::GetCLSIDlnfo(sClassId); }
};

}  // namespace

ActiveXSource& ActiveXReader() {
    // This function-local static is made on the first call and returned on every later call, and
    // it is initialized only once, even across threads.
    static RegistryActiveXSource registry;
    return registry;
}

}  // namespace vantrell::tools
