/*
 * Keeps the program settings in the current user's registry under one subkey per section, read and
 * written through CRegister. A value that is missing or malformed reads as its default. The
 * allowed, blocked and ignore lists are CRLF text files in the application folder, read whole and
 * rewritten whole through a temporary file. The quarantine list is the set of subfolder names in
 * the quarantine path. SwitchShield starts or stops a shield through the engine and keeps a
 * running flag for three of them.
 */
#include "tests/program/shell/ShellSettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/modMain.h"
#include "os/files/FileSystemObject.h"
#include "os/files/FindFiles.h"
#include "os/files/FileAttributes.h"
#include "os/machine/Paths.h"
#include "os/registry/Registry.h"
#include "os/road/internal/Road.h"
#include "program/modules/CRegister.h"
#include "program/modules/modMain.h"

namespace vantrell::shell {

namespace {

// Section names begin with a backslash, so joining them to this key forms each subkey path.
const std::string kSettingsKey = "Software\\Vantrell\\Settings";

// `def` is handed to REGGetSetting as the default for a missing value.
std::string Get(const char* section, const char* value, const std::string& def) {
    return CRegister().REGGetSetting(win::HKEY_CURRENT_USER, kSettingsKey + section, value, def);
}

// A false return from REGSaveSetting becomes a RuntimeError naming the value.
void Put(const char* section, const char* value, const std::string& text) {
    if (!CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, kSettingsKey + section, value, text))
        throw win::RuntimeError(5, "Vantrell", std::string("Unable to save the setting ") + value);
}

// The comparison ignores case, so the "True" and "False" that SaveSettings writes read back. Any
// other text, such as "yes", gives `def`.
bool GetBool(const char* section, const char* value, bool def) {
    std::string text = Get(section, value, def ? "true" : "false");
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "true") return true;
    if (text == "false") return false;
    return def;
}

// The whole text must be a number within [low, high], otherwise `def` is returned. For example
// "12x" stops after two characters and gives `def`, and an Hour of "30" falls outside 0 to 23 and
// gives 12. Text std::stol cannot parse throws, and that is caught the same way.
long GetLong(const char* section, const char* value, long def, long low, long high) {
    const std::string text = Get(section, value, std::to_string(def));
    try {
        size_t used = 0;
        const long n = std::stol(text, &used);
        if (used == text.size() && n >= low && n <= high) return n;
    } catch (...) {
    }
    return def;
}

const char* Bool(bool b) { return b ? "True" : "False"; }

}  // namespace

void ShellSettingsStore::LoadSettings(bool) {
    ProgramSettingsRecord& s = settings_;
    const char* gen = "\\General Settings";
    const char* sch = "\\Schedule Settings";
    const char* upd = "\\Live Update";
    const char* shi = "\\System Shields";
    const char* sta = "\\Status";
    // The defaults below apply when the registry has no value or when its value fails the checks
    // in GetBool or GetLong.
    s.IsStartMinimized = GetBool(gen, "Is Start Minimized", false);
    s.Language = Get(gen, "Language", "English");
    s.LogFilesPath = Get(gen, "Log Files Path", modMain::AppPath());
    s.QurantinePath = Get(gen, "Qurantine Path", modMain::AppPath() + "\\Quarantine");
    s.ScheduleType = static_cast<int>(GetLong(sch, "Schedule Type", 0, 0, 3));
    s.Day = static_cast<int>(GetLong(sch, "Day", 1, 1, 31));
    s.DayName = Get(sch, "Day Name", "Monday");
    s.Hour = static_cast<int>(GetLong(sch, "Hour", 12, 0, 23));
    s.Minute = static_cast<int>(GetLong(sch, "Minute", 0, 0, 59));
    s.Am = GetBool(sch, "Am", true);
    s.PM = GetBool(sch, "PM", false);
    s.IsUpdateManual = GetBool(upd, "Is Update Manual", true);
    s.IsUpdateUpdateAtStartUp = GetBool(upd, "Is Update Update At StartUp", false);
    s.IsUpdateAtTime = GetBool(upd, "Is Update At Time", false);
    s.UpdateTimeHour = static_cast<int>(GetLong(upd, "Update Time Hour", 12, 0, 23));
    s.UpdateTimeMinutes = static_cast<int>(GetLong(upd, "Update Time Minutes", 0, 0, 59));
    s.IsUpdateAM = GetBool(upd, "Is Update AM", true);
    s.IsUpdatePM = GetBool(upd, "Is Update PM", false);
    s.IsStartUpShieldEnabled = GetBool(shi, "Is StartUp Shield Enabled", false);
    s.IsHijackShieldEnabled = GetBool(shi, "Is Hijack Shield Enabled", true);
    s.IsFavoritesShieldEnabled = GetBool(shi, "Is Favorites Shield Enabled", true);
    s.IsMemoryShieldEnabled = GetBool(shi, "Is Memory Shield Enabled", true);
    // The counters are limited to 0 through 32767 on read, and anything outside that range reads
    // as 0.
    s.NumberOfScans = GetLong(sta, "Number Of Scans", 0, 0, 32767);
    s.LastSystemScan = Get(sta, "Last System Scan", "Not Yet!.");
    s.NumberOfDetectedThreats = GetLong(sta, "Number of detected Threats", 0, 0, 32767);
    s.NumberOfIgnoredThreats = GetLong(sta, "Number Of Ignored Threats", 0, 0, 32767);
    s.NumberOfQuarantinedThreats = GetLong(sta, "Number Of Quarantined Threats", 0, 0, 32767);
    s.NumberOfRemovedThreats = GetLong(sta, "Number Of Removed Threats", 0, 0, 32767);
}

void ShellSettingsStore::SaveSettings() {
    const ProgramSettingsRecord& s = settings_;
    const char* gen = "\\General Settings";
    const char* sch = "\\Schedule Settings";
    const char* upd = "\\Live Update";
    const char* shi = "\\System Shields";
    const char* sta = "\\Status";
    // Every value is written even when one fails; the first failure is raised afterwards.
    std::exception_ptr first;
    auto put = [&](const char* section, const char* value, const std::string& text) {
        try {
            Put(section, value, text);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    };
    put(gen, "Is Start Minimized", Bool(s.IsStartMinimized));
    put(gen, "Language", s.Language);
    put(gen, "Log Files Path", s.LogFilesPath);
    put(gen, "Qurantine Path", s.QurantinePath);
    put(sch, "Schedule Type", std::to_string(s.ScheduleType));
    put(sch, "Day", std::to_string(s.Day));
    put(sch, "Day Name", s.DayName);
    put(sch, "Hour", std::to_string(s.Hour));
    put(sch, "Minute", std::to_string(s.Minute));
    put(sch, "Am", Bool(s.Am));
    put(sch, "PM", Bool(s.PM));
    put(upd, "Is Update Manual", Bool(s.IsUpdateManual));
    put(upd, "Is Update Update At StartUp", Bool(s.IsUpdateUpdateAtStartUp));
    put(upd, "Is Update At Time", Bool(s.IsUpdateAtTime));
    put(upd, "Update Time Hour", std::to_string(s.UpdateTimeHour));
    put(upd, "Update Time Minutes", std::to_string(s.UpdateTimeMinutes));
    put(upd, "Is Update AM", Bool(s.IsUpdateAM));
    put(upd, "Is Update PM", Bool(s.IsUpdatePM));
    put(shi, "Is StartUp Shield Enabled", Bool(s.IsStartUpShieldEnabled));
    put(shi, "Is Hijack Shield Enabled", Bool(s.IsHijackShieldEnabled));
    put(shi, "Is Favorites Shield Enabled", Bool(s.IsFavoritesShieldEnabled));
    put(shi, "Is Memory Shield Enabled", Bool(s.IsMemoryShieldEnabled));
    put(sta, "Number Of Scans", std::to_string(s.NumberOfScans));
    put(sta, "Last System Scan", s.LastSystemScan);
    put(sta, "Number of detected Threats", std::to_string(s.NumberOfDetectedThreats));
    put(sta, "Number Of Ignored Threats", std::to_string(s.NumberOfIgnoredThreats));
    put(sta, "Number Of Quarantined Threats", std::to_string(s.NumberOfQuarantinedThreats));
    put(sta, "Number Of Removed Threats", std::to_string(s.NumberOfRemovedThreats));
    // The exception is raised only after every value has been tried.
    if (first) std::rethrow_exception(first);
}

// Only the allowed, blocked and ignore lists have a file. Any other type gets an empty path.
std::string ShellSettingsStore::ListFile(LIST_TYPE iList) {
    if (iList == ALLOWED_LIST) return modMain::AppPath() + "\\AList.lst";
    if (iList == BLOCKED_LIST) return modMain::AppPath() + "\\BList.lst";
    if (iList == IGNORE_LIST) return modMain::AppPath() + "\\IgList.lst";
    return "";
}

std::vector<std::string> ShellSettingsStore::ReadList(LIST_TYPE iList) {
    std::vector<std::string> items;
    // The quarantine list is not a file: it is the names of the subfolders of QurantinePath. Plain
    // files, "." and ".." are skipped.
    if (iList == QUARANTINE_LIST) {
        std::string folder = settings_.QurantinePath;
        if (folder.empty()) return items;
        // Adds the separator so the search pattern becomes "folder\*".
        if (folder.back() != '\\') folder += '\\';
        win::WIN32_FIND_DATA data;
        const win::HANDLE find = win::FindFirstFile((folder + "*").c_str(), &data);
        // A quarantine folder that is missing or cannot be searched gives an empty list.
        if (find == win::INVALID_HANDLE_VALUE) return items;
        do {
            const std::string name = data.cFileName;
            if ((data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0 && name != "." && name != "..")
                items.push_back(name);
        } while (win::FindNextFile(find, &data));
        win::FindClose(find);
        return items;
    }
    const auto host = win::HostPath(ListFile(iList));
    // When HostPath gives no host file, the list is empty.
    if (!host) return items;
    std::ifstream in(*host, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // Drops the CR of each CRLF line ending and skips blank lines, so a trailing newline adds
        // no item.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) items.push_back(line);
    }
    return items;
}

void ShellSettingsStore::WriteList(LIST_TYPE iList, const std::vector<std::string>& items) {
    const std::string file = ListFile(iList);
    auto host = win::WrittenHostPath(file);
    if (!host) throw win::RuntimeError(76, "Vantrell", "Path not found");
    const std::filesystem::path temp = host->string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const auto& item : items) out << item << "\r\n";
        out.flush();
        // Checks the stream after flushing, so a failed write is raised here and not lost.
        if (!out) throw win::RuntimeError(75, "Vantrell", "Path/File access error");
    }
    std::error_code ec;
    std::filesystem::rename(temp, *host, ec);
    // If the rename fails, the temporary file is removed before the error is raised.
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw win::RuntimeError(75, "Vantrell", "Path/File access error");
    }
}

// Additions to the quarantine list are ignored. No duplicate check is made, so the same item can
// be added twice.
void ShellSettingsStore::AddItemToList(LIST_TYPE iList, const std::string& sItem) {
    if (iList == QUARANTINE_LIST) return;
    auto items = ReadList(iList);
    items.push_back(sItem);
    WriteList(iList, items);
}

void ShellSettingsStore::RemoveItemFromList(LIST_TYPE iList, const std::string& sItem) {
    // Only the allowed and blocked lists accept removals, and std::erase removes every copy of the
    // item.
    if (iList != ALLOWED_LIST && iList != BLOCKED_LIST) return;
    auto items = ReadList(iList);
    std::erase(items, sItem);
    WriteList(iList, items);
}

std::string ShellSettingsStore::GetItemByIndex(const std::string& sIndex, LIST_TYPE iList) {
    const auto items = ReadList(iList);
    try {
        // A negative, non-numeric or out-of-range index gives "". For example, "2" on a two-item
        // list gives "".
        const long index = std::stol(sIndex);
        if (index >= 0 && static_cast<size_t>(index) < items.size()) return items[static_cast<size_t>(index)];
    } catch (...) {
    }
    return "";
}

std::string ShellSettingsStore::GetFullItemByIndex(const std::string& sIndex, LIST_TYPE iList) {
    // Returns exactly what GetItemByIndex returns.
    return GetItemByIndex(sIndex, iList);
}

// Clearing a list means deleting its file, found through ListFile.
void ShellSettingsStore::ClearList(LIST_TYPE iList) { win::FileSystemObject().DeleteFile(ListFile(iList)); }

void ShellSettingsStore::SwitchShield(SHEILD_TYPE iSheild, bool bOn) {
    // Only three shields have a running flag. For any other shield the pointer is null, and every
    // request goes to the engine.
    bool* flag = iSheild == STARTUP_MONITOR ? &running_.StartUp
               : iSheild == IEHIJACK        ? &running_.Hijack
               : iSheild == FAVORITES_MONITOR ? &running_.Favorites
                                              : nullptr;
    if (bOn) {
        // Starting a running shield, or stopping an idle one, does nothing.
        if (flag != nullptr && *flag) return;
        engine_.StartPreDefiendSheild(iSheild, hTextBox_);
        // The flag changes only after the engine call returns, so an engine call that throws
        // leaves it unchanged.
        if (flag != nullptr) *flag = true;
    } else {
        if (flag != nullptr && !*flag) return;
        engine_.StopPreDefiendSheild(iSheild, hTextBox_);
        if (flag != nullptr) *flag = false;
    }
}

}  // namespace vantrell::shell
