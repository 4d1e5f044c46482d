/*
 * Removes tool items from the system, each kind by its own remover, with DeleteToolItem picking
 * the remover through ToolKindOf from the list's kind. Start-up entries go as a win.ini token, a
 * Startup-folder file or a registry value. Helper objects and toolbars go as a registry key or
 * value, providers by renumbering the Winsock catalog, and hosts entries by rewriting the lines
 * that match. RemoveActiveX first decides whether a class's module may leave, then backs it up
 * with its registration through the engine before removing both, and blanks the list entry on each
 * of its three outcomes. Every failure raises through FailRemove with a number: 5 for a bad
 * argument, 9 for a bad index, 53 for not found, 70 for denied.
 */
#include "program/tools/modToolsRemove.h"

#include <algorithm>

#include <vector>

#include "common/modFileFolder.h"
#include "os/processes/Environment.h"
#include "os/files/FileAttributes.h"
#include "os/files/FileSystemObject.h"
#include "os/files/Files.h"
#include "os/files/PrivateProfile.h"
#include "os/registry/Registry.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"
#include "program/modules/CRegister.h"
#include "program/modules/modFileFolder.h"
#include "program/modules/modMain.h"
#include "program/modules/modReg.h"
#include "program/tools/ActiveXSource.h"
#include "program/tools/ReadOnlyRegistry.h"
#include "program/engine/ToolEngine.h"
#include "program/tools/ToolKinds.h"
#include "program/tools/modToolsLists.h"

namespace modTools {

namespace tools = vantrell::tools;
using vantrell::CRegister;

namespace {

// Toolbars are values under this key, named by class id, in HKEY_LOCAL_MACHINE.
constexpr char kToolbarSubKey[] = "SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";

// Marked noreturn, so callers go on after a bare if with no else.
[[noreturn]] void FailRemove(long number, const std::string& text) { throw win::RuntimeError(number, "Vantrell", text); }

// A sub-key name taken from a list: one path part, never empty, so a removal stays on that entry.
void CheckEntryName(const std::string& sName) {
    // A backslash, "." or ".." would carry the appended name into a nested or parent key, and an
    // empty name would leave the list key itself as the target; "..\\Run", for example, is
    // rejected for its backslash.
    if (sName.empty() || sName.find('\\') != std::string::npos || sName == "." || sName == "..")
        FailRemove(5, "Invalid procedure call or argument: the entry name [" + sName + "]");
}

// Raises 53 when the path holds a wildcard, names nothing or names a folder, and 70 for any other
// failed delete.
void DeleteStartupFile(const std::string& sPath) {
    // The exact file: wildcards never widen the delete.
    if (sPath.find_first_of("*?") != std::string::npos) FailRemove(53, "File not found: " + sPath);
    // Whatever stands there but a folder goes, a pipe or device node too: it is deleted, never opened.
    const win::DWORD attributes = win::GetFileAttributes(sPath.c_str());
    if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0)
        FailRemove(53, "File not found: " + sPath);
    // The entry as it was listed: its exact name in its folder. Should it be gone since, another
    // whose name differs from it only in case is someone else's and stays.
    const size_t slash = sPath.find_last_of('\\');
    // For "C:\\a.exe" slash is 2, so the folder is "C:\\" with the root's backslash kept; for
    // "C:\\Start\\a.lnk" it is "C:\\Start".
    const std::string folder = sPath.substr(0, slash == 2 ? 3 : slash);
    // The folder's name as LongPathOf gives it, or the path as listed when that yields nothing.
    std::string exact = win::LongPathOf(folder).value_or(folder);
    // Only a root such as "C:\\" already ends in a backslash.
    if (exact.back() != '\\') exact += '\\';
    exact += sPath.substr(slash + 1);
    // Clearing the attributes lets a read-only file be deleted; its own result is not checked,
    // because the delete decides.
    win::SetFileAttributesAsNamed(exact.c_str(), win::FILE_ATTRIBUTE_NORMAL);
    if (!win::DeleteFileAsNamed(exact.c_str())) {
        const win::DWORD error = win::GetLastError();
        // A file gone since listing reads as not found, not as denied.
        if (error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_PATH_NOT_FOUND) FailRemove(53, "File not found: " + sPath);
        FailRemove(70, "Permission denied: " + sPath);
    }
}

// Takes program `sToken` out of the "Load" or "Run" key of win.ini; the file it names stays.
void RemoveWinIniToken(const std::string& sKey, const std::string& sToken) {
    const std::string winIni = modFileFolder::GetWindowsFolder() + "\\win.ini";
    // The call cuts a longer value to fit these 500 bytes.
    char buffer[500] = {};
    win::GetPrivateProfileString("Windows", sKey.c_str(), "", buffer, sizeof buffer, winIni.c_str());
    std::string kept;
    bool found = false;
    for (const std::string& token : WinIniTokens(buffer)) {
        // Only the first matching token goes: removing a.exe from "a.exe b.exe a.exe" writes
        // "b.exe a.exe".
        if (!found && token == sToken) {
            found = true;
            continue;
        }
        // The kept tokens are rejoined with single blanks, so commas in the old text become
        // blanks.
        kept += (kept.empty() ? "" : " ") + token;
    }
    // Raising before the write leaves win.ini untouched when the token has gone since it was
    // listed.
    if (!found) FailRemove(5, "The program " + sToken + " is no longer in win.ini");
    if (!win::WritePrivateProfileString("Windows", sKey.c_str(), kept.c_str(), winIni.c_str()))
        FailRemove(70, "Permission denied: " + winIni);
}

// One registry value held byte for byte (name, type, data), so it can be written under another key
// unchanged.
struct RawValue {
    std::string name;
    win::DWORD type = 0;
    std::vector<win::BYTE> data;
};

// For each index the first call asks only for the data size (null data pointer), and the second
// reads into a buffer of that size; the loop ends at the first index whose enumeration fails.
std::vector<RawValue> RawValues(win::HKEY key) {
    std::vector<RawValue> values;
    for (win::DWORD i = 0;; ++i) {
        char name[16384] = {};
        win::DWORD nameSize = sizeof name;
        win::DWORD type = 0;
        win::DWORD size = 0;
        if (win::RegEnumValue(key, i, name, &nameSize, nullptr, &type, nullptr, &size) != 0) break;
        RawValue v{std::string(name, nameSize), type, std::vector<win::BYTE>(size)};
        win::DWORD got = size;
        // The first call overwrote the name size with the name's length, so the buffer size is
        // passed afresh.
        win::DWORD again = sizeof name;
        if (win::RegEnumValue(key, i, name, &again, nullptr, &type, v.data.data(), &got) != 0) FailRemove(5, "Cannot read " + v.name);
        // The read may return fewer bytes than the size first reported.
        v.data.resize(got);
        values.push_back(std::move(v));
    }
    return values;
}

// Owns one open registry key for its scope and closes it on destruction; copying is deleted so the
// handle is closed once. Opening or creating fails with 53 for code 2 (not found) and 70 for any
// other code.
class Key {
public:
    Key(win::HKEY root, const std::string& sub, win::REGSAM access, bool create = false) {
        const win::LONG rc = create ? win::RegCreateKeyEx(root, sub.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr)
                                    : win::RegOpenKeyEx(root, sub.c_str(), 0, access, &key_);
        if (rc != 0) {
            key_ = nullptr;
            FailRemove(rc == 2 ? 53 : 70, "Cannot open the key " + sub + " (" + std::to_string(rc) + ")");
        }
    }
    ~Key() { win::RegCloseKey(key_); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    win::HKEY get() const { return key_; }

private:
    win::HKEY key_ = nullptr;
};

// A case-insensitive prefix test that also needs a backslash right after the folder, so
// "C:\\Windows2\\a.dll" is not below "C:\\Windows" and the folder itself is not below itself.
bool IsBelowFolder(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    const std::string p = win::ToLower(path);
    const std::string f = win::ToLower(folder);
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '\\';
}

// Another registered class whose in-process server is the same file.
bool NamedByAnotherClass(const std::string& sFile, const std::string& sClassId) {
    for (const std::string& id : tools::SubKeyNames("HKEY_CLASSES_ROOT\\CLSID")) {
        if (win::EqualsNoCase(id, sClassId)) continue;
        const auto path = tools::ReadValue("HKEY_CLASSES_ROOT\\CLSID\\" + id + "\\InprocServer32", "");
        // Each InprocServer32 default value is expanded before comparing, because sFile arrives
        // already expanded.
        if (path && !path->empty() && win::EqualsNoCase(win::ExpandEnvironmentText(*path), sFile)) return true;
    }
    return false;
}

// The folder from the user's setting, else the program's own Quarantine folder; trailing
// backslashes are dropped so callers can append "\\" and a name.
std::string QuarantineFolder() {
    std::string folder = CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Settings\\General Settings",
                                                   "Qurantine Path", "");
    if (folder.empty()) folder = modMain::AppPath() + "\\Quarantine";
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

// Blanks the class's entry under the list key, creating nothing.
void BlankListEntry(const std::string& sListKey, const std::string& sClassId) {
    std::string path = sListKey;
    std::string sub;
    const win::HKEY root = modReg::SplitRegPath(path, sub);
    if (root == nullptr) FailRemove(5, "Invalid procedure call or argument: the key " + sListKey);
    Key list(root, sub, win::KEY_QUERY_VALUE | win::KEY_SET_VALUE | win::KEY_ENUMERATE_SUB_KEYS);
    // One NUL byte is an empty REG_SZ with its terminator.
    static const win::BYTE kEmpty[1] = {0};
    // A toolbar-style list holds the class as a value, which is overwritten; a helper-object-style
    // list holds it as a sub-key, whose default value is blanked instead. When neither exists,
    // nothing happens.
    if (win::RegQueryValueEx(list.get(), sClassId.c_str(), nullptr, nullptr, nullptr, nullptr) == 0) {
        if (win::RegSetValueEx(list.get(), sClassId.c_str(), 0, win::REG_SZ, kEmpty, 1) != 0)
            FailRemove(70, "Permission denied: " + sListKey + "\\" + sClassId);
        return;
    }
    if (!tools::KeyExists(sListKey + "\\" + sClassId)) return;
    Key entry(root, sub + "\\" + sClassId, win::KEY_SET_VALUE);
    if (win::RegSetValueEx(entry.get(), "", 0, win::REG_SZ, kEmpty, 1) != 0)
        FailRemove(70, "Permission denied: " + sListKey + "\\" + sClassId);
}

}  // namespace

void DeleteHostsEntry(const HOSTS_ENTRY& entry) {
    // Each line is split as the list read it, so a line matches on address and names whatever its
    // spacing or tabs.
    modFileFolder::Program::RemoveHostsLines([&](const std::string& sLine) {
        HOSTS_ENTRY read;
        return SplitHostsLine(sLine, read) && read == entry;
    });
}

void DeleteCatalogEntry(const std::string& sEntry) { DeleteCatalogEntry(kCatalogEntriesKey, sEntry); }

void DeleteCatalogEntry(const std::string& sEntriesKey, const std::string& sEntry) {
    CheckEntryName(sEntry);
    std::string path = sEntriesKey;
    std::string entriesSub;
    const win::HKEY root = modReg::SplitRegPath(path, entriesSub);
    // The parent of the entries key holds Num_Catalog_Entries; a path with no parent raises.
    const size_t parentEnd = entriesSub.rfind('\\');
    if (root == nullptr || parentEnd == std::string::npos)
        FailRemove(5, "Invalid procedure call or argument: the catalog [" + sEntriesKey + "]");
    const std::string catalogSub = entriesSub.substr(0, parentEnd);
    std::vector<std::string> names = tools::SubKeyNames(sEntriesKey);
    // The numbering follows the names' order, whatever order the registry lists them in.
    std::sort(names.begin(), names.end());
    size_t at = names.size();
    for (size_t i = 0; i < names.size(); ++i)
        if (win::EqualsNoCase(names[i], sEntry)) at = i;
    if (at == names.size()) FailRemove(53, "The catalog entry " + sEntry + " does not exist");
    // Read everything first, so a failed read changes nothing.
    std::vector<std::vector<RawValue>> moved;
    // moved[k] holds entry at+1+k, so moved[i - at] is the entry that moves into slot i.
    for (size_t i = at + 1; i < names.size(); ++i) {
        Key from(root, entriesSub + "\\" + names[i], win::KEY_READ);
        moved.push_back(RawValues(from.get()));
    }
    // The catalog key is opened before anything moves, so a missing or denied catalog raises with
    // every entry still in place.
    Key catalog(root, catalogSub, win::KEY_QUERY_VALUE | win::KEY_SET_VALUE);
    for (size_t i = at; i + 1 < names.size(); ++i) {
        const std::string sub = entriesSub + "\\" + names[i];
        // Deleting and recreating the slot drops values it had that the moving entry lacks.
        if (modReg::DeleteKey(root, sub) != 0) FailRemove(70, "Permission denied: " + sub);
        Key to(root, sub, win::KEY_SET_VALUE, true);
        for (const RawValue& v : moved[i - at])
            if (win::RegSetValueEx(to.get(), v.name.c_str(), 0, v.type, v.data.data(), static_cast<win::DWORD>(v.data.size())) != 0)
                FailRemove(70, "Permission denied: " + sub);
    }
    // After the shift the last name's values already sit one slot up; when the removed entry is
    // the last one, the loop above does nothing and this deletes it directly.
    const std::string last = entriesSub + "\\" + names.back();
    if (modReg::DeleteKey(root, last) != 0) FailRemove(70, "Permission denied: " + last);
    // The count is set from the sub-keys found, minus one, not from the old stored value.
    const auto count = static_cast<win::DWORD>(names.size() - 1);
    if (win::RegSetValueEx(catalog.get(), "Num_Catalog_Entries", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&count),
                           sizeof count) != 0)
        FailRemove(70, "Permission denied: the entry count of " + catalogSub);
}

void RemoveHelperObject(const TOOL_ITEM& item) {
    CheckEntryName(item.Id);
    // Only the registration under kBhoSubKey goes; the module file stays.
    modReg::DeleteKey(win::HKEY_LOCAL_MACHINE, std::string(kBhoSubKey) + "\\" + item.Id);
}

void RemoveStartupItem(const TOOL_ITEM& item) {
    // A win.ini item also carries a Path (its token), so it is tested first; the file branch would
    // otherwise delete the program itself.
    if (item.Id == kWinIniLoad || item.Id == kWinIniRun) {
        RemoveWinIniToken(item.Id == kWinIniLoad ? "Load" : "Run", item.Path);
    } else if (!item.Path.empty()) {
        DeleteStartupFile(item.Path);
    } else if (!item.RegKey.empty()) {
        std::string path = item.RegKey;
        std::string sub;
        const win::HKEY root = modReg::SplitRegPath(path, sub);
        // A RegKey that names no known root does nothing.
        if (root != nullptr) modReg::DeleteRegValue(root, sub, item.Name);
    }
}

void RemoveToolbar(const TOOL_ITEM& item) {
    CheckEntryName(item.Id);
    modReg::DeleteRegValue(win::HKEY_LOCAL_MACHINE, kToolbarSubKey, item.Id);
}

void RemoveProvider(const TOOL_ITEM& item) { DeleteCatalogEntry(item.Id); }

void RemoveHostsItem(const TOOL_ITEM& item) { DeleteHostsEntry({item.Details, item.Name}); }

void DeleteToolItem(const TOOL_LIST& list, long index) {
    // The index is checked before the kind, so a bad index raises 9 even for an unknown kind.
    if (index < 0 || static_cast<size_t>(index) >= list.Items.size())
        FailRemove(9, "Subscript out of range: no item " + std::to_string(index));
    const ToolKind* kind = ToolKindOf(list.ToolType);
    if (kind != nullptr) kind->Remove(list.Items[static_cast<size_t>(index)]);
}

std::string ActiveXQuarantineName(const std::string& sClassId) { return "ActiveX " + sClassId; }

std::string RemoveActiveX(vantrell::engine_client::ToolEngine& engine, const std::string& sListKey, const std::string& sClassId, win::HWND hWnd) {
    CheckEntryName(sClassId);
    const ACTIVEX_INFO info = tools::ActiveXReader().GetCLSIDlnfo(sClassId);
    const std::string file = win::ExpandEnvironmentText(info.Path);
    std::string kept;
    // The checks run in order and the first reason found is the one returned.
    if (file.empty()) {
        kept = "The class names no module";
    } else if (IsBelowFolder(file, modFileFolder::GetWindowsFolder()) ||
               IsBelowFolder(file, modFileFolder::GetSystemFolder())) {
        kept = "The module lies in the Windows folders: " + file;
    } else if (!win::FileSystemObject().FileExists(file)) {
        kept = "The module is not there: " + file;
    } else if (NamedByAnotherClass(file, sClassId)) {
        kept = "Another registered class uses the module: " + file;
    }
    if (!kept.empty()) {
        BlankListEntry(sListKey, sClassId);
        return kept;
    }
    const std::string name = ActiveXQuarantineName(sClassId);
    const std::string quarantine = QuarantineFolder();
    // Its result is not checked, so a folder that already exists passes.
    win::CreateDirectory(quarantine.c_str(), nullptr);
    // For class {X} the archive is "<quarantine>\\ActiveX {X}" and the entry is named "ActiveX
    // {X}"; the class's CLSID key goes in with the file.
    const long outcome = engine.Backup({"HKEY_CLASSES_ROOT\\CLSID\\" + sClassId}, {file}, quarantine + "\\" + name, name);
    if (outcome != 0) {
        BlankListEntry(sListKey, sClassId);
        // The engine's nonzero outcome becomes the error number raised.
        FailRemove(outcome, "The module " + file + " could not be put into the quarantine; it was kept");
    }
    engine.RemoveFile(hWnd, file);
    modReg::DeleteKey(win::HKEY_CLASSES_ROOT, "CLSID\\" + sClassId);
    BlankListEntry(sListKey, sClassId);
    return "";
}

}  // namespace modTools
