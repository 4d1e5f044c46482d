#pragma once
// Records of the engine's type library that carry a threat: a loaded definition in DBThreats and a
// finding in Infected use the same DB_THREAT.
#include <cstdint>
#include <string>
#include <vector>

namespace vantrell {

// One field of a definition (element 0 an empty placeholder, values from 1), or one table of the
// definition tables (element 0 the table's name), or the items found for one field of a finding.
struct SINGLE_STRUCT {
    std::vector<std::string> sValues;
};

// One location added to a finding by expanding a found folder or registry key.
struct SUB_ITEM {
    std::int16_t iType = 0;  // the FIELD_TYPE number that matched
    std::string sPath;
};

struct DB_THREAT {
    // Integer counters: a finding that would pass 32767 is an overflow the recorder reports.
    std::int16_t iInfectedLocations = 0;
    std::int16_t iNumberOfSubitems = 0;
    std::vector<SUB_ITEM> tSubItems;
    std::string Name;
    std::string type;    // first two characters: the THREAT_TYPE number
    std::string Level;   // first two characters: the THREAT_LEVEL number
    std::string Action;
    std::string Desc;
    std::vector<SINGLE_STRUCT> Fields;  // indexed by FIELD_TYPE number
};

// The definitions fields. Odd numbers among 1-10 are file names and even ones folder names;
// among 28-37 even numbers are file paths and odd ones folder paths.
enum FIELD_TYPE : int {
    FIELD_FILE_NAME_1 = 1,
    FIELD_FOLDER_NAME_1 = 2,
    FIELD_FILE_NAME_2 = 3,
    FIELD_FOLDER_NAME_2 = 4,
    FIELD_FILE_NAME_3 = 5,
    FIELD_FOLDER_NAME_3 = 6,
    FIELD_FILE_NAME_4 = 7,
    FIELD_FOLDER_NAME_4 = 8,
    FIELD_FILE_NAME_5 = 9,
    FIELD_FOLDER_NAME_5 = 10,
    FIELD_UNUSED_11 = 11,
    FIELD_REG_STRING = 12,          // a text looked for in the collected registry entries
    FIELD_REG_VALUE = 13,           // key path, code 14, value name
    FIELD_REG_KEY = 14,             // key path
    FIELD_PROCESS_NAME = 15,
    FIELD_COOKIE = 16,
    FIELD_REG_VALUE_DATA = 17,      // key path, code 14, value name, code 14, text in the data
    FIELD_BAD_HOSTS = 18,
    FIELD_PHISHING = 19,
    FIELD_ACTIVEX = 20,
    FIELD_COMPANY_NAME = 21,        // equal
    FIELD_COMPANY_NAME_PART = 22,   // contained
    FIELD_ORIGINAL_FILE_NAME = 23,
    FIELD_INTERNAL_NAME = 24,
    FIELD_PRODUCT_NAME = 25,
    FIELD_FILE_DESCRIPTION = 26,
    FIELD_FILE_CHECKSUM_SIZE = 27,  // checksum, code 14, size
    FIELD_FILE_PATH_1 = 28,
    FIELD_FOLDER_PATH_1 = 29,
    FIELD_FILE_PATH_2 = 30,
    FIELD_FOLDER_PATH_2 = 31,
    FIELD_FILE_PATH_3 = 32,
    FIELD_FOLDER_PATH_3 = 33,
    FIELD_FILE_PATH_4 = 34,
    FIELD_FOLDER_PATH_4 = 35,
    FIELD_FILE_PATH_5 = 36,
    FIELD_FOLDER_PATH_5 = 37,
    FIELD_UNUSED_38 = 38,
    FIELD_OLD_WILDCARD_PATH = 39,
    FIELD_FILE_WILDCARD = 40,
    FIELD_FOLDER_WILDCARD = 41,
    FIELD_REG_KEY_WILDCARD = 42,
    FIELD_REG_VALUE_WILDCARD = 43,  // key path with wildcards, code 14, value-name pattern
    FIELD_PROCESS_FRAGMENT = 44,    // marked with "*"
    FIELD_PROCESS_COMPANY_NAME = 45,
    FIELD_PROCESS_INTERNAL_NAME = 46,
    FIELD_PROCESS_PRODUCT_NAME = 47,
    FIELD_PROCESS_FILE_DESCRIPTION = 48,
    FIELD_PROCESS_CHECKSUM_SIZE = 49,  // checksum, code 14, size
    FIELD_FILE_PATH_SIZE_MD5 = 50,     // path|size|digest
};

constexpr int FIELD_TYPE_LAST = FIELD_FILE_PATH_SIZE_MD5;

// Separates a name from its data inside a value (key path from value name, checksum from size).
constexpr char FIELD_PART_SEPARATOR = '\x0E';

}  // namespace vantrell
