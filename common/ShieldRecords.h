#pragma once
// The shield records both deliverables read: the shield kinds, and one detected change with the
// registry entry it names.
#include <cstdint>
#include <string>

namespace vantrell {

enum SHEILD_TYPE : std::int32_t {
    STARTUP_MONITOR = 0,
    FAVORITES_MONITOR = 1,
    IEHIJACK = 2,
    ACTIVEX = 3,
    ALL_MONITOR = 4,
    Hosts = 5,
    BHO = 6,
    IE_TOOLBAR = 7,
    LSP = 8,
    SERVICES = 9,
};

struct REG_ITEM {
    std::string RegPath;
    std::string RegKeyName;
    std::string RegValueName;
    std::string RegValueValue;

    friend bool operator==(const REG_ITEM&, const REG_ITEM&) = default;
};

struct ALERT_INFO {
    SHEILD_TYPE Shield_type = STARTUP_MONITOR;
    std::string Shield_Path;
    std::int16_t Path_ID = 0;
    std::string sAlertItem;       // the new path or hosts line
    REG_ITEM sAlertItemReg;       // the new registry entry
    std::string sOriginalItem;    // the previous data of a changed browser page value
    std::string SAlertItemType;   // "REG", "FOLDER" or "HOST"

    friend bool operator==(const ALERT_INFO&, const ALERT_INFO&) = default;
};

}  // namespace vantrell
