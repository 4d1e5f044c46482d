#include "engine/protect/ShieldSnapshots.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modFileFolderLists.h"
#include "common/modRegEnum.h"
#include "engine/platform/EngineModuleState.h"
#include "os/files/FileSystemObject.h"
#include "os/registry/Registry.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"
#include "os/windows/Windows.h"

namespace shields {

using namespace vantrell;

namespace {

[[noreturn]] void RaiseSubscript() {
    win::Raise(win::vbErrSubscriptOutOfRange, "Engine", "Subscript out of range");
}

void LogError(std::exception_ptr thrown, const std::string& sMethod, const std::string& sExtra) {
    ErrorLogObject().LoggError(CurrentError(thrown), sMethod, sExtra);
}

std::string WithoutTrailingSlash(std::string s) {
    if (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
}

// What GetChange compares of an entry of a registry location, in lower case: the sub-key's name
// for BHO, LSP and SERVICES, the value's name for IE_TOOLBAR, and elsewhere the value's name with
// its data. A second value with the data of another is a change of its own: it starts (or shows)
// that program once more, and taken in unasked it would never be put to the user.
std::string Compared(SHEILD_TYPE s, const REG_ENTRY& entry) {
    if (ListsSubKeys(s)) return win::ToLower(entry.sItem[0]);
    if (s == IE_TOOLBAR) return win::ToLower(entry.sItem[1]);
    return win::ToLower(entry.sItem[1]) + '\0' + win::ToLower(entry.sItem[2]);
}

// What GetChange compares of a folder location's entry: the watched folder without regard to case
// (it is read afresh each time) and every name below it exactly as listed. The host holds names
// Windows cannot tell apart side by side, and a new one beside a known one is a change of its own.
std::string ComparedPath(const std::string& sFolder, const std::string& path) {
    if (path.size() < sFolder.size() || !win::StartsWithNoCase(path, sFolder)) return path;
    return win::ToLower(path.substr(0, sFolder.size())) + path.substr(sFolder.size());
}

bool IsBrowserPage(const std::string& sName) {
    const std::string name = win::ToUpper(sName);
    return name == "LOCAL PAGE" || name == "SEARCH PAGE" || name == "START PAGE";
}

// A hosts file as GetChange compares it: trimmed entries, an empty element for every comment
// line, empty lines left out, and an empty element at the end. Lines end at CR LF, LF or CR. An
// empty or missing file raises.
std::vector<std::string> ReadHostsLines(const std::string& sPath) {
    win::TextStream stream = FSO().OpenTextFile(sPath, win::ForReading);
    // One read, not one a line: a hosts file may hold millions of entries.
    const std::string text = stream.ReadAll();
    stream.Close();
    std::vector<std::string> lines(1);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        const std::string_view line(text.data() + at, end - at);
        at = end;
        if (at < text.size()) at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
        if (line.empty()) continue;
        if (line[0] != '#') lines.back() = VBRuntime::Trim(line);
        lines.emplace_back();
    }
    return lines;
}

// The entries of the hosts file that its copy does not hold.
std::vector<ALERT_INFO> AddedHosts(const ShieldLocation& location, const std::string& sCopy,
                                   const std::string& sHosts) {
    const std::vector<std::string> copy = ReadHostsLines(sCopy);
    const std::vector<std::string> current = ReadHostsLines(sHosts);
    std::unordered_set<std::string> known;
    known.reserve(copy.size());
    for (const std::string& line : copy) known.insert(win::ToLower(line));
    std::vector<ALERT_INFO> added;
    for (const std::string& line : current) {
        if (known.count(win::ToLower(line))) continue;
        ALERT_INFO& alert = added.emplace_back();
        alert.Path_ID = location.ShieldPathId;
        alert.Shield_type = Hosts;
        alert.Shield_Path = location.sPath;
        alert.SAlertItemType = "HOST";
        alert.sAlertItem = line;
    }
    return added;
}

}  // namespace

REG_ENTRIES ReadRegLocation(const ShieldLocation& location) {
    REG_ENTRIES entries(1);
    std::vector<std::string> keys{location.sPath};
    if (ListsSubKeys(location.Shield))
        modReg::EnumerateRegKey(keys, entries, false);
    else
        modReg::EnumRegValues(keys, entries);
    return entries;
}

std::vector<std::string> ReadFolderLocation(const ShieldLocation& location) {
    std::string sFolder = location.sPath;
    const std::string listed = modFileFolder::GetAllFilesFolders(sFolder, false, false);
    if (listed.empty()) return {};
    return win::Split(listed, '*');
}

void ShieldSnapshots::FillLocation(int id) {
    const ShieldLocation location = LocationOf(id);
    if (location.bFolder) {
        PathLists[id] = ReadFolderLocation(location);
    } else {
        RegLists[id] = ReadRegLocation(location);
        ReadRawValues(id);
    }
}

namespace {

bool KeepsRawValues(const ShieldLocation& location) {
    return !location.bFolder && (location.Shield == STARTUP_MONITOR || location.Shield == IEHIJACK);
}

}  // namespace

void ShieldSnapshots::ReadRawValues(int id, const std::string& sOnlyName, bool bOnlyOne) {
    const ShieldLocation location = LocationOf(id);
    if (!KeepsRawValues(location)) return;
    if (!bOnlyOne) RawValues[id].clear();
    win::HKEY root = nullptr;
    std::string subKey;
    win::HKEY key = nullptr;
    if (!win::SplitRegistryPath(location.sPath, root, subKey) ||
        win::RegOpenKeyEx(root, subKey.c_str(), 0, win::KEY_READ, &key) != 0) {
        return;
    }
    for (win::DWORD index = 0;; ++index) {
        std::string name(win::MAX_VALUE_NAME + 1, '\0');
        win::DWORD nameSize = static_cast<win::DWORD>(name.size()), type = 0, size = 0;
        if (win::RegEnumValue(key, index, name.data(), &nameSize, nullptr, &type, nullptr, &size) != 0) break;
        name.resize(nameSize);
        if (bOnlyOne && win::ToLower(name) != win::ToLower(sOnlyName)) continue;
        RawValue raw{name, type, std::vector<win::BYTE>(size)};
        if (win::RegQueryValueEx(key, name.c_str(), nullptr, &type, raw.Data.data(), &size) != 0) continue;
        raw.Data.resize(size);
        raw.lType = type;
        RawValues[id][win::ToLower(name)] = std::move(raw);
    }
    win::RegCloseKey(key);
}

bool ShieldSnapshots::RestoreValue(int id, const std::string& sValueName) {
    if (id < 0 || id >= kShieldPathCount) return false;
    const ShieldLocation location = LocationOf(id);
    if (!KeepsRawValues(location) || !RegLists[id]) return false;
    const auto found = RawValues[id].find(win::ToLower(sValueName));
    if (found == RawValues[id].end()) return false;
    const RawValue& raw = found->second;
    win::HKEY root = nullptr;
    std::string subKey;
    win::HKEY key = nullptr;
    if (!win::SplitRegistryPath(location.sPath, root, subKey)) return false;
    const win::LONG opened = win::RegOpenKeyEx(root, subKey.c_str(), 0, win::KEY_SET_VALUE, &key);
    if (opened != 0) win::Raise(opened, "Engine", "Unable to open " + location.sPath);
    const win::LONG code = win::RegSetValueEx(key, raw.sName.c_str(), 0, raw.lType, raw.Data.data(),
                                              static_cast<win::DWORD>(raw.Data.size()));
    win::RegCloseKey(key);
    if (code != 0) win::Raise(code, "Engine", "Unable to restore " + raw.sName);
    return true;
}

void ShieldSnapshots::FillSheildData(SHEILD_TYPE s) {
    if (s == Hosts) {
        FSO().CopyFile(SystemHostsFile(), HostsCopyFile(), true);
        return;
    }
    for (int id : LocationsOfShield(s)) FillLocation(id);
}

void ShieldSnapshots::RefreshLocation(int id) {
    if (id < 0 || id >= kShieldPathCount) return;
    const ShieldLocation location = LocationOf(id);
    if (location.Shield == Hosts) {
        // A line added since the report that asked for this refresh is waiting to be reported.
        if (FSO().FileExists(HostsCopyFile()) && !GetChange(static_cast<std::int16_t>(id)))
            FSO().CopyFile(SystemHostsFile(), HostsCopyFile(), true);
        return;
    }
    // Only what has gone is dropped: an entry that came since the report stays outside the
    // snapshot, so its own report still finds it.
    if (location.bFolder) {
        if (!PathLists[id]) return;
        std::unordered_set<std::string> fresh;
        for (const std::string& path : ReadFolderLocation(location)) fresh.insert(ComparedPath(location.sPath, path));
        std::erase_if(*PathLists[id],
                      [&](const std::string& path) { return !fresh.count(ComparedPath(location.sPath, path)); });
        return;
    }
    if (!RegLists[id]) return;
    std::unordered_set<std::string> fresh, names;
    for (const REG_ENTRY& entry : ReadRegLocation(location)) {
        fresh.insert(Compared(location.Shield, entry));
        names.insert(win::ToLower(entry.sItem[1]));
    }
    std::erase_if(*RegLists[id], [&](const REG_ENTRY& entry) { return !fresh.count(Compared(location.Shield, entry)); });
    std::erase_if(RawValues[id], [&](const auto& raw) { return !names.count(raw.first); });
}

void ShieldSnapshots::EraseSheildData(SHEILD_TYPE s) {
    if (s == Hosts) {
        const std::string sCopy = HostsCopyFile();
        if (FSO().FileExists(sCopy)) FSO().DeleteFile(sCopy, true);
        return;
    }
    if (s == ALL_MONITOR) {
        for (SHEILD_TYPE each : {ACTIVEX, FAVORITES_MONITOR, IEHIJACK, STARTUP_MONITOR, Hosts, BHO}) EraseSheildData(each);
        return;
    }
    for (int id : LocationsOfShield(s)) {
        RegLists[id].reset();
        PathLists[id].reset();
        RawValues[id].clear();
    }
}

void ShieldSnapshots::Add2SheildData(const ALERT_INFO& sItem) {
    const int id = sItem.Path_ID;
    try {
        if (!IsShieldPathId(id)) return;
        const SHEILD_TYPE shield = ShieldOfPath(id);
        if (shield == Hosts) {
            // The copy is the hosts file of the platform, whichever of the two ids the record has.
            win::TextStream stream = FSO().OpenTextFile(HostsCopyFile(), win::ForAppending, true);
            // A trimmed entry that begins with "#" would read back as a comment and be reported
            // again; a leading blank keeps it an entry.
            const bool bLooksLikeComment = !sItem.sAlertItem.empty() && sItem.sAlertItem[0] == '#';
            stream.WriteLine(bLooksLikeComment ? " " + sItem.sAlertItem : sItem.sAlertItem);
            stream.Close();
            return;
        }
        if (IsFolderPath(id)) {
            // An erased snapshot stores nothing: the change comes back with the next report.
            if (PathLists[id]) PathLists[id]->push_back(sItem.sAlertItem);
            return;
        }
        if (!RegLists[id]) return;
        REG_ENTRY entry;
        const REG_ITEM& reg = sItem.sAlertItemReg;
        if (shield == STARTUP_MONITOR) {
            entry.sItem[1] = reg.RegValueName;
            entry.sItem[2] = reg.RegValueValue;
        } else if (shield == IEHIJACK) {
            entry.sItem[0] = reg.RegPath;
            entry.sItem[1] = reg.RegValueName;
            entry.sItem[2] = reg.RegValueValue;
        } else {
            entry.sItem[0] = reg.RegKeyName;
            entry.sItem[1] = reg.RegValueName;
        }
        RegLists[id]->push_back(std::move(entry));
        // An accepted value is what a later block puts back.
        if (shield == STARTUP_MONITOR || shield == IEHIJACK) ReadRawValues(id, reg.RegValueName, true);
    } catch (...) {
        LogError(std::current_exception(), "Add2SheildData", "");
    }
}

ALERT_INFOS ShieldSnapshots::GetChange(std::int16_t iShieldPathID) {
    ALERT_INFOS result = std::vector<ALERT_INFO>(1);
    const int id = iShieldPathID;
    try {
        if (!IsShieldPathId(id)) return result;
        const ShieldLocation location = LocationOf(id);
        if (location.Shield == Hosts) {
            // Each hosts location compares its own file, whichever the platform watches.
            result = GetAddedHosts(location, HostsCopyOf(location), HostsFileOf(location));
        } else if (location.bFolder) {
            const std::vector<std::string> fresh = ReadFolderLocation(location);
            result = GetAddedItemsStr(location, fresh);
        } else {
            // The read yields to the message loop; a nested call may replace the snapshot, and the
            // comparison below uses whatever the snapshot is afterwards.
            const REG_ENTRIES fresh = ReadRegLocation(location);
            result = GetAddedItems(location, fresh);
        }
    } catch (...) {
        LogError(std::current_exception(), "GetChange", "");
    }
    return result;
}

ALERT_INFOS ShieldSnapshots::GetAddedItems(const ShieldLocation& location, const REG_ENTRIES& fresh) {
    std::size_t i = 0;
    try {
        const std::optional<REG_ENTRIES>& stored = RegLists[location.ShieldPathId];
        if (!fresh.empty() && !stored) RaiseSubscript();
        std::unordered_set<std::string> known;
        // The previous data of a browser page or start-up value, by the value's name.
        std::unordered_map<std::string, std::string> previous;
        if (stored) {
            for (const REG_ENTRY& entry : *stored) {
                known.insert(Compared(location.Shield, entry));
                if (location.Shield == IEHIJACK || location.Shield == STARTUP_MONITOR) {
                    previous.emplace(win::ToLower(entry.sItem[1]), entry.sItem[2]);
                }
            }
        }
        std::vector<ALERT_INFO> added;
        for (i = 0; i < fresh.size(); ++i) {
            const REG_ENTRY& entry = fresh[i];
            if (known.count(Compared(location.Shield, entry))) continue;
            ALERT_INFO& alert = added.emplace_back();
            alert.Shield_type = location.Shield;
            alert.Path_ID = location.ShieldPathId;
            alert.Shield_Path = location.sPath;
            alert.SAlertItemType = "REG";
            REG_ITEM& reg = alert.sAlertItemReg;
            switch (location.Shield) {
                case BHO:
                case LSP:
                case SERVICES:
                    reg.RegPath = location.sPath;
                    reg.RegKeyName = entry.sItem[0];
                    break;
                case IE_TOOLBAR:
                    reg.RegPath = location.sPath;
                    reg.RegKeyName = entry.sItem[0];
                    reg.RegValueName = entry.sItem[1];
                    break;
                case IEHIJACK:
                    if (IsBrowserPage(entry.sItem[1])) {
                        reg.RegPath = entry.sItem[0];
                        reg.RegValueName = entry.sItem[1];
                        reg.RegValueValue = entry.sItem[2];
                        const auto before = previous.find(win::ToLower(entry.sItem[1]));
                        if (before != previous.end()) alert.sOriginalItem = before->second;
                    }
                    break;
                default:
                    reg.RegPath = entry.sItem[0];
                    reg.RegValueName = entry.sItem[1];
                    reg.RegValueValue = entry.sItem[2];
                    // A start-up value that held other data before: blocking puts that back.
                    if (location.Shield == STARTUP_MONITOR && !entry.sItem[0].empty()) {
                        const auto before = previous.find(win::ToLower(entry.sItem[1]));
                        if (before != previous.end()) alert.sOriginalItem = before->second;
                    }
                    break;
            }
        }
        if (added.empty()) return std::nullopt;
        return added;
    } catch (...) {
        LogError(std::current_exception(), "GetAddedItems", "i=" + std::to_string(i) + " j=0");
        return std::nullopt;
    }
}

ALERT_INFOS ShieldSnapshots::GetAddedItemsStr(const ShieldLocation& location, const std::vector<std::string>& fresh) {
    std::size_t i = 0;
    try {
        const std::optional<std::vector<std::string>>& stored = PathLists[location.ShieldPathId];
        if (!fresh.empty() && !stored) RaiseSubscript();
        std::unordered_set<std::string> known;
        if (stored)
            for (const std::string& path : *stored) known.insert(ComparedPath(location.sPath, path));
        const std::string sFolder = WithoutTrailingSlash(location.sPath);
        std::vector<ALERT_INFO> added;
        for (i = 0; i < fresh.size(); ++i) {
            const std::string& path = fresh[i];
            if (known.count(ComparedPath(location.sPath, path))) continue;
            if (location.Shield == ACTIVEX) {
                const std::string ext = win::ToUpper(FSO().GetExtensionName(path));
                if (ext != "OCX" && ext != "DLL") continue;
            }
            ALERT_INFO& alert = added.emplace_back();
            alert.Path_ID = location.ShieldPathId;
            alert.Shield_Path = sFolder;
            alert.Shield_type = location.Shield;
            alert.SAlertItemType = "FOLDER";
            alert.sAlertItem = path;
        }
        if (added.empty()) return std::nullopt;
        return added;
    } catch (...) {
        LogError(std::current_exception(), "GetAddedItemsStr", "i=" + std::to_string(i) + " j=0");
        return std::nullopt;
    }
}

ALERT_INFOS ShieldSnapshots::GetAddedHosts(const ShieldLocation& location, const std::string& sCopy,
                                           const std::string& sHosts) {
    try {
        // Read and compared on a thread of their own while this one, the program's window thread,
        // goes on with its messages: a report from elsewhere may be handled meanwhile, as during a
        // registry read.
        auto work = std::async(std::launch::async,
                               [location, sCopy, sHosts] { return AddedHosts(location, sCopy, sHosts); });
        while (work.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) win::DoEvents();
        std::vector<ALERT_INFO> added = work.get();
        if (added.empty()) return std::nullopt;
        return added;
    } catch (...) {
        LogError(std::current_exception(), "GetAddedHosts", "");
        return std::nullopt;
    }
}

}  // namespace shields
