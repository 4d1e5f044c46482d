#pragma once
// Where a machine keeps its system and special folders, by OS kind, and the shell's
// special-folder calls (CSIDL numbers).
#include <string>

#include "os/shell/ItemIdList.h"
#include "os/machine/Machine.h"
#include "os/types/WinTypes.h"

namespace win {

constexpr int CSIDL_DESKTOP = 0x00;
constexpr int CSIDL_PROGRAMS = 0x02;
constexpr int CSIDL_PERSONAL = 0x05;
constexpr int CSIDL_FAVORITES = 0x06;
constexpr int CSIDL_STARTUP = 0x07;
constexpr int CSIDL_RECENT = 0x08;
constexpr int CSIDL_SENDTO = 0x09;
constexpr int CSIDL_STARTMENU = 0x0B;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x10;
constexpr int CSIDL_NETHOOD = 0x13;
constexpr int CSIDL_FONTS = 0x14;
constexpr int CSIDL_TEMPLATES = 0x15;
constexpr int CSIDL_COMMON_STARTMENU = 0x16;
constexpr int CSIDL_COMMON_PROGRAMS = 0x17;
constexpr int CSIDL_COMMON_STARTUP = 0x18;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x19;
constexpr int CSIDL_APPDATA = 0x1A;
constexpr int CSIDL_PRINTHOOD = 0x1B;
constexpr int CSIDL_LOCAL_APPDATA = 0x1C;
constexpr int CSIDL_COMMON_FAVORITES = 0x1F;
constexpr int CSIDL_INTERNET_CACHE = 0x20;
constexpr int CSIDL_COOKIES = 0x21;
constexpr int CSIDL_HISTORY = 0x22;
constexpr int CSIDL_COMMON_APPDATA = 0x23;
constexpr int CSIDL_WINDOWS = 0x24;
constexpr int CSIDL_SYSTEM = 0x25;
constexpr int CSIDL_PROGRAM_FILES = 0x26;
constexpr int CSIDL_PROFILE = 0x28;
constexpr int CSIDL_PROGRAM_FILES_COMMON = 0x2B;
constexpr int CSIDL_COMMON_DOCUMENTS = 0x2E;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr int CSIDL_FLAG_MASK = 0xFF00;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

// The folders of a machine as Windows paths (no trailing backslash).
struct FolderLayout {
    std::string windows;       // C:\WINDOWS or C:\WINNT
    std::string system;        // system32 on the NT family, SYSTEM on 9x
    std::string programFiles;
    std::string commonFiles;
    std::string profiles;      // the folder of the profiles; empty on 9x
    std::string userProfile;   // empty on 9x, which has no profiles
    std::string userFolders;   // where the user's Desktop, Start Menu, ... live
    std::string allUsers;      // the all-users folders
    std::string localSettings; // where History and Temporary Internet Files live
    std::string personal;      // the documents folder
    std::string temp;          // the TEMP folder
    std::string hostsFile;     // drivers\etc\hosts on the NT family, hosts.sam on 9x
};

FolderLayout LayoutOf(const Machine& machine);

// The special folder `csidl` (flags stripped) of a machine; empty when that OS has none.
std::string SpecialFolderPath(const Machine& machine, int csidl);

// Every CSIDL the machines know, for building a machine's tree.
const int* KnownCsidls(size_t& count);

// SHGetFolderPath: `path` receives up to MAX_PATH characters; with CSIDL_FLAG_CREATE a missing
// folder is created. E_INVALIDARG (and an empty path) for a folder the machine does not have,
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for one that does not exist and is not to be created.
HRESULT SHGetFolderPath(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);
BOOL SHGetSpecialFolderPath(HWND owner, LPSTR path, int csidl, BOOL create);

HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* list);

}  // namespace win
