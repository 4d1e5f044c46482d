/*
 * Reads a registry value exactly as stored, its type and bytes, so tests can compare it byte for
 * byte; a path that does not split or a key that does not open gives nothing.
 */
#include "tests/program/modules/RawValue.h"

#include "os/registry/Registry.h"

namespace vantrell::test {

std::optional<RawValue> ReadRawValue(const std::string& keyPath, const std::string& name) {
    win::HKEY root = nullptr;
    std::string subKey;
    win::HKEY key = nullptr;
    if (!win::SplitRegistryPath(keyPath, root, subKey) ||
        win::RegOpenKeyEx(root, subKey.c_str(), 0, win::KEY_READ, &key) != 0) {
        return std::nullopt;
    }
    RawValue value;
    win::DWORD size = 0;
    // The first query passes no buffer and learns only the size; the second fills that many bytes,
    // and the size it reports trims the data.
    win::LONG rc = win::RegQueryValueEx(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (rc == 0) {
        value.data.resize(size);
        rc = win::RegQueryValueEx(key, name.c_str(), nullptr, &value.type, value.data.data(), &size);
        value.data.resize(size);
    }
    win::RegCloseKey(key);
    if (rc != 0) return std::nullopt;
    return value;
}

}  // namespace vantrell::test
