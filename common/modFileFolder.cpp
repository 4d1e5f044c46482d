#include "common/modFileFolder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string_view>

#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modMain.h"
#include "common/modReg.h"
#include "os/files/FileSystemObject.h"
#include "os/types/RuntimeError.h"
#include "os/shell/CsidlFolders.h"
#include "os/processes/SystemInfo.h"
#include "os/types/Text.h"
#include "os/processes/Threads.h"
#include "os/shell/UserProfile.h"
#include "os/types/WinError.h"

namespace modFileFolder {

namespace {

const char* const kCurrentVersion = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char* const kSystemFoldersText = "Unable to get the path of one of the system folders";

// A value ending in "\" (after trimming) loses that backslash; any other comes back as read.
std::string CutTrailingBackslash(const std::string& value) {
    const std::string trimmed = VBRuntime::Trim(value);
    if (!trimmed.empty() && trimmed.back() == '\\') return trimmed.substr(0, trimmed.size() - 1);
    return value;
}

std::string SystemFolderFallingBackOn(const std::string& windows) {
    vantrell::ErrorTrap trap("GetSystemFolder");
    trap.SetExtra("Unable to get the System folder Path.");
    return trap.guard(std::string(), [&] {
        std::string buffer(256, '\0');
        win::GetSystemDirectory(buffer.data(), 256);
        std::string folder = VBRuntime::Trim(modMain::StripNulls(buffer));
        if (folder.empty()) folder = windows + "\\system32";
        return CutTrailingBackslash(folder);
    });
}

std::string RegistryFolder(const std::string& key, const std::string& value) {
    return CutTrailingBackslash(modReg::GetRegValue(key, value));
}

using FolderSource = std::string (*)();

// Both deliverables fill their tables in the same order from the same sources; the order matters,
// as the system folder falls back on the Windows entry and two entries derive from earlier ones.
void FillTable(DIR_PATHS& d, FolderSource systemFolder, FolderSource programFiles,
               bool withUserProfile) {
    d.Windows = GetWindowsFolder();
    d.System = systemFolder();
    d.Temp = GetTemporaryFolder();
    d.ProgramFiles = programFiles();
    d.CommonFiles = getCommonFilesFolder();
    d.Desktop = getFolderIDLocation(win::CSIDL_DESKTOP);
    d.Programs = getFolderIDLocation(win::CSIDL_PROGRAMS);
    d.Personal = getFolderIDLocation(win::CSIDL_PERSONAL);
    d.Favorites = getFolderIDLocation(win::CSIDL_FAVORITES);
    if (withUserProfile) d.UserProfile = VBRuntime::Replace(win::ToUpper(d.Favorites), "\\FAVORITES", "");
    d.Startup = getFolderIDLocation(win::CSIDL_STARTUP);
    d.Recent = getFolderIDLocation(win::CSIDL_RECENT);
    d.SendTo = getFolderIDLocation(win::CSIDL_SENDTO);
    d.StartMenu = getFolderIDLocation(win::CSIDL_STARTMENU);
    d.DesktopDirectory = getFolderIDLocation(win::CSIDL_DESKTOPDIRECTORY);
    d.NetHood = getFolderIDLocation(win::CSIDL_NETHOOD);
    d.Fonts = getFolderIDLocation(win::CSIDL_FONTS);
    d.Templates = getFolderIDLocation(win::CSIDL_TEMPLATES);
    d.CommonStartMenu = getFolderIDLocation(win::CSIDL_COMMON_STARTMENU);
    d.CommonPrograms = getFolderIDLocation(win::CSIDL_COMMON_PROGRAMS);
    d.CommonStartup = getFolderIDLocation(win::CSIDL_COMMON_STARTUP);
    d.CommonDesktopDirectory = getFolderIDLocation(win::CSIDL_COMMON_DESKTOPDIRECTORY);
    d.AppData = getFolderIDLocation(win::CSIDL_APPDATA);
    d.PrintHood = getFolderIDLocation(win::CSIDL_PRINTHOOD);
    d.CommonFavorites = getFolderIDLocation(win::CSIDL_COMMON_FAVORITES);
    d.InternetCache = getFolderIDLocation(win::CSIDL_INTERNET_CACHE);
    d.Cookies = getFolderIDLocation(win::CSIDL_COOKIES);
    d.History = getFolderIDLocation(win::CSIDL_HISTORY);
    d.DownloadedProgramFiles = getDownloadedPF();
    d.LocalSettings = win::FileSystemObject().GetParentFolderName(d.History);
    d.CommonDocuments = getCommonDocuments();
}

// The macros in the order they are tested; the first one found in a path is the one expanded.
struct Macro {
    std::string_view name;
    // A view of the table (or of a constant): a scan cleans every path of the definitions.
    std::string_view (*value)(const DIR_PATHS& d);
};

constexpr std::array<Macro, 29> kMacros = {{
    {"%WIN%", [](const DIR_PATHS& d) -> std::string_view { return d.Windows; }},
    {"%SYS%", [](const DIR_PATHS& d) -> std::string_view { return d.System; }},
    {"%PF%", [](const DIR_PATHS& d) -> std::string_view { return d.ProgramFiles; }},
    {"%CF%", [](const DIR_PATHS& d) -> std::string_view { return d.CommonFiles; }},
    {"%TMP%", [](const DIR_PATHS& d) -> std::string_view { return d.Temp; }},
    {"%AD%", [](const DIR_PATHS& d) -> std::string_view { return d.AppData; }},
    {"%DESKTOP%", [](const DIR_PATHS& d) -> std::string_view { return d.Desktop; }},
    {"%PROGRAMS%", [](const DIR_PATHS& d) -> std::string_view { return d.Programs; }},
    {"%PERSONAL%", [](const DIR_PATHS& d) -> std::string_view { return d.Personal; }},
    {"%FAVORITES%", [](const DIR_PATHS& d) -> std::string_view { return d.Favorites; }},
    {"%STARTUP%", [](const DIR_PATHS& d) -> std::string_view { return d.Startup; }},
    {"%STARTMENU%", [](const DIR_PATHS& d) -> std::string_view { return d.StartMenu; }},
    {"%DESKTOPDIRECTORY%", [](const DIR_PATHS& d) -> std::string_view { return d.DesktopDirectory; }},
    {"%COMMON_STARTMENU%", [](const DIR_PATHS& d) -> std::string_view { return d.CommonStartMenu; }},
    {"%COMMON_PROGRAMS%", [](const DIR_PATHS& d) -> std::string_view { return d.CommonPrograms; }},
    {"%COMMON_STARTUP%", [](const DIR_PATHS& d) -> std::string_view { return d.CommonStartup; }},
    {"%COMMON_DESKTOPDIRECTORY%", [](const DIR_PATHS& d) -> std::string_view { return d.CommonDesktopDirectory; }},
    {"%COMMON_FAVORITES%", [](const DIR_PATHS& d) -> std::string_view { return d.CommonFavorites; }},
    {"%C%", [](const DIR_PATHS&) -> std::string_view { return "C:"; }},
    {"%ROOT%", [](const DIR_PATHS& d) -> std::string_view { return std::string_view(d.Windows).substr(0, 2); }},
    {"%USERPROFILE%", [](const DIR_PATHS& d) -> std::string_view { return d.UserProfile; }},
    {"%DOWNLOADED_PF%", [](const DIR_PATHS& d) -> std::string_view { return d.DownloadedProgramFiles; }},
    {"%FONTS%", [](const DIR_PATHS& d) -> std::string_view { return d.Fonts; }},
    {"%SEND_TO%", [](const DIR_PATHS& d) -> std::string_view { return d.SendTo; }},
    {"%RECENT%", [](const DIR_PATHS& d) -> std::string_view { return d.Recent; }},
    {"%INTERNET_CACHE%", [](const DIR_PATHS& d) -> std::string_view { return d.InternetCache; }},
    {"%HISTORY%", [](const DIR_PATHS& d) -> std::string_view { return d.History; }},
    {"%LOCAL_SETTINGS%", [](const DIR_PATHS& d) -> std::string_view { return d.LocalSettings; }},
    {"%COMMON_DOCUMENTS%", [](const DIR_PATHS& d) -> std::string_view { return d.CommonDocuments; }},
}};
// Each name is "%", a word without one, "%": the search for them relies on it.
static_assert(std::all_of(kMacros.begin(), kMacros.end(), [](const Macro& m) {
    return m.name.size() > 2 && m.name.front() == '%' && m.name.back() == '%' &&
           m.name.substr(1, m.name.size() - 2).find('%') == std::string_view::npos;
}));

// ASCII letters to upper case in place, a word of eight at a time: a scan cleans every path of
// the definitions. In each byte without its top bit, adding 0x1F sets the top bit from 'a' up and
// adding 0x05 from past 'z' up; no byte carries into the next.
void UpperInPlace(std::string& text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t low = word & (0x7F * kOnes);
        const std::uint64_t letters = (low + 0x1F * kOnes) & ~(low + 0x05 * kOnes) & ~word & (0x80 * kOnes);
        word -= letters >> 2;
        std::memcpy(p, &word, 8);
    }
    for (; n > 0; ++p, --n) *p = win::ToUpperAscii(*p);
}

// The first macro (in table order) the upper-cased path holds; null when there is none.
const Macro* FirstMacro(std::string_view upper) {
    // Every name is a "%" sign, a word without one and a "%" sign: one can only begin at one of
    // the path's signs and end at the next. A path holds a few: the piece from each sign to the
    // next is looked up once among the names before the earliest found so far (a scan cleans
    // every path of the definitions).
    const Macro* const table = kMacros.data();
    const Macro* found = table + kMacros.size();
    for (size_t at = upper.find('%'); at != std::string_view::npos && found != table;) {
        const size_t end = upper.find('%', at + 1);
        if (end == std::string_view::npos) break;
        const std::string_view piece(upper.data() + at, end + 1 - at);
        for (const Macro* macro = table; macro != found; ++macro) {
            if (macro->name.size() == piece.size() && macro->name == piece) {
                found = macro;
                break;
            }
        }
        at = end;
    }
    return found == table + kMacros.size() ? nullptr : found;
}

// The upper-cased path with the first macro found expanded, "" when there is none. `userProfile`,
// when given, supplies "%USERPROFILE%" instead of the table.
std::string ExpandFirstMacro(const std::string& upper, const DIR_PATHS& d,
                             const std::function<std::string()>& userProfile) {
    const Macro* const found = FirstMacro(upper);
    if (!found) return "";
    const Macro& macro = *found;
    if (userProfile && macro.name == "%USERPROFILE%") return VBRuntime::Replace(upper, macro.name, userProfile());
    return VBRuntime::Replace(upper, macro.name, macro.value(d));
}

// The same in place: `text` (upper-cased) gets every occurrence of its first macro replaced, or
// becomes "" when it holds none. The text after a replacement is searched on, the folder put in
// is not, as Replace does.
void ExpandFirstMacroIn(std::string& text, const DIR_PATHS& d) {
    const Macro* const found = FirstMacro(text);
    if (!found) {
        text.clear();
        return;
    }
    const std::string_view name = found->name;
    const std::string_view value = found->value(d);
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
}

}  // namespace

DIR_PATHS& DirPaths() {
    thread_local DIR_PATHS table;
    return table;
}

void InitDirPaths() {
    vantrell::ErrorTrap trap("InitDirPaths");
    trap.SetExtra(kSystemFoldersText);
    // The first failure stops the fill; later entries keep their previous values.
    trap.step([] { FillTable(DirPaths(), GetSystemFolder, GetProgramFilesFolder, true); });
}

std::string CleanDirString(const std::string& sPath) {
    std::string sCleaned;
    CleanDirString(sPath, sCleaned);
    return sCleaned;
}

void CleanDirString(const std::string& sPath, std::string& sCleaned) {
    // A scan cleans every path of the definitions: the trap and its text are made for an error
    // only, and the path is cleaned where the caller keeps its room from one path to the next.
    try {
        const bool bMacro = sPath.find('%') != std::string::npos;
        sCleaned.assign(sPath);
        if (!bMacro) return;
        UpperInPlace(sCleaned);
        ExpandFirstMacroIn(sCleaned, DirPaths());
    } catch (...) {
        vantrell::ErrorTrap trap("CleanDirString");
        trap.SetExtra(sPath);
        trap.fail(vantrell::CurrentError(std::current_exception()));
        sCleaned.clear();
    }
}

std::string GetWindowsFolder() {
    vantrell::ErrorTrap trap("GetWindowsFolder");
    trap.SetExtra("Unable to get the Windows folder Path.");
    return trap.guard(std::string(), [] {
        std::string buffer(256, '\0');
        win::GetWindowsDirectory(buffer.data(), 256);
        std::string folder = VBRuntime::Trim(modMain::StripNulls(buffer));
        return folder.empty() ? std::string("C:\\WINDOWS") : folder;
    });
}

std::string GetSystemFolder() { return SystemFolderFallingBackOn(DirPaths().Windows); }

std::string GetTemporaryFolder() {
    vantrell::ErrorTrap trap("GetTemporaryFolder");
    trap.SetExtra("Unable to get the Temp folder Path.");
    return trap.guard(std::string(), [] {
        constexpr win::DWORD kSize = 512;
        std::string buffer(kSize, '\0');
        const win::DWORD length = win::GetTempPath(kSize, buffer.data());
        // A length beyond the buffer is the size Windows needed; nothing was written then.
        if (length == 0 || length >= kSize) return std::string();
        return buffer.substr(0, length);
    });
}

std::string GetProgramFilesFolder() {
    // The engine's copy passes its failures over without a report.
    try {
        return RegistryFolder(kCurrentVersion, "ProgramFilesDir");
    } catch (...) {
        return "";
    }
}

std::string getFolderIDLocation(win::LONG lCSIDL) {
    vantrell::ErrorTrap trap("getFolderIDLocation");
    trap.SetExtra(kSystemFoldersText);
    return trap.guard(std::string(), [&] {
        std::string buffer(win::MAX_PATH, '\0');
        // The result code is not looked at: a folder Windows cannot resolve leaves the buffer empty.
        win::SHGetFolderPath(0, static_cast<int>(lCSIDL | win::CSIDL_FLAG_CREATE), nullptr, win::SHGFP_TYPE_CURRENT,
                             buffer.data());
        return CutTrailingBackslash(modMain::StripNulls(buffer));
    });
}

std::string getCommonFilesFolder() {
    vantrell::ErrorTrap trap("getCommonFilesFolder");
    trap.SetExtra(kSystemFoldersText);
    return trap.guard(std::string(), [] { return RegistryFolder(kCurrentVersion, "CommonFilesDir"); });
}

std::string getCommonDocuments() {
    vantrell::ErrorTrap trap("getCommonDocuments");
    trap.SetExtra(kSystemFoldersText);
    return trap.guard(std::string(), [] {
        const std::string favorites = getFolderIDLocation(win::CSIDL_COMMON_FAVORITES);
        const size_t cut = favorites.rfind('\\');
        if (cut == std::string::npos) {
            win::Raise(win::vbErrInvalidProcedureCall, "getCommonDocuments", "Invalid procedure call or argument");
        }
        return favorites.substr(0, cut) + "\\Documents";
    });
}

std::string getDownloadedPF() {
    vantrell::ErrorTrap trap("getDownloadedPF");
    trap.SetExtra(kSystemFoldersText);
    return trap.guard(std::string(), [] {
        return RegistryFolder(std::string(kCurrentVersion) + "\\Internet Settings", "ActiveXCache");
    });
}

namespace Program {

// One table for the process: the program runs its folder routines on its user-interface thread.
DIR_PATHS& DirPaths() {
    static DIR_PATHS table;
    return table;
}

void InitDirPaths() {
    vantrell::ErrorTrap trap("InitDirPaths");
    trap.SetExtra(kSystemFoldersText);
    trap.step([] { FillTable(DirPaths(), GetSystemFolder, GetProgramFilesFolder, false); });
}

std::string CleanDirString(const std::string& sPath) {
    vantrell::ErrorTrap trap("CleanDirString");
    return trap.guard(std::string(), [&] {
        const std::string expanded = ExpandFirstMacro(win::ToUpper(sPath), DirPaths(), GetUserProfileFolder);
        return expanded.empty() ? sPath : expanded;
    });
}

std::string GetSystemFolder() { return SystemFolderFallingBackOn(DirPaths().Windows); }

std::string GetProgramFilesFolder() {
    vantrell::ErrorTrap trap("GetProgramFilesFolder");
    trap.SetExtra("Unable to get The Program Files location.");
    std::string folder;
    trap.step([&] { folder = RegistryFolder(kCurrentVersion, "ProgramFilesDir"); });
    return folder;
}

std::string GetUserProfileFolder() {
    std::string buffer(255, '\0');
    win::DWORD size = 255;
    // The stand-in takes any token for the machine's one user; the process's own stands in for
    // the token of the process.
    if (!win::GetUserProfileDirectory(win::GetCurrentProcess(), buffer.data(), &size) &&
        win::GetLastError() == win::ERROR_MOD_NOT_FOUND) {
        win::Raise(win::vbErrFileNotFound, "Vantrell", "File not found: userenv.dll");
    }
    modMain::StripNulls(buffer);
    const std::string trimmed = VBRuntime::Trim(buffer);
    if (!trimmed.empty() && trimmed.back() == '\\') buffer = trimmed.substr(0, trimmed.size() - 1);
    return modMain::StripNulls(buffer);
}

}  // namespace Program

}  // namespace modFileFolder
