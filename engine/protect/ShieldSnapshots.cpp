#include "engine/protect/ShieldSnapshots.h"

#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modFileFolderLists.h"
#include "common/modFileFolder.h"
#include "common/modRegEnum.h"
#include "engine/platform/EngineFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "os/FileSystemObject.h"
#include "os/RuntimeError.h"
#include "os/Text.h"

namespace shields {

using namespace vantrell;

namespace {

[[noreturn]] void RaiseSubscript() {
    win::Raise(win::vbErrSubscriptOutOfRange, "Engine", "Subscript out of range");
}

void LogError(std::exception_ptr thrown, const std::string& sMethod, const std::string& sExtra) {
    ErrorLogObject().LoggError(CurrentError(thrown), sMethod, sExtra);
}

bool IsRegLocation(int id) { return (id >= 0 && id <= 5) || id == 10 || (id >= 14 && id <= 17); }
bool IsFolderLocation(int id) { return (id >= 6 && id <= 9) || id == 11; }

std::string WithoutTrailingSlash(std::string s) {
    if (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
}

// The text GetChange compares for a registry location: the sub-key's name for BHO, LSP and
// SERVICES, the value's name for IE_TOOLBAR, the data everywhere else.
int ComparedText(SHEILD_TYPE s) {
    switch (s) {
        case BHO:
        case LSP:
        case SERVICES: return 0;
        case IE_TOOLBAR: return 1;
        default: return 2;
    }
}

bool IsBrowserPage(const std::string& sName) {
    const std::string name = win::ToUpper(sName);
    return name == "LOCAL PAGE" || name == "SEARCH PAGE" || name == "START PAGE";
}

// A hosts file as GetChange compares it: trimmed entries, an empty element for every comment
// line, empty lines left out, and an empty element at the end. An empty or missing file raises.
std::vector<std::string> ReadHostsLines(const std::string& sPath) {
    std::vector<std::string> lines(1);
    win::TextStream stream = FSO().OpenTextFile(sPath, win::ForReading);
    do {
        const std::string line = stream.ReadLine();
        if (line.empty() || line[0] != '#') {
            if (line.empty()) continue;
            lines.back() = VBRuntime::Trim(line);
        }
        lines.emplace_back();
    } while (!stream.AtEndOfStream());
    stream.Close();
    return lines;
}

}  // namespace

REG_ENTRIES ReadRegLocation(const ShieldLocation& location) {
    REG_ENTRIES entries(1);
    std::vector<std::string> keys{location.sPath};
    const int id = location.ShieldPathId;
    if (id == 14 || id == 16 || id == 17)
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
    if (IsFolderLocation(id))
        PathLists[id] = ReadFolderLocation(location);
    else
        RegLists[id] = ReadRegLocation(location);
}

void ShieldSnapshots::FillSheildData(SHEILD_TYPE s) {
    switch (s) {
        case STARTUP_MONITOR:
            for (int id : {0, 1, 2, 3, 4, 5, 6, 7}) FillLocation(id);
            break;
        case FAVORITES_MONITOR:
            FillLocation(9);
            FillLocation(8);
            break;
        case IEHIJACK: FillLocation(10); break;
        case ACTIVEX: FillLocation(11); break;
        case BHO: FillLocation(14); break;
        case IE_TOOLBAR: FillLocation(15); break;
        case LSP: FillLocation(16); break;
        case SERVICES: FillLocation(17); break;
        case Hosts: FSO().CopyFile(SystemHostsFile(), HostsCopyFile(), true); break;
        default: break;
    }
}

void ShieldSnapshots::EraseSheildData(SHEILD_TYPE s) {
    auto erase = [this](std::initializer_list<int> ids) {
        for (int id : ids) {
            RegLists[id].reset();
            PathLists[id].reset();
        }
    };
    switch (s) {
        case STARTUP_MONITOR: erase({0, 1, 2, 3, 4, 5, 6, 7}); break;
        case FAVORITES_MONITOR: erase({9, 8}); break;
        case IEHIJACK: erase({10}); break;
        case ACTIVEX: erase({11}); break;
        case BHO: erase({14}); break;
        case IE_TOOLBAR: erase({15}); break;
        case LSP: erase({16}); break;
        case SERVICES: erase({17}); break;
        case Hosts: {
            const std::string sCopy = HostsCopyFile();
            if (FSO().FileExists(sCopy)) FSO().DeleteFile(sCopy, true);
            break;
        }
        case ALL_MONITOR:
            for (SHEILD_TYPE each : {ACTIVEX, FAVORITES_MONITOR, IEHIJACK, STARTUP_MONITOR, Hosts, BHO})
                EraseSheildData(each);
            break;
        default: break;
    }
}

void ShieldSnapshots::Add2SheildData(const ALERT_INFO& sItem) {
    const int id = sItem.Path_ID;
    try {
        if (id < 0 || id >= kShieldPathCount) return;
        if (id == 12 || id == 13) {
            // The copy is the hosts file of the platform, whichever of the two ids the record has.
            win::TextStream stream = FSO().OpenTextFile(HostsCopyFile(), win::ForAppending, true);
            // A trimmed entry that begins with "#" would read back as a comment and be reported
            // again; a leading blank keeps it an entry.
            const bool bLooksLikeComment = !sItem.sAlertItem.empty() && sItem.sAlertItem[0] == '#';
            stream.WriteLine(bLooksLikeComment ? " " + sItem.sAlertItem : sItem.sAlertItem);
            stream.Close();
            return;
        }
        if (IsFolderLocation(id)) {
            // An erased snapshot stores nothing: the change comes back with the next report.
            if (PathLists[id]) PathLists[id]->push_back(sItem.sAlertItem);
            return;
        }
        if (!RegLists[id]) return;
        REG_ENTRY entry;
        const REG_ITEM& reg = sItem.sAlertItemReg;
        if (id <= 5) {
            entry.sItem[1] = reg.RegValueName;
            entry.sItem[2] = reg.RegValueValue;
        } else if (id == 10) {
            entry.sItem[0] = reg.RegPath;
            entry.sItem[1] = reg.RegValueName;
            entry.sItem[2] = reg.RegValueValue;
        } else {
            entry.sItem[0] = reg.RegKeyName;
            entry.sItem[1] = reg.RegValueName;
        }
        RegLists[id]->push_back(std::move(entry));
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
        if (IsRegLocation(id)) {
            // The read yields to the message loop; a nested call may replace the snapshot, and the
            // comparison below uses whatever the snapshot is afterwards.
            const REG_ENTRIES fresh = ReadRegLocation(location);
            result = GetAddedItems(location, fresh);
        } else if (IsFolderLocation(id)) {
            const std::vector<std::string> fresh = ReadFolderLocation(location);
            result = GetAddedItemsStr(location, fresh);
        } else if (id == 12) {
            result = GetAddedHosts(location, EngineFolder() + "\\hosts.sam",
                                   modFileFolder::GetWindowsFolder() + "\\hosts.sam");
        } else {
            result = GetAddedHosts(location, EngineFolder() + "\\hosts",
                                   modFileFolder::GetSystemFolder() + "\\drivers\\etc\\hosts");
        }
    } catch (...) {
        LogError(std::current_exception(), "GetChange", "");
    }
    return result;
}

ALERT_INFOS ShieldSnapshots::GetAddedItems(const ShieldLocation& location, const REG_ENTRIES& fresh) {
    const int compared = ComparedText(location.Shield);
    std::size_t i = 0;
    try {
        const std::optional<REG_ENTRIES>& stored = RegLists[location.ShieldPathId];
        if (!fresh.empty() && !stored) RaiseSubscript();
        std::unordered_set<std::string> known;
        // The previous data of a browser page value, by the value's name.
        std::unordered_map<std::string, std::string> previous;
        if (stored) {
            for (const REG_ENTRY& entry : *stored) {
                known.insert(win::ToLower(entry.sItem[compared]));
                if (location.Shield == IEHIJACK) previous.emplace(win::ToLower(entry.sItem[1]), entry.sItem[2]);
            }
        }
        std::vector<ALERT_INFO> added;
        for (i = 0; i < fresh.size(); ++i) {
            const REG_ENTRY& entry = fresh[i];
            if (known.count(win::ToLower(entry.sItem[compared]))) continue;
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
            for (const std::string& path : *stored) known.insert(win::ToLower(path));
        const std::string sFolder = WithoutTrailingSlash(location.sPath);
        std::vector<ALERT_INFO> added;
        for (i = 0; i < fresh.size(); ++i) {
            const std::string& path = fresh[i];
            if (known.count(win::ToLower(path))) continue;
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
        const std::vector<std::string> copy = ReadHostsLines(sCopy);
        const std::vector<std::string> current = ReadHostsLines(sHosts);
        std::unordered_set<std::string> known;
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
        if (added.empty()) return std::nullopt;
        return added;
    } catch (...) {
        LogError(std::current_exception(), "GetAddedHosts", "");
        return std::nullopt;
    }
}

}  // namespace shields
