#pragma once
// The readable source of the definitions (see resources/definitions/README).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/DefinitionsText.h"

namespace vantrell::vdc {

struct DefinitionsSource {
    char FieldSeparator = '\x1F';
    std::string HeaderBlock1;
    bool ForceSecondFile = false;  // write Def2.vd1 even when no threat goes there
    std::vector<SINGLE_STRUCT> DefinitionTables;
    std::vector<DB_THREAT> FirstFileRecords;
    std::vector<DB_THREAT> SecondFileRecords;
};

// Adds the content of one source text to `source`; false with "name:line: reason" on the first
// fault.
bool ReadDefinitionsSource(std::string_view text, const std::string& name, DefinitionsSource& source,
                           std::string& error);

// "<N>" (decimal 0-255) in a source value stands for the character of that code.
std::string UnescapeSourceText(std::string_view text);
// Control characters, and "<" where it would read as an escape, written as "<N>".
std::string EscapeSourceText(std::string_view text);

// The source form of a definitions file's tables and records, as `vdc dump` prints it.
std::string FormatDefinitionsSource(const DefinitionsHeader* header, const std::vector<DB_THREAT>& records,
                                    int fileNumber);

}  // namespace vantrell::vdc
