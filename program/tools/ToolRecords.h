#pragma once
// The tools page's records: the kinds of entries it lists, one entry as the page shows and removes
// it, the list of one kind, and the start-up and hosts entries the lists are read from.
#include <cstdint>
#include <string>
#include <vector>

#include "common/ShieldLocationTable.h"

namespace modTools {

enum TOOL_TYPE : std::int32_t {
    TOOL_BHO = 0,
    TOOL_STARTUP = 1,
    TOOL_IE_TOOLBAR = 2,
    TOOL_LSP = 3,
    TOOL_HOSTS = 4,
};

struct TOOL_ITEM {
    std::string Name;
    std::string Details;
    std::string Path;
    std::string RegKey;
    std::string Id;
    bool operator==(const TOOL_ITEM&) const = default;
};

struct TOOL_LIST {
    std::vector<TOOL_ITEM> Items;
    std::int16_t Count = 0;
    TOOL_TYPE ToolType = TOOL_BHO;
};

struct STARTUP_ITEM {
    std::string Name;
    std::string Location;
    std::string RegKey;
    std::string Path;
    // The command line of a registry entry, shown in its details.
    std::string Command;
};

struct HOSTS_ENTRY {
    std::string IP;
    std::string Hosts;
    bool operator==(const HOSTS_ENTRY&) const = default;
};

// The keys the lists, the removal and the backups share; the shields watch the same.
using vantrell::kBhoKey;
using vantrell::kBhoSubKey;
using vantrell::kCatalogEntriesKey;
using vantrell::kToolbarKey;
inline constexpr char kCatalogKey[] =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9";

}  // namespace modTools
