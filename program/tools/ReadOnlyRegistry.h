#pragma once
// Reads the tools and the privacy page make without asking for the right to change anything: a key
// that the user may only read is still read.
#include <optional>
#include <string>
#include <vector>

#include "os/types/WinTypes.h"

namespace vantrell::tools {

// Whether the key (root name in full or short, "\", path) opens for reading.
bool KeyExists(const std::string& sFullKey);
// The value's data as text the way the program's registry routines give it: a string type up to
// its first NUL, a number type (a DWORD, or a binary of at most four bytes, little-endian) as
// decimal text. Nothing when the key or the value is missing or cannot be read.
std::optional<std::string> ReadValue(const std::string& sFullKey, const std::string& sValueName);
// The bare names of the key's direct sub-keys, in the registry's order.
std::vector<std::string> SubKeyNames(const std::string& sFullKey);
// Each value of the key: name and data as ReadValue gives it, in the registry's order.
std::vector<std::pair<std::string, std::string>> KeyValues(const std::string& sFullKey);

}  // namespace vantrell::tools
