#pragma once
// FILE_VERSION_INFO, a record of the engine's type library: the version texts of one file.
#include <string>

namespace vantrell {

struct FILE_VERSION_INFO {
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;
    std::string InternalName;
    std::string LegalCopyright;
    std::string OriginalFileName;
    std::string ProductName;
    std::string ProductVersion;
};

}  // namespace vantrell
