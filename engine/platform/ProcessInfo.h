#pragma once
// PROCESS_INFO and MODULE_INFO: one running process and one of its modules, as the process
// snapshot leaves them for the memory scan and the removal.
#include <string>
#include <vector>

#include "common/FileVersionInfo.h"
#include "os/types/WinTypes.h"

namespace vantrell {

struct MODULE_INFO {
    std::string sName;
    std::string sPath;
    win::LONG lProcessID = 0;  // -1 in the placeholder of an unreadable module list
};

struct PROCESS_INFO {
    std::string sName;
    std::string sPath;  // "SYSTEM" when the path cannot be read
    win::LONG lProcessID = 0;
    std::vector<MODULE_INFO> Modules;  // empty: unallocated
    std::vector<win::LONG> ThreadIDs;  // empty: unallocated
    FILE_VERSION_INFO FileInfo;
};

}  // namespace vantrell
