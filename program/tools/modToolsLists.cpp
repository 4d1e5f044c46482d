/*
 * Builds the lists the tools page shows, one function per kind. Start-up entries come from the Run
 * keys, both Startup folders, and the Load and Run values of win.ini's [Windows] section. Helper
 * objects, toolbars and catalog providers come from ActiveXReader records, which ItemOf turns into
 * TOOL_ITEMs. Hosts entries come from parsing the hosts file line by line. GetToolInfo calls the
 * List of the kind that ToolKindOf gives and packs its items with a 16-bit count.
 */
#include "program/tools/modToolsLists.h"

#include <algorithm>
#include <limits>

#include "common/VBRuntime.h"
#include "common/ErrorTrap.h"
#include "common/modFileFolder.h"
#include "common/modMain.h"
#include "os/shell/CsidlFolders.h"
#include "os/files/FileSystemObject.h"
#include "os/files/PrivateProfile.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"
#include "program/modules/modFileFolder.h"
#include "program/modules/modReg.h"
#include "program/tools/ActiveXSource.h"
#include "program/tools/ReadOnlyRegistry.h"
#include "program/tools/ToolKinds.h"

namespace modTools {

namespace tools = vantrell::tools;

namespace {

struct RunKey {
    const char* key;
    const char* label;
};

// The label becomes the entry's Location, which ListStartupItems shows after "Location:".
constexpr RunKey kRunKeys[] = {
    {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "User Run"},
    {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Machine Run"},
    {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "Machine RunOnce"},
    {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx", "Machine RunOnceEx"},
    {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices", "Machine RunServices"},
};

std::string LastComponent(const std::string& path) {
    // Either kind of slash ends the folder part, so C:\a\b.exe gives b.exe; a text with no slash
    // is returned whole.
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void AddFolderEntries(int csidl, const char* label, std::vector<STARTUP_ITEM>& items) {
    std::string folder = modFileFolder::getFolderIDLocation(csidl);
    if (folder.empty()) return;
    // The files come back as one text joined by *, which is split here; empty parts are skipped.
    const std::string list = modFileFolder::Program::GetAllFilesFolders(folder, false, "*.*");
    win::FileSystemObject fso;
    for (const std::string& part : win::Split(list, '*')) {
        if (part.empty()) continue;
        // Files whose last three letters are ini in any case, such as desktop.ini, are not
        // start-up entries.
        const std::string tail = win::ToLower(part.substr(part.size() >= 3 ? part.size() - 3 : 0));
        if (tail == "ini") continue;
        items.push_back({fso.GetFileName(part), label, "", part, ""});
    }
}

void AddWinIniEntries(const char* key, const char* label, std::vector<STARTUP_ITEM>& items) {
    const std::string winIni = modFileFolder::GetWindowsFolder() + "\\win.ini";
    // The value is read into 500 bytes, so a longer one is cut. A missing value gives the empty
    // default and no entries.
    char buffer[500] = {};
    win::GetPrivateProfileString("Windows", key, "", buffer, sizeof buffer, winIni.c_str());
    std::string text = buffer;
    text = modMain::StripNulls(text);
    for (const std::string& token : WinIniTokens(text)) items.push_back({LastComponent(token), label, "", token, ""});
}

TOOL_ITEM ItemOf(const ACTIVEX_INFO& r) {
    // Without a description (a catalog entry never has one) nothing follows the module.
    return {r.Name, r.Description.empty() ? r.Path : r.Path + "   :" + r.Description, r.Path, "", r.CLSID};
}

}  // namespace

std::vector<std::string> WinIniTokens(const std::string& sText) {
    std::vector<std::string> tokens;
    std::string current;
    // The appended blank flushes the last token. Runs of blanks, commas and tabs give no empty
    // tokens, so "a.exe, b.exe" gives a.exe and b.exe.
    for (const char c : sText + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return tokens;
}

bool SplitHostsLine(const std::string& sLine, HOSTS_ENTRY& Entry) {
    // Only a line whose very first character is # counts as a comment. An empty line gives no
    // entry.
    if (sLine.empty() || sLine[0] == '#') return false;
    std::string line = sLine;
    std::replace(line.begin(), line.end(), '\t', ' ');
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = VBRuntime::Trim(line);
    const auto blank = line.find(' ');
    if (blank == std::string::npos) {
        Entry = {"", line};
    } else {
        Entry = {VBRuntime::Trim(line.substr(0, blank)), VBRuntime::Trim(line.substr(blank + 1))};
    }
    return true;
}

std::string CatalogProviderName(const std::string& sEntryKey) {
    try {
        std::string text = modReg::GetBinaryValueText(sEntryKey, "PackedCatalogItem", "");
        // The last .DLL in any case marks the end of the file name. The text from the last
        // backslash before it through .DLL is kept, so ...\system32\x.dll gives x.dll. When either
        // is missing, the whole text is kept up to its first NUL.
        const size_t dll = win::ToUpper(text).rfind(".DLL");
        if (dll != std::string::npos && dll > 0) {
            const size_t slash = text.rfind('\\', dll - 1);
            if (slash != std::string::npos) text = text.substr(slash + 1, dll + 4 - (slash + 1));
        }
        return text.substr(0, text.find('\0'));
    } catch (...) {
        // Any exception while reading or cutting the value names the provider UnKnown.
        return "UnKnown";
    }
}

std::vector<STARTUP_ITEM> loadStartup() {
    std::vector<STARTUP_ITEM> items;
    for (const RunKey& run : kRunKeys) {
        for (const auto& [name, data] : tools::KeyValues(run.key))
            items.push_back({name, run.label, run.key, "", data});
    }
    AddFolderEntries(win::CSIDL_STARTUP, "User Startup Folder", items);
    AddFolderEntries(win::CSIDL_COMMON_STARTUP, "Common Startup Folder", items);
    AddWinIniEntries("Load", "Windows INI Load", items);
    AddWinIniEntries("Run", "Windows INI Run", items);
    return items;
}

std::vector<HOSTS_ENTRY> GetHostsValues() {
    vantrell::ErrorTrap trap("GetHostsValues");
    return trap.guard(std::vector<HOSTS_ENTRY>{}, [] {
        std::vector<HOSTS_ENTRY> entries;
        win::FileSystemObject fso;
        win::TextStream stream = fso.OpenTextFile(modFileFolder::Program::HostsFilePath());
        std::size_t read = 0;
        while (!stream.AtEndOfStream()) {
            HOSTS_ENTRY entry;
            const std::string line = stream.ReadLine();
            // The count adds one to each line's length for its line break. Once the count passes
            // kMaxHostsFileSize, the read raises and is abandoned.
            read += line.size() + 1;
            if (read > modFileFolder::Program::kMaxHostsFileSize)
                win::Raise(win::vbErrPathFileAccess, "Vantrell", "Path/File access error");
            if (SplitHostsLine(line, entry)) entries.push_back(std::move(entry));
        }
        stream.Close();
        return entries;
    });
}

std::vector<TOOL_ITEM> ListHelperObjects() {
    std::vector<TOOL_ITEM> items;
    // In mode 0, each sub-key of kBhoKey names a class.
    for (const auto& r : tools::ActiveXReader().LoadRegActiveX(kBhoKey, 0)) items.push_back(ItemOf(r));
    return items;
}

std::vector<TOOL_ITEM> ListToolbars() {
    std::vector<TOOL_ITEM> items;
    // In mode 1, each value name of kToolbarKey is a class identifier.
    for (const auto& r : tools::ActiveXReader().LoadRegActiveX(kToolbarKey, 1)) items.push_back(ItemOf(r));
    return items;
}

std::vector<TOOL_ITEM> ListProviders() {
    std::vector<TOOL_ITEM> items;
    for (auto r : tools::ActiveXReader().LoadRegActiveX(kCatalogEntriesKey, 0)) {
        // The entry's sub-key name becomes both CLSID and Name, and the provider file comes from
        // its PackedCatalogItem. Clearing the description keeps ItemOf from appending anything
        // after the path.
        r.Path = CatalogProviderName(std::string(kCatalogEntriesKey) + "\\" + r.CLSID);
        r.Name = r.CLSID;
        r.Description.clear();
        items.push_back(ItemOf(r));
    }
    return items;
}

std::vector<TOOL_ITEM> ListStartupItems() {
    std::vector<TOOL_ITEM> items;
    for (const STARTUP_ITEM& s : loadStartup()) {
        // A registry entry shows the command it starts.
        const std::string shown = s.Path.empty() ? s.Command : s.Path;
        TOOL_ITEM item{s.Name, shown + "   Location:" + s.Location, s.Path, s.RegKey, ""};
        // The two win.ini kinds get their own Id, so they can be told apart from the other items
        // of the same list.
        if (s.Location == "Windows INI Load") item.Id = kWinIniLoad;
        if (s.Location == "Windows INI Run") item.Id = kWinIniRun;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<TOOL_ITEM> ListHostsEntries() {
    std::vector<TOOL_ITEM> items;
    for (const HOSTS_ENTRY& h : GetHostsValues()) {
        // Blank lines parse to two empty fields and are dropped. Hosts is shown as the item's name
        // and IP as its text.
        if (h.IP.empty() && h.Hosts.empty()) continue;
        items.push_back({h.Hosts, h.IP, "", "", ""});
    }
    return items;
}

TOOL_LIST GetToolInfo(TOOL_TYPE t) {
    vantrell::ErrorTrap trap("GetToolInfo");
    return trap.guard(TOOL_LIST{}, [&] {
        const ToolKind* kind = ToolKindOf(t);
        std::vector<TOOL_ITEM> items = kind != nullptr ? kind->List() : std::vector<TOOL_ITEM>{};
        TOOL_LIST list;
        // No items returns the default list untouched, ToolType included.
        if (items.empty()) return list;
        // Count is 16-bit: 32767 items fit, and 32768 raise Overflow.
        if (items.size() > static_cast<size_t>(std::numeric_limits<std::int16_t>::max()))
            throw win::RuntimeError(win::vbErrOverflow, "Vantrell", "Overflow");
        list.Count = static_cast<std::int16_t>(items.size());
        list.Items = std::move(items);
        list.ToolType = t;
        return list;
    });
}

}  // namespace modTools
