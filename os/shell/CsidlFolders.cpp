/*
 * Maps CSIDL numbers to Windows paths on the current machine and answers the shell's
 * special-folder calls from them. LayoutOf builds the base folders for the machine's OS kind, and
 * SpecialFolderPath appends a CSIDL's subfolder to them. ResolveSpecialFolder checks that path on
 * disk and creates it when asked. SHGetFolderPath, SHGetSpecialFolderPath and
 * SHGetSpecialFolderLocation all go through ResolveSpecialFolder, so in each of them a CSIDL the
 * machine lacks fails with E_INVALIDARG. kKnown lists the same thirty CSIDLs that
 * SpecialFolderPath has cases for, and KnownCsidls hands it out.
 */
#include "os/shell/CsidlFolders.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "os/files/MachineFiles.h"
#include "os/files/internal/FileCommon.h"
#include "os/types/WinError.h"

namespace win {


namespace {

// KnownCsidls returns this array as it stands, so a case added to SpecialFolderPath is only
// reported once it is added here as well.
constexpr int kKnown[] = {
    CSIDL_DESKTOP,        CSIDL_PROGRAMS,         CSIDL_PERSONAL,         CSIDL_FAVORITES,
    CSIDL_STARTUP,        CSIDL_RECENT,           CSIDL_SENDTO,           CSIDL_STARTMENU,
    CSIDL_DESKTOPDIRECTORY, CSIDL_NETHOOD,        CSIDL_FONTS,            CSIDL_TEMPLATES,
    CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTUP,  CSIDL_COMMON_DESKTOPDIRECTORY,
    CSIDL_APPDATA,        CSIDL_PRINTHOOD,        CSIDL_LOCAL_APPDATA,    CSIDL_COMMON_FAVORITES,
    CSIDL_INTERNET_CACHE, CSIDL_COOKIES,          CSIDL_HISTORY,          CSIDL_COMMON_APPDATA,
    CSIDL_WINDOWS,        CSIDL_SYSTEM,           CSIDL_PROGRAM_FILES,    CSIDL_PROFILE,
    CSIDL_PROGRAM_FILES_COMMON, CSIDL_COMMON_DOCUMENTS};

// The folder of a CSIDL that exists or was created, or an HRESULT failure.
HRESULT ResolveSpecialFolder(int csidl, bool create, std::string& out) {
    // Cleared first so that every failure return leaves `out` empty; only the success path fills
    // it.
    out.clear();
    const Machine& machine = CurrentMachine();
    // Flag bits are masked off with CSIDL_FLAG_MASK (0xFF00) before the lookup, so 0x8005
    // (CSIDL_FLAG_CREATE | CSIDL_PERSONAL) finds the same folder as 0x05.
    const std::string path = SpecialFolderPath(machine, csidl & ~CSIDL_FLAG_MASK);
    // An empty path means the CSIDL is unknown or this OS kind has no such folder, e.g.
    // CSIDL_LOCAL_APPDATA on Win98.
    if (path.empty()) return E_INVALIDARG;
    // Looked at and made on the road, each folder on the way held open: a link is never followed.
    struct stat info {};
    if (StatMachineFile(path, info)) {
        // An existing entry must be a folder; a file at that path is reported as not found rather
        // than returned.
        if (!S_ISDIR(info.st_mode)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
        // Any stat failure other than a missing file or path is passed on as its own HRESULT, and
        // no creation is tried.
        return HRESULT_FROM_WIN32(GetLastError());
    } else if (!create) {
        // Missing and not to be created: the not-found error left by the stat becomes the result.
        return HRESULT_FROM_WIN32(GetLastError());
    } else if (!CreateMachineFolders(path)) {
        // On a failed creation, the result is built from whatever last error CreateMachineFolders
        // left.
        return HRESULT_FROM_WIN32(GetLastError());
    }
    out = path;
    return S_OK;
}

}  // namespace

// Builds the base folders from the OS kind. The drive is always C:, and Program Files and Common
// Files are the same for every kind. Fields a case does not set stay empty: on Win98 and Me,
// profiles and userProfile are never assigned.
FolderLayout LayoutOf(const Machine& machine) {
    FolderLayout l;
    l.windows = "C:\\" + machine.WindowsFolderName();
    l.programFiles = "C:\\Program Files";
    l.commonFiles = l.programFiles + "\\Common Files";
    switch (machine.Os()) {
        case OsKind::Xp:
        case OsKind::Win2000:
            l.system = l.windows + "\\system32";
            l.profiles = "C:\\Documents and Settings";
            // XP and 2000 keep per-user folders under Documents and Settings, e.g. C:\Documents
            // and Settings\<user>\My Documents, where <user> is the name from machine.UserName().
            l.userProfile = l.profiles + "\\" + machine.UserName();
            l.userFolders = l.userProfile;
            l.allUsers = l.profiles + "\\All Users";
            l.localSettings = l.userProfile + "\\Local Settings";
            l.personal = l.userProfile + "\\My Documents";
            l.temp = l.localSettings + "\\Temp";
            l.hostsFile = l.system + "\\drivers\\etc\\hosts";
            break;
        case OsKind::Nt4:
            l.system = l.windows + "\\system32";
            l.profiles = l.windows + "\\Profiles";
            l.userProfile = l.profiles + "\\" + machine.UserName();
            l.userFolders = l.userProfile;
            l.allUsers = l.profiles + "\\All Users";
            // NT4 has no Local Settings folder, so History and Temporary Internet Files are placed
            // directly in the profile.
            l.localSettings = l.userProfile;
            l.personal = l.userProfile + "\\Personal";
            l.temp = "C:\\TEMP";
            l.hostsFile = l.system + "\\drivers\\etc\\hosts";
            break;
        case OsKind::Win98:
        case OsKind::Me:
            l.system = l.windows + "\\SYSTEM";
            // 9x has no per-user profile, so the user's Desktop, Start Menu and similar folders
            // sit in the Windows folder itself, e.g. C:\WINDOWS\Desktop.
            l.userFolders = l.windows;
            l.allUsers = l.windows + "\\All Users";
            l.localSettings = l.windows;
            l.personal = "C:\\My Documents";
            l.temp = l.windows + "\\TEMP";
            l.hostsFile = l.windows + "\\hosts.sam";
            break;
    }
    return l;
}

// Rebuilds the whole layout on every call, then appends the CSIDL's subfolder. The result is empty
// for an unknown CSIDL, and also for LOCAL_APPDATA and COMMON_DOCUMENTS outside XP and 2000.
std::string SpecialFolderPath(const Machine& machine, int csidl) {
    const FolderLayout l = LayoutOf(machine);
    const bool nt5 = machine.Os() == OsKind::Xp || machine.Os() == OsKind::Win2000;
    switch (csidl) {
        case CSIDL_DESKTOP:
        // The desktop and the desktop directory give the same filesystem folder.
        case CSIDL_DESKTOPDIRECTORY: return l.userFolders + "\\Desktop";
        case CSIDL_PROGRAMS: return l.userFolders + "\\Start Menu\\Programs";
        case CSIDL_PERSONAL: return l.personal;
        case CSIDL_FAVORITES: return l.userFolders + "\\Favorites";
        case CSIDL_STARTUP: return l.userFolders + "\\Start Menu\\Programs\\Startup";
        case CSIDL_RECENT: return l.userFolders + "\\Recent";
        case CSIDL_SENDTO: return l.userFolders + "\\SendTo";
        case CSIDL_STARTMENU: return l.userFolders + "\\Start Menu";
        case CSIDL_NETHOOD: return l.userFolders + "\\NetHood";
        case CSIDL_FONTS: return l.windows + "\\Fonts";
        // Templates differ by family: 9x uses the Windows folder's ShellNew, while the NT family
        // uses the user's Templates folder.
        case CSIDL_TEMPLATES: return machine.Is9x() ? l.windows + "\\ShellNew" : l.userFolders + "\\Templates";
        case CSIDL_COMMON_STARTMENU: return l.allUsers + "\\Start Menu";
        case CSIDL_COMMON_PROGRAMS: return l.allUsers + "\\Start Menu\\Programs";
        case CSIDL_COMMON_STARTUP: return l.allUsers + "\\Start Menu\\Programs\\Startup";
        case CSIDL_COMMON_DESKTOPDIRECTORY: return l.allUsers + "\\Desktop";
        case CSIDL_APPDATA: return l.userFolders + "\\Application Data";
        case CSIDL_PRINTHOOD: return l.userFolders + "\\PrintHood";
        case CSIDL_LOCAL_APPDATA: return nt5 ? l.localSettings + "\\Application Data" : "";
        case CSIDL_COMMON_FAVORITES: return l.allUsers + "\\Favorites";
        case CSIDL_INTERNET_CACHE: return l.localSettings + "\\Temporary Internet Files";
        case CSIDL_COOKIES: return l.userFolders + "\\Cookies";
        case CSIDL_HISTORY: return l.localSettings + "\\History";
        case CSIDL_COMMON_APPDATA: return l.allUsers + "\\Application Data";
        case CSIDL_WINDOWS: return l.windows;
        case CSIDL_SYSTEM: return l.system;
        case CSIDL_PROGRAM_FILES: return l.programFiles;
        case CSIDL_PROFILE: return l.userProfile;
        case CSIDL_PROGRAM_FILES_COMMON: return l.commonFiles;
        case CSIDL_COMMON_DOCUMENTS: return nt5 ? l.allUsers + "\\Documents" : "";
        default: return "";
    }
}

// Hands out the static array and writes its length to count; the pointer stays valid for the whole
// run.
const int* KnownCsidls(size_t& count) {
    count = std::size(kKnown);
    return kKnown;
}

// Owner, token and flags are not used; the create request comes only from CSIDL_FLAG_CREATE inside
// csidl. The path is emptied before anything can fail, so a caller that reads it after an error
// sees an empty string.
HRESULT SHGetFolderPath(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
    if (path == nullptr) return E_INVALIDARG;
    path[0] = '\0';
    std::string folder;
    const HRESULT hr = ResolveSpecialFolder(csidl, (csidl & CSIDL_FLAG_CREATE) != 0, folder);
    if (FAILED(hr)) return hr;
    // MAX_PATH includes the NUL, so a folder of MAX_PATH characters or more does not fit; the copy
    // below takes the terminator too.
    if (folder.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return S_OK;
}

BOOL SHGetSpecialFolderPath(HWND owner, LPSTR path, int csidl, BOOL create) {
    // Folds the BOOL create flag into CSIDL_FLAG_CREATE and reduces the HRESULT to TRUE or FALSE,
    // so the caller gets no error code.
    const HRESULT hr = SHGetFolderPath(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, path);
    return SUCCEEDED(hr) ? TRUE : FALSE;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* list) {
    if (list == nullptr) return E_INVALIDARG;
    *list = nullptr;
    std::string folder;
    // The folder is never created here, so a missing folder fails. On success the caller owns
    // *list and releases it with ILFree.
    const HRESULT hr = ResolveSpecialFolder(csidl, false, folder);
    if (FAILED(hr)) return hr;
    *list = ILCreateFromPath(folder.c_str());
    // ILCreateFromPath also returns null for a path it cannot normalize or one longer than 0xFFFF
    // bytes, and this line reports each of those as E_OUTOFMEMORY.
    if (*list == nullptr) return E_OUTOFMEMORY;
    return S_OK;
}


}  // namespace win
