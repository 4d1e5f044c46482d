/*
 * Writes, deletes and reads registry keys and values by path, each opened handle held in an
 * OpenedKey so that it closes on every return. SetKeyNameValue turns its text into typed bytes
 * with TypedData and WholeNumber before writing. DeleteKey walks the sub-keys recursively only
 * when a direct delete is refused. SplitRegPath and RootKeyFromPath turn a path's first part into
 * a root key, and GetBinaryValueText reads a value's raw bytes back as text.
 */
#include "program/modules/modReg.h"

#include <cstdint>

#include "common/ErrorTrap.h"
#include "os/registry/Registry.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "program/modules/OpenedKey.h"

namespace modReg {

namespace {

using vantrell::OpenedKey;

// Windows keeps keys at most 512 levels deep; a deeper tree in the store is not walked further.
constexpr int kMaxDepth = 512;

// A whole number in [low, high], blanks around it allowed; raises type mismatch or overflow.
std::int64_t WholeNumber(const std::string& text, std::int64_t low, std::int64_t high) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) win::Raise(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
    size_t at = first;
    const bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+') ++at;
    if (at > last) win::Raise(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
    std::int64_t value = 0;
    for (; at <= last; ++at) {
        if (text[at] < '0' || text[at] > '9') win::Raise(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
        value = value * 10 + (text[at] - '0');
        // Checked at each digit against the size of the range, so a long string of digits raises
        // before the 64-bit value can overflow. For 0 to 255 the bound is 256, so "300" raises at
        // its third digit.
        if (value > high - low + 1) win::Raise(win::vbErrOverflow, "Vantrell", "Overflow");
    }
    if (negative) value = -value;
    // The sign is applied before the range check: "-1" for a byte raises Overflow, while
    // "-2147483648" is accepted for a DWORD.
    if (value < low || value > high) win::Raise(win::vbErrOverflow, "Vantrell", "Overflow");
    return value;
}

// The data SetKeyNameValue writes for a type code.
std::vector<win::BYTE> TypedData(const std::string& sData, win::LONG lType) {
    switch (lType) {
        case kTypeString: {
            // The string is written with its terminating zero.
            std::vector<win::BYTE> data(sData.begin(), sData.end());
            data.push_back(0);
            return data;
        }
        case kTypeBinary: {
            const auto number = static_cast<win::BYTE>(WholeNumber(sData, 0, 255));
            std::vector<win::BYTE> data(sData.size() < 4 ? sData.size() : 4, 0);
            // The number goes into the first byte, and the length follows the text: "7" gives one
            // byte {7}, "200" gives three bytes {200, 0, 0}, and four or more characters give four
            // bytes.
            data[0] = number;
            return data;
        }
        case kTypeDword: {
            // Stored low byte first, so "-1" gives FF FF FF FF and "258" gives 02 01 00 00.
            const auto bits = static_cast<std::uint32_t>(WholeNumber(sData, INT32_MIN, INT32_MAX));
            return {static_cast<win::BYTE>(bits), static_cast<win::BYTE>(bits >> 8), static_cast<win::BYTE>(bits >> 16),
                    static_cast<win::BYTE>(bits >> 24)};
        }
        default:
            win::Raise(win::vbErrInvalidProcedureCall, "Vantrell", "Invalid procedure call or argument");
    }
}

win::DWORD RegistryType(win::LONG lType) {
    // Every type other than string and binary maps to REG_DWORD. An unknown code never reaches it,
    // because TypedData raises first.
    return lType == kTypeString ? win::REG_SZ : lType == kTypeBinary ? win::REG_BINARY : win::REG_DWORD;
}

bool OnlyBackslashes(const std::string& text) { return text.find_first_not_of('\\') == std::string::npos; }

win::LONG DeleteTree(win::HKEY hParent, const std::string& sSubKey, int depth) {
    // A key without sub-keys goes at once. Only an access-denied answer leads to opening the key
    // and deleting its sub-keys first.
    const win::LONG first = win::RegDeleteKey(hParent, sSubKey.c_str());
    if (first != static_cast<win::LONG>(win::ERROR_ACCESS_DENIED)) return first;
    win::HKEY handle = nullptr;
    const win::LONG opened = win::RegOpenKeyEx(hParent, sSubKey.c_str(), 0, KEY_MASK_VALUES, &handle);
    // A refused open is reported here and its code returned, without any further try.
    if (opened == static_cast<win::LONG>(win::ERROR_ACCESS_DENIED)) {
        vantrell::ReportError(win::RuntimeError(win::vbErrPermissionDenied, "DeleteKey", "Permission denied"),
                              "DeleteKey", "Access denied to delete registry key.");
        return opened;
    }
    if (opened != 0) return opened;
    OpenedKey key(handle);
    // The first failure is the answer; the rest of the tree is still tried.
    win::LONG result = 0;
    KEY_COUNTS counts;
    // Past kMaxDepth, or when the counts cannot be read, no sub-key is tried and only the key
    // itself is deleted.
    if (depth < kMaxDepth && QueryKeyInfo(handle, counts) == 0) {
        // Counting down keeps the indexes of the sub-keys not yet deleted.
        for (win::DWORD n = counts.SubKeys; n >= 1; --n) {
            // The 500-character buffer sets the longest sub-key name EnumKeyAt can return.
            std::string name(500, '\0');
            const win::LONG read = EnumKeyAt(handle, n - 1, name);
            const win::LONG deleted = read == 0 ? DeleteTree(handle, name, depth + 1) : read;
            if (result == 0) result = deleted;
        }
    }
    // An empty sub-key name deletes the opened key itself. Its own result is returned only when no
    // sub-key failed before it.
    const win::LONG self = win::RegDeleteKey(handle, "");
    return result != 0 ? result : self;
}

}  // namespace

win::LONG SetKeyNameValue(const vantrell::LangMessages& lang, std::string& sFullKey, const std::string& sValueName,
                          const std::string& sData, win::LONG lType) {
    vantrell::ErrorTrap trap("SetKeyNameValue");
    // An error raised inside the guarded body makes the call return REG_TRAPPED_ERROR, with the
    // extra text set just below.
    return trap.guard(REG_TRAPPED_ERROR, [&]() -> win::LONG {
        trap.SetExtra(lang.GetLangMessage(LangText::UnableToSetKeyValue));
        win::HKEY handle = nullptr;
        const win::LONG opened = RegGetKeyHandle(sFullKey, KEY_MASK_VALUES, handle);
        if (opened != 0) return opened;
        OpenedKey key(handle);
        std::vector<win::BYTE> data;
        // A text that is not the number its type needs writes nothing, and must not read as written.
        if (!trap.step([&] { data = TypedData(sData, lType); })) return static_cast<win::LONG>(win::ERROR_INVALID_DATA);
        return win::RegSetValueEx(handle, sValueName.c_str(), 0, RegistryType(lType), data.data(),
                                  static_cast<win::DWORD>(data.size()));
    });
}

win::LONG IsRegKeyExist(std::string& sFullKey, const std::string& sValueName) {
    return IsRegKey_ValueExist(sFullKey, sValueName);
}

win::LONG DeleteKey(win::HKEY hParent, const std::string& sSubKey) {
    vantrell::ErrorTrap trap("DeleteKey");
    return trap.guard(REG_TRAPPED_ERROR, [&]() -> win::LONG {
        // An empty path would name the parent itself: a whole root is never emptied from here.
        if (OnlyBackslashes(sSubKey)) return static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER);
        return DeleteTree(hParent, sSubKey, 0);
    });
}

bool DeleteRegValue(win::HKEY hRoot, const std::string& sSubKey, const std::string& sValueName) {
    try {
        win::HKEY handle = nullptr;
        // Every failure here, a thrown one included, returns false.
        if (win::RegOpenKeyEx(hRoot, sSubKey.c_str(), 0, KEY_MASK_VALUES, &handle) != 0) return false;
        OpenedKey key(handle);
        return win::RegDeleteValue(handle, sValueName.c_str()) == 0;
    } catch (...) {
        return false;
    }
}

win::LONG QueryKeyInfo(win::HKEY hKey, KEY_COUNTS& Counts) {
    // Only the counts and the maximum lengths are asked for; class, security and time stay unread.
    return win::RegQueryInfoKey(hKey, nullptr, nullptr, nullptr, &Counts.SubKeys, &Counts.MaxSubKeyLen, nullptr,
                                &Counts.Values, &Counts.MaxValueNameLen, &Counts.MaxValueLen, nullptr, nullptr);
}

win::LONG EnumKeyAt(win::HKEY hKey, win::DWORD lIndex, std::string& sName) {
    std::string buffer = sName;
    // The capacity passed in is the length of the caller's `sName`, so a caller sizes the buffer
    // through it.
    auto size = static_cast<win::DWORD>(buffer.size());
    const win::LONG rc = win::RegEnumKeyEx(hKey, lIndex, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr);
    // On success `sName` becomes the returned name, cut to the size the call wrote back. On
    // failure it is left as it was.
    if (rc == 0) sName = buffer.substr(0, size < buffer.size() ? size : buffer.size());
    return rc;
}

win::HKEY SplitRegPath(std::string& sPath, std::string& sSubKey) {
    const size_t slash = sPath.find('\\');
    const std::string rest = slash == std::string::npos ? std::string() : sPath.substr(slash);
    std::string first = sPath.substr(0, slash);
    // A long root name is rewritten in `sPath` into its four-letter form. For example,
    // "HKEY_LOCAL_MACHINE\SOFTWARE\X" gives sSubKey "SOFTWARE\X".
    if (const win::HKEY named = win::RootKeyFromName(first, false, true)) {
        first = win::RootKeyFourLetterName(named, true);
        sPath = first + rest;
    }
    // A path without a backslash gives an empty sub-key, which opens the root itself.
    sSubKey = rest.empty() ? std::string() : rest.substr(1);
    // Only the four-letter forms name a root here.
    const win::HKEY root = win::RootKeyFromName(first, true, true);
    return root != nullptr && win::EqualsNoCase(first, win::RootKeyFourLetterName(root, true)) ? root : nullptr;
}

win::HKEY RootKeyFromPath(const std::string& sPath) {
    const size_t slash = sPath.find('\\');
    if (slash == std::string::npos) {
        // A bare root name with no backslash raises instead of returning a root.
        win::Raise(win::vbErrInvalidProcedureCall, "Vantrell", "Invalid procedure call or argument");
    }
    return win::RootKeyFromName(sPath.substr(0, slash), false, true);
}

void EnumerateRegKey(std::vector<std::string>& sKeys, REG_ENTRIES& Entries) {
    EnumerateRegKey(sKeys, Entries, false);
}

std::string GetBinaryValueText(std::string sFullKey, std::string sValueName, const std::string& sDefault) {
    std::string subKey;
    const win::HKEY root = SplitRegPath(sFullKey, subKey);
    win::HKEY handle = nullptr;
    // An unknown root or a key that cannot be opened gives `sDefault`, not an empty text.
    if (root == nullptr || win::RegOpenKeyEx(root, subKey.c_str(), 0, win::KEY_READ, &handle) != 0) return sDefault;
    OpenedKey key(handle);
    win::DWORD size = 0;
    // The first query only gets the size of the value; the second one reads the bytes.
    win::RegQueryValueEx(handle, sValueName.c_str(), nullptr, nullptr, nullptr, &size);
    std::vector<win::BYTE> data(size);
    if (win::RegQueryValueEx(handle, sValueName.c_str(), nullptr, nullptr, data.data(), &size) != 0) return sDefault;
    data.resize(size < data.size() ? size : data.size());
    const std::string text = BytesToText(data);
    const size_t first = text.find_first_not_of(' ');
    // Data of only spaces gives "" rather than `sDefault`.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Each byte becomes one character, zero bytes included, and nothing is trimmed.
std::string BytesToText(const std::vector<win::BYTE>& Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

}  // namespace modReg
