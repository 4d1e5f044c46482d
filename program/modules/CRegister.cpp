/*
 * Maps a root, a key path and a value name onto the registry API, opening one key per call and
 * handing its handle to OpenedKey. Reads turn the stored bytes into text: a four-byte REG_DWORD
 * becomes decimal text, and any other data goes through StripNulls. Writes always store REG_SZ
 * with its terminator, and they skip the write when the key already existed and holds the same
 * bytes. Key paths lose one leading and one trailing backslash first, except the key name handed
 * to RegDeleteKey, which is used as given.
 */
#include "program/modules/CRegister.h"

#include <cstdint>
#include <vector>

#include "common/modMain.h"
#include "os/registry/Registry.h"
#include "os/types/WinError.h"
#include "program/modules/OpenedKey.h"

namespace vantrell {

namespace {

// Both "*" and "" reach the API as the empty name, which the registry takes as the key's default
// value.
std::string ValueName(const std::string& sKey) { return sKey == "*" ? std::string() : sKey; }

std::string ValueText(win::DWORD type, const std::vector<win::BYTE>& data) {
    if (type == win::REG_DWORD && data.size() == 4) {
        // The bytes are little-endian: 2A 00 00 00 gives "42". The top byte is widened before its
        // shift so that the shift is done on an unsigned 32-bit value.
        const std::uint32_t number = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
        return std::to_string(number);
    }
    // Any other type, and a REG_DWORD whose length is not four, goes through as raw bytes handed
    // to StripNulls.
    std::string text(data.begin(), data.end());
    return modMain::StripNulls(text);
}

}  // namespace

std::string CRegister::TrimKeySlashes(const std::string& sKey) {
    std::string key = sKey;
    // Only one slash comes off each side: "\Software\X\" becomes "Software\X", and "\\A" keeps one
    // leading slash.
    if (!key.empty() && key.front() == '\\') key.erase(0, 1);
    if (!key.empty() && key.back() == '\\') key.pop_back();
    return key;
}

bool CRegister::REGDeleteSetting(win::HKEY regHKEY, const std::string& sSection, const std::string& sKey) {
    if (sKey.empty()) {
        // A section that is empty or holds only backslashes is refused before anything is opened,
        // so the root itself is never the target.
        if (sSection.find_first_not_of('\\') == std::string::npos) return false;
        win::HKEY root = nullptr;
        if (win::RegOpenKeyEx(regHKEY, "", 0, win::KEY_ALL_ACCESS, &root) != 0) return false;
        OpenedKey key(root);
        return win::RegDeleteKey(root, sSection.c_str()) == 0;
    }
    win::HKEY handle = nullptr;
    if (win::RegOpenKeyEx(regHKEY, TrimKeySlashes(sSection).c_str(), 0, win::KEY_ALL_ACCESS, &handle) != 0) return false;
    OpenedKey key(handle);
    return win::RegDeleteValue(handle, ValueName(sKey).c_str()) == 0;
}

std::string CRegister::REGGetSetting(win::HKEY regHKEY, const std::string& sSection, const std::string& sKey,
                                     const std::string& sDefault) {
    const std::string section = TrimKeySlashes(sSection);
    win::HKEY handle = nullptr;
    win::LONG opened = win::RegOpenKeyEx(regHKEY, section.c_str(), 0, win::KEY_ALL_ACCESS, &handle);
    // Only an access-denied result is retried for reading; any other failure returns the default.
    if (opened == static_cast<win::LONG>(win::ERROR_ACCESS_DENIED)) {
        opened = win::RegOpenKeyEx(regHKEY, section.c_str(), 0, win::KEY_READ, &handle);
    }
    if (opened != 0) return sDefault;
    OpenedKey key(handle);
    const std::string name = ValueName(sKey);
    win::DWORD type = 0;
    win::DWORD size = 0;
    // The first query asks only for the type and size. A value of zero bytes counts as missing.
    if (win::RegQueryValueEx(handle, name.c_str(), nullptr, &type, nullptr, &size) != 0 || size == 0) return sDefault;
    std::vector<win::BYTE> data(size);
    if (win::RegQueryValueEx(handle, name.c_str(), nullptr, &type, data.data(), &size) != 0) return sDefault;
    // The second query may report fewer bytes than the first, and the buffer then shrinks to the
    // smaller count.
    data.resize(size < data.size() ? size : data.size());
    return ValueText(type, data);
}

bool CRegister::REGSaveSetting(win::HKEY regHKEY, const std::string& sSection, const std::string& sKey,
                               const std::string& sValue) {
    win::HKEY handle = nullptr;
    win::DWORD disposition = 0;
    if (win::RegCreateKeyEx(regHKEY, TrimKeySlashes(sSection).c_str(), 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                            win::KEY_ALL_ACCESS, nullptr, &handle, &disposition) != 0) {
        return false;
    }
    OpenedKey key(handle);
    std::vector<win::BYTE> data(sValue.begin(), sValue.end());
    // The NUL is stored and counted, so an empty text is one zero byte rather than no data, which
    // REGGetSetting would read as missing.
    data.push_back(0);
    // Settings are saved whole and most are unchanged: a value that already holds this text is
    // left as it is, which spares the registry a write.
    const std::string name = ValueName(sKey);
    // A key that was just created has no values, so the comparison is skipped.
    if (disposition == win::REG_OPENED_EXISTING_KEY) {
        // A longer stored value does not fit and fails the read.
        std::vector<win::BYTE> stored(data.size());
        win::DWORD type = 0;
        auto size = static_cast<win::DWORD>(stored.size());
        // For example, saving "ab" compares three bytes: a stored REG_SZ "ab" with its NUL, size
        // 3, returns true without a write.
        if (win::RegQueryValueEx(handle, name.c_str(), nullptr, &type, stored.data(), &size) == 0 &&
            type == win::REG_SZ && size == data.size() && stored == data)
            return true;
    }
    return win::RegSetValueEx(handle, name.c_str(), 0, win::REG_SZ, data.data(),
                              static_cast<win::DWORD>(data.size())) == 0;
}

}  // namespace vantrell
