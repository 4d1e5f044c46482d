#pragma once
// What the tool lists and the module removal need of the class-registration reader: the classes
// named under a list key, and the registration of one class identifier.
#include <string>
#include <vector>

namespace modTools {

// One registered class: display name, "Enabled" or "ERROR", description, version, module path as
// stored, class identifier.
struct ACTIVEX_INFO {
    std::string Name;
    std::string Status;
    std::string Description;
    std::string Version;
    std::string Path;
    std::string CLSID;
};

}  // namespace modTools

namespace vantrell::tools {

using modTools::ACTIVEX_INFO;

class ActiveXSource {
public:
    virtual ~ActiveXSource() = default;
    // Mode 0: the list key's direct sub-keys name the classes; 1: its values do.
    virtual std::vector<ACTIVEX_INFO> LoadRegActiveX(const std::string& sListKey, int iListMode) = 0;
    virtual ACTIVEX_INFO GetCLSIDlnfo(const std::string& sClassId) = 0;
};

// The reader the program uses.
ActiveXSource& ActiveXReader();

}  // namespace vantrell::tools
