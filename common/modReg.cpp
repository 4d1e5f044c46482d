#include "common/modReg.h"

#include <cstdint>
#include <cstring>

#include "common/ErrorTrap.h"
#include "common/modMain.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace modReg {

namespace {

// The roots that are ever opened.
bool IsOpenableRoot(win::HKEY root) {
    return root == win::HKEY_CURRENT_USER || root == win::HKEY_CLASSES_ROOT || root == win::HKEY_LOCAL_MACHINE ||
           root == win::HKEY_USERS;
}

// Closes a key opened here on every way out.
class KeyCloser {
public:
    explicit KeyCloser(win::HKEY key) : key_(key) {}
    ~KeyCloser() {
        if (key_ != nullptr) win::RegCloseKey(key_);
    }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    win::HKEY key_;
};

std::string IntegerText(const std::vector<win::BYTE>& data) {
    std::uint32_t bits = 0;
    for (size_t i = 0; i < data.size() && i < 4; ++i) bits |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    return std::to_string(static_cast<std::int32_t>(bits));
}

}  // namespace

win::HKEY OpenableRoot(std::string& sKeyPath, std::string& subKey) {
    const size_t slash = sKeyPath.find('\\');
    std::string_view first = std::string_view(sKeyPath).substr(0, slash);
    // The root named last, as written, and whether it was written out in full: a pass reads tens
    // of thousands of paths under one or two roots (and empty placeholders, which name none), and
    // matching a name against every root's forms cost more than the rest of a probe.
    struct LastRoot {
        std::string name;
        bool known = false;
        win::HKEY root = nullptr;
        bool inFull = true;
    };
    thread_local LastRoot last;
    win::HKEY root = nullptr;
    bool inFull = true;
    if (!first.empty()) {
        if (!last.known || first != last.name) {
            last.root = win::RootKeyFromName(first, true, true);
            last.inFull = last.root == nullptr || win::EqualsNoCase(first, win::RootKeyName(last.root, true));
            last.name.assign(first);
            last.known = true;
        }
        root = last.root;
        inFull = last.inFull;
    }
    // A short form is written out in the caller's path, which callers keep, even for a root that
    // cannot be opened.
    if (!inFull) {
        const std::string rest = slash == std::string::npos ? std::string() : sKeyPath.substr(slash);
        first = win::RootKeyName(root, true);
        sKeyPath.assign(first).append(rest);
    }
    if (!IsOpenableRoot(root)) return nullptr;
    // Into the caller's room: a pass opens thousands of keys.
    if (slash == std::string::npos) subKey.clear();
    else subKey.assign(sKeyPath, first.size() + 1);
    return root;
}

win::LONG RegGetKeyHandle(std::string& sKeyPath, win::LONG OpenMode, win::HKEY& hRetKey) {
    vantrell::ErrorTrap trap("RegGetKeyHandle");
    trap.SetExtra("Unable to open a registry key");
    return trap.guard(REG_TRAPPED_ERROR, [&]() -> win::LONG {
        std::string subKey;
        const win::HKEY root = OpenableRoot(sKeyPath, subKey);
        if (root == nullptr) return static_cast<win::LONG>(win::ERROR_INVALID_HANDLE);
        win::HKEY key = nullptr;
        const win::LONG rc =
            win::RegOpenKeyEx(root, subKey.c_str(), 0, static_cast<win::REGSAM>(OpenMode), &key);
        if (rc == 0) hRetKey = key;
        return rc;
    });
}

std::string GetRegValue(std::string& sKeyPath, const std::string& sValueName, win::LONG& lType) {
    vantrell::ErrorTrap trap("GetRegValue");
    trap.SetExtra("Unable to get a key value");
    return trap.guard(std::string(), [&]() -> std::string {
        win::HKEY key = nullptr;
        if (RegGetKeyHandle(sKeyPath, KEY_MASK_VALUES, key) != 0) {
            lType = 0;
            return "";
        }
        KeyCloser closer(key);
        win::DWORD type = 0;
        win::DWORD size = 0;
        if (win::RegQueryValueEx(key, sValueName.c_str(), nullptr, &type, nullptr, &size) != 0) {
            lType = 0;
            return "";
        }
        std::string text;
        if (type == win::REG_SZ || type == win::REG_EXPAND_SZ || type == win::REG_MULTI_SZ) {
            std::vector<win::BYTE> data(size + 1, 0);
            if (win::RegQueryValueEx(key, sValueName.c_str(), nullptr, nullptr, data.data(), &size) == 0) {
                text.assign(reinterpret_cast<const char*>(data.data()), size);
                modMain::StripNulls(text);
            }
        } else {
            // Other data is read into one 32-bit integer; longer data does not fit and gives "".
            std::vector<win::BYTE> data(4, 0);
            win::DWORD fits = 4;
            if (win::RegQueryValueEx(key, sValueName.c_str(), nullptr, nullptr, data.data(), &fits) == 0) {
                text = IntegerText(data);
            }
        }
        lType = static_cast<win::LONG>(type);
        return text;
    });
}

std::string GetRegValue(const std::string& sKeyPath, const std::string& sValueName, win::LONG& lType) {
    std::string path = sKeyPath;
    return GetRegValue(path, sValueName, lType);
}

std::string GetRegValue(const std::string& sKeyPath, const std::string& sValueName) {
    std::string path = sKeyPath;
    win::LONG type = 0;
    return GetRegValue(path, sValueName, type);
}

win::LONG IsRegKey_ValueExist(std::string& sKeyPath, const std::string& sValueName) {
    vantrell::ErrorTrap trap("IsRegKey_ValueExist");
    trap.SetExtra("Unable to check Reg key or value existence");
    // A trapped failure must not read as "exists".
    return trap.guard(REG_TRAPPED_ERROR, [&]() -> win::LONG {
        win::HKEY key = nullptr;
        const win::LONG opened = RegGetKeyHandle(sKeyPath, KEY_MASK_VALUES, key);
        if (opened != 0) return opened;
        KeyCloser closer(key);
        if (sValueName.empty()) return 0;
        win::DWORD size = 0;
        return win::RegQueryValueEx(key, sValueName.c_str(), nullptr, nullptr, nullptr, &size);
    });
}

win::LONG IsRegKey_ValueExist(const std::string& sKeyPath, const std::string& sValueName) {
    std::string path = sKeyPath;
    return IsRegKey_ValueExist(path, sValueName);
}

std::string RegDataToString(win::LONG lType, const std::vector<win::BYTE>& Data) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    switch (lType) {
        case win::REG_SZ:
        case win::REG_EXPAND_SZ:
        case win::REG_MULTI_SZ: {
            std::string text(Data.begin(), Data.end());
            return modMain::StripNulls(text);
        }
        case win::REG_BINARY: {
            std::string text;
            for (size_t i = 0; i < Data.size(); ++i) {
                if (i > 0) text += ' ';
                text += kHex[Data[i] >> 4];
                text += kHex[Data[i] & 0xF];
            }
            return text;
        }
        case win::REG_DWORD: {
            // Shorter data reads as if padded with zero bytes.
            std::uint32_t bits = 0;
            for (size_t i = 0; i < Data.size() && i < 4; ++i) bits |= static_cast<std::uint32_t>(Data[i]) << (8 * i);
            std::string text = "0x";
            for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(bits >> shift) & 0xF];
            return text;
        }
        default:
            return "Temporary unsupported";
    }
}

}  // namespace modReg
