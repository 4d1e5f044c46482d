/*
 * Helpers for this folder's tests that create registry keys, write raw or text values, and report
 * whether a key or value is present. Each helper takes a full path string, which SplitRegistryPath
 * divides into a root key and a subkey. The builders use fatal gtest assertions, so a failure ends
 * the helper and marks the test failed, while the two checks return false instead of asserting.
 */
#pragma once
// Small registry fixture builders for the tests of this folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/Registry.h"

namespace vantrell::test {

inline void MakeKey(const std::string& keyPath) {
    win::HKEY root = nullptr;
    std::string subKey;
    // A path with an unrecognised root fails here, before any key is touched.
    ASSERT_TRUE(win::SplitRegistryPath(keyPath, root, subKey));
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    win::RegCloseKey(key);
}

inline void PutValue(const std::string& keyPath, const std::string& name, win::DWORD type,
                     const std::vector<win::BYTE>& data) {
    win::HKEY root = nullptr;
    std::string subKey;
    ASSERT_TRUE(win::SplitRegistryPath(keyPath, root, subKey));
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    const win::BYTE none = 0;
    // An empty vector may have no usable data pointer, so the address of a single zero byte is
    // passed with a size of zero.
    ASSERT_EQ(win::RegSetValueEx(key, name.c_str(), 0, type, data.empty() ? &none : data.data(),
                                 static_cast<win::DWORD>(data.size())),
              0);
    win::RegCloseKey(key);
}

inline void PutText(const std::string& keyPath, const std::string& name, const std::string& text) {
    std::vector<win::BYTE> data(text.begin(), text.end());
    // The stored text carries its terminating zero, so "abc" is written as four bytes.
    data.push_back(0);
    PutValue(keyPath, name, win::REG_SZ, data);
}

inline bool KeyThere(const std::string& keyPath) {
    win::HKEY root = nullptr;
    std::string subKey;
    if (!win::SplitRegistryPath(keyPath, root, subKey)) return false;
    win::HKEY key = nullptr;
    // Any failure to open the key, whatever its cause, is reported as absent.
    if (win::RegOpenKeyEx(root, subKey.c_str(), 0, win::KEY_READ, &key) != 0) return false;
    win::RegCloseKey(key);
    return true;
}

inline bool ValueThere(const std::string& keyPath, const std::string& name) {
    win::HKEY root = nullptr;
    std::string subKey;
    if (!win::SplitRegistryPath(keyPath, root, subKey)) return false;
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(root, subKey.c_str(), 0, win::KEY_READ, &key) != 0) return false;
    win::DWORD size = 0;
    // Only the size is requested, with no type or data buffer; a result of zero means the value
    // exists, whatever its type or length.
    const bool there = win::RegQueryValueEx(key, name.c_str(), nullptr, nullptr, nullptr, &size) == 0;
    win::RegCloseKey(key);
    return there;
}

}  // namespace vantrell::test
