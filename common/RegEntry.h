#pragma once
// One registry item of an enumeration, and the five key lists a registry scan walks.
#include <cstdint>
#include <string>
#include <vector>

namespace vantrell {

struct REG_ENTRY {
    // 0: key path (a bare sub-key name in a bare-name listing); 1: value name; 2: data as text.
    std::string sItem[3];
    // The sItem text the registry scan searches: 0 in a key entry, 2 in a value entry.
    std::int16_t iMatchIndex = 0;
};

using REG_ENTRIES = std::vector<REG_ENTRY>;

struct REG_LOCATION_LISTS {
    std::vector<std::string> AllKeys;
    std::vector<std::string> Keys;
    std::vector<std::string> KeysValues;
    std::vector<std::string> AllValues;
    std::vector<std::string> Values;
};

}  // namespace vantrell
