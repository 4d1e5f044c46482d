/*
 * Reads registry keys that are opened with KEY_READ only. ReadKey splits a full path with
 * modReg::SplitRegPath, opens it and closes it at scope exit, and ValueText turns one value into
 * text. Each public read opens its key anew and returns an empty result when the key will not
 * open.
 */
#include "program/tools/ReadOnlyRegistry.h"

#include "common/modReg.h"
#include "os/registry/Registry.h"
#include "program/modules/modReg.h"

namespace vantrell::tools {

namespace {

// Owns one opened key. A null handle means the root was unknown or the open failed.
class ReadKey {
public:
    explicit ReadKey(const std::string& sFullKey) {
        std::string path = sFullKey;
        std::string sub;
        const win::HKEY root = modReg::SplitRegPath(path, sub);
        if (root == nullptr) return;
        if (win::RegOpenKeyEx(root, sub.c_str(), 0, win::KEY_READ, &key_) != 0) key_ = nullptr;
    }
    ~ReadKey() {
        if (key_ != nullptr) win::RegCloseKey(key_);
    }
    ReadKey(const ReadKey&) = delete;
    ReadKey& operator=(const ReadKey&) = delete;
    win::HKEY get() const { return key_; }

private:
    win::HKEY key_ = nullptr;
};

std::optional<std::string> ValueText(win::HKEY key, const char* name) {
    win::DWORD type = 0;
    win::DWORD size = 0;
    // The first query asks only for the size and type. The second fills the buffer and is skipped
    // for a zero-length value.
    if (win::RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != 0) return std::nullopt;
    std::vector<win::BYTE> data(size);
    if (size > 0 && win::RegQueryValueEx(key, name, nullptr, &type, data.data(), &size) != 0) return std::nullopt;
    // The second query may report fewer bytes than the first, so the buffer is trimmed to what
    // came back.
    data.resize(size);
    if (type == win::REG_DWORD || (type == win::REG_BINARY && data.size() <= 4)) {
        unsigned long number = 0;
        // Bytes are read last to first, so they form a little-endian number. For example, the
        // bytes 0x10 0x27 give 10000, and the text "10000"; an empty binary gives "0".
        for (size_t i = data.size(); i-- > 0;) number = (number << 8) | data[i];
        return std::to_string(number);
    }
    std::string text(data.begin(), data.end());
    // Only the text before the first NUL is kept, which drops the terminator and any later strings
    // of a multi-string.
    const auto nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

}  // namespace

bool KeyExists(const std::string& sFullKey) { return ReadKey(sFullKey).get() != nullptr; }

std::optional<std::string> ReadValue(const std::string& sFullKey, const std::string& sValueName) {
    ReadKey key(sFullKey);
    if (key.get() == nullptr) return std::nullopt;
    return ValueText(key.get(), sValueName.c_str());
}

std::vector<std::string> SubKeyNames(const std::string& sFullKey) {
    std::vector<std::string> names;
    ReadKey key(sFullKey);
    if (key.get() == nullptr) return names;
    for (win::DWORD i = 0;; ++i) {
        char name[256] = {};
        win::DWORD size = sizeof name;
        // The loop ends at the first non-zero result, which includes reaching the end of the list.
        // On success, size holds the name's length without its NUL.
        if (win::RegEnumKeyEx(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
        names.emplace_back(name, size);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> KeyValues(const std::string& sFullKey) {
    std::vector<std::pair<std::string, std::string>> values;
    ReadKey key(sFullKey);
    if (key.get() == nullptr) return values;
    for (win::DWORD i = 0;; ++i) {
        // The buffer fits the longest value name the registry allows. A value whose data cannot be
        // read is listed with empty text.
        char name[16384] = {};
        win::DWORD size = sizeof name;
        if (win::RegEnumValue(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
        const std::string valueName(name, size);
        values.emplace_back(valueName, ValueText(key.get(), valueName.c_str()).value_or(""));
    }
    return values;
}

}  // namespace vantrell::tools
