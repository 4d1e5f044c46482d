/*
 * Reads how classes are registered, opening every key for reading only. ListNames enumerates a
 * list key's sub-keys or values. FillRecord turns each name into a record by reading the class's
 * default text under HKEY_CLASSES_ROOT\CLSID. FillRegistration follows the class's InprocServer32
 * default value to the module file to get its status, version and description. LoadRegActiveX runs
 * this chain for each name, GetDllnfo searches its mode-0 result, and GetCLSIDlnfo checks one
 * identifier directly; all three public functions run their work inside an ErrorTrap named after
 * them.
 */
#include "program/tools/modToolsActiveX.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/ErrorTrap.h"
#include "common/FileVersionInfo.h"
#include "common/modFileFolderInfo.h"
#include "os/processes/Environment.h"
#include "os/files/FileSystemObject.h"
#include "os/registry/Registry.h"
#include "os/types/WinError.h"
#include "os/types/RuntimeError.h"
#include "os/files/VersionInfo.h"
#include "program/modules/OpenedKey.h"
#include "program/modules/modReg.h"

namespace modTools {

namespace {

using vantrell::OpenedKey;

// The two fragments are joined around an identifier as CLSID\{id}\InprocServer32, the key whose
// default value names the module.
constexpr char kClsidKey[] = "CLSID\\";
constexpr char kInprocServer[] = "\\InprocServer32";

// A null root gives no key without calling the registry. Only KEY_READ is asked for, so a key the
// user may read but not change still opens.
std::optional<OpenedKey> OpenForReading(win::HKEY hRoot, const std::string& sSubKey) {
    win::HKEY handle = nullptr;
    if (hRoot == nullptr || win::RegOpenKeyEx(hRoot, sSubKey.c_str(), 0, win::KEY_READ, &handle) != 0) {
        return std::nullopt;
    }
    return OpenedKey(handle);
}

// Existence is tested by opening for reading, so a key the user cannot read counts as missing.
bool KeyExists(win::HKEY hRoot, const std::string& sSubKey) { return OpenForReading(hRoot, sSubKey).has_value(); }

// The default value as text: string types up to their first NUL; any other type, a missing key
// or value, or one that cannot be read gives the empty text.
std::string ReadDefaultText(win::HKEY hRoot, const std::string& sSubKey) {
    auto key = OpenForReading(hRoot, sSubKey);
    if (!key) return "";
    win::DWORD type = 0, size = 0;
    // The first query passes no buffer; it only learns the value's type and its size in bytes.
    if (win::RegQueryValueEx(key->get(), "", nullptr, &type, nullptr, &size) != 0) return "";
    if (type != win::REG_SZ && type != win::REG_EXPAND_SZ) return "";
    std::string data(size, '\0');
    // A zero size (an empty value) skips the second read and gives the empty text.
    if (size != 0 && win::RegQueryValueEx(key->get(), "", nullptr, &type, reinterpret_cast<win::BYTE*>(data.data()),
                                          &size) != 0) {
        return "";
    }
    // The second read can report fewer bytes than the first, so the text is cut to that size. It
    // then ends at the first NUL: the four bytes a, b, c, NUL give abc.
    data.resize(std::min<size_t>(size, data.size()));
    return data.substr(0, data.find('\0'));
}

// The names of a key's direct sub-keys (mode 0) or of its values (mode 1).
std::vector<std::string> ListNames(const std::string& sListKey, int iListMode) {
    std::vector<std::string> names;
    std::string path = sListKey, subKey;
    // SplitRegPath gives the root handle and leaves the rest of the path in subKey. A key that
    // does not open gives an empty list, not an error.
    auto key = OpenForReading(modReg::SplitRegPath(path, subKey), subKey);
    if (!key) return names;
    for (win::DWORD index = 0;; ++index) {
        // A fresh buffer is made each round, because size goes in as the capacity and comes back
        // as the name's length.
        std::string name(win::MAX_VALUE_NAME + 1, '\0');
        win::DWORD size = static_cast<win::DWORD>(name.size());
        const win::LONG code =
            iListMode == 0 ? win::RegEnumKeyEx(key->get(), index, name.data(), &size, nullptr, nullptr, nullptr, nullptr)
                           : win::RegEnumValue(key->get(), index, name.data(), &size, nullptr, nullptr, nullptr, nullptr);
        if (code == win::ERROR_NO_MORE_ITEMS) break;
        // Any failure other than the end of the items stops the whole listing by raising, and the
        // message names the list key.
        if (code != 0) win::Raise(code, "Vantrell", "The registry refused to list " + sListKey);
        name.resize(size);
        names.push_back(name);
    }
    return names;
}

// A name from the registry becomes part of a key path below CLSID: one that would climb into
// another key (a value name may hold "\") names no registered class.
bool UsableClassId(const std::string& sClassId) {
    return !sClassId.empty() && sClassId.find('\\') == std::string::npos;
}

// "a.b.c.d" from the module's fixed version block; empty when it has none.
std::string FileVersionText(const std::string& sFile) {
    std::vector<win::BYTE> block;
    if (!win::LoadFileVersionInfo(sFile.c_str(), block) || block.empty()) return "";
    void* buffer = nullptr;
    win::UINT length = 0;
    if (!win::VerQueryValue(block.data(), "\\", &buffer, &length) || buffer == nullptr ||
        length < sizeof(win::VS_FIXEDFILEINFO)) {
        return "";
    }
    const auto* fixed = static_cast<const win::VS_FIXEDFILEINFO*>(buffer);
    char text[64];
    // Each 16-bit half of the two 32-bit words is one part: MS 0x00060002 and LS 0x0BB80001 give
    // 6.2.3000.1.
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned>(fixed->dwFileVersionMS >> 16),
                  static_cast<unsigned>(fixed->dwFileVersionMS & 0xFFFF),
                  static_cast<unsigned>(fixed->dwFileVersionLS >> 16),
                  static_cast<unsigned>(fixed->dwFileVersionLS & 0xFFFF));
    return text;
}

// Fills Status, Description, Version and Path of a class known to be registered.
void FillRegistration(ACTIVEX_INFO& info, const std::string& sClassId) {
    // Path keeps the registry text as written; only the file test below uses the expanded,
    // unquoted ModuleFilePath form.
    const std::string server = kClsidKey + sClassId + kInprocServer;
    info.Path = ReadDefaultText(win::HKEY_CLASSES_ROOT, server);
    // Version is cleared first, so an error record never keeps an older one.
    info.Version.clear();
    if (info.Path.empty()) {
        info.Status = kStatusError;
        // When the InprocServer32 key is there but has no path, the record gets kPathNotFound;
        // when the key is missing too, it gets kNotCorrectlyRegistred.
        info.Description = KeyExists(win::HKEY_CLASSES_ROOT, server) ? kPathNotFound : kNotCorrectlyRegistred;
        return;
    }
    const std::string file = ModuleFilePath(info.Path);
    if (!win::FileSystemObject().FileExists(file)) {
        info.Status = kStatusError;
        info.Description = kModuleNotFound;
        return;
    }
    info.Status = kStatusEnabled;
    info.Version = FileVersionText(file);
    vantrell::FILE_VERSION_INFO version;
    modFileFolder::Program::GetFileInformation(file, version);
    info.Description = version.FileDescription;
}

// One record of a listing.
void FillRecord(ACTIVEX_INFO& info, const std::string& sListKey, const std::string& sName, int iListMode) {
    if (iListMode == 0) {
        const win::HKEY root = modReg::RootKeyFromPath(sListKey);
        // In mode 0 the name comes from the entry's own sub-key. For list key
        // HKEY_LOCAL_MACHINE\Software\X and name {id}, the root is the HKEY_LOCAL_MACHINE handle
        // and below is Software\X\{id}.
        const std::string below = sListKey.substr(sListKey.find('\\') + 1) + "\\" + sName;
        info.Name = root == nullptr ? "" : ReadDefaultText(root, below);
        if (info.Name.empty()) info.Name = "No Name";
    } else if (UsableClassId(sName)) {
        info.Name = ReadDefaultText(win::HKEY_CLASSES_ROOT, kClsidKey + sName);
    }
    info.CLSID = sName;
    // Both modes then need the name to be a class registered under CLSID before its module is
    // looked at.
    if (!UsableClassId(sName) || !KeyExists(win::HKEY_CLASSES_ROOT, kClsidKey + sName)) {
        info.Description = kNotRegistred;
        info.Status = kStatusError;
        return;
    }
    FillRegistration(info, sName);
}

}  // namespace

std::string ModuleFilePath(const std::string& sPath) {
    std::string path = win::ExpandEnvironmentText(sPath);
    // Only the two ends lose blanks, tabs and quotes, so a quoted path with a trailing blank loses
    // both quotes and the blank while inner characters stay. A text made only of these characters
    // gives the empty path.
    const auto first = path.find_first_not_of(" \t\"");
    if (first == std::string::npos) return "";
    const auto last = path.find_last_not_of(" \t\"");
    return path.substr(first, last - first + 1);
}

std::vector<ACTIVEX_INFO> LoadRegActiveX(const std::string& sListKey, int iListMode) {
    std::vector<ACTIVEX_INFO> infos;
    vantrell::ErrorTrap trap("LoadRegActiveX");
    trap.step([&] {
        const std::vector<std::string> names = ListNames(sListKey, iListMode);
        for (const std::string& name : names) {
            // Each record is appended first and then filled in place, so the list keeps the
            // enumeration order.
            infos.emplace_back();
            FillRecord(infos.back(), sListKey, name, iListMode);
        }
    });
    return infos;
}

ACTIVEX_INFO GetDllnfo(const std::string& sListKey, const std::string& sClassId) {
    vantrell::ErrorTrap trap("GetDllnfo");
    return trap.guard(ACTIVEX_INFO{}, [&] {
        // Only mode 0 is searched, so a class named by a value of the list key never matches.
        const std::vector<ACTIVEX_INFO> infos = LoadRegActiveX(sListKey, 0);
        // A list key without entries is reported, as a lookup in an empty list always was.
        if (infos.empty()) win::Raise(win::vbErrSubscriptOutOfRange, "Vantrell", "Subscript out of range");
        for (const ACTIVEX_INFO& info : infos) {
            // The comparison is exact, so an identifier written in other letter case is not found.
            if (info.CLSID == sClassId) return info;
        }
        return ACTIVEX_INFO{};
    });
}

ACTIVEX_INFO GetCLSIDlnfo(const std::string& sClassId) {
    vantrell::ErrorTrap trap("GetCLSIDlnfo");
    return trap.guard(ACTIVEX_INFO{}, [&] {
        ACTIVEX_INFO info;
        info.CLSID = sClassId;
        // This is the same registration test as in FillRecord, but Name is never read here.
        if (!UsableClassId(sClassId) || !KeyExists(win::HKEY_CLASSES_ROOT, kClsidKey + sClassId)) {
            info.Status = kStatusError;
            info.Description = kNotRegistred;
            return info;
        }
        FillRegistration(info, sClassId);
        return info;
    });
}

}  // namespace modTools
