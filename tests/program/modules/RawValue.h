#pragma once
// A registry value as it is stored: its type and its bytes.
#include <optional>
#include <string>
#include <vector>

#include "os/types/WinTypes.h"

namespace vantrell::test {

struct RawValue {
    win::DWORD type = 0;
    std::vector<win::BYTE> data;
    bool operator==(const RawValue&) const = default;
};

// The value of a full key path ("HKEY_CURRENT_USER\..."); nothing when the key or value is missing.
std::optional<RawValue> ReadRawValue(const std::string& keyPath, const std::string& name);

}  // namespace vantrell::test
