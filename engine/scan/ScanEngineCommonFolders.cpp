// The folder tables of the content walk: the common folders a scan that is not custom walks, and
// the custom folders the scan page chooses.
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/modFileFolder.h"
#include "engine/scan/ScanEngine.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"

namespace {

// One entry of the table: the slot it fills, the folder macro that CleanDirString turns into a
// path, and whether the walk also enters that folder's sub-folders.
struct Slot {
    int slot;
    const char* macro;
    bool bSubFolders;
};

}  // namespace

std::vector<CommonFolder> ScanEngine::CommonFolderTable() const {
    // Every slot starts empty, so a slot of an earlier scan of another mode is never walked again.
    std::vector<CommonFolder> folders(18);
    std::vector<Slot> slots;
    // Deep mode walks the Windows folder with its sub-folders and fills slot 2. Other modes walk
    // it alone and fill slot 1 instead.
    if (IsDeepMode) {
        slots = {{0, "%WIN%", true}, {2, "%PF%", true}};
    } else {
        slots = {{0, "%WIN%", false}, {1, "%SYS%", false}};
    }
    // These six per-user folders are filled in every mode, and none is walked into. Slots 3, 7, 10
    // and 12 stay empty in every mode.
    for (const Slot s : {Slot{4, "%TMP%", false}, Slot{5, "%AD%", false}, Slot{6, "%DESKTOP%", false},
                         Slot{8, "%PERSONAL%", false}, Slot{9, "%FAVORITES%", false}, Slot{11, "%STARTMENU%", false}})
        slots.push_back(s);
    // Without the all-users option, slots 13 to 17 keep their empty paths.
    if (IsScanAllusersAccounts) {
        for (const Slot s : {Slot{13, "%COMMON_STARTMENU%", true}, Slot{14, "%COMMON_STARTUP%", true},
                             Slot{15, "%COMMON_DESKTOPDIRECTORY%", false}, Slot{16, "%COMMON_FAVORITES%", true},
                             Slot{17, "%COMMON_PROGRAMS%", true}})
            slots.push_back(s);
    }
    for (const Slot& s : slots) folders[s.slot] = CommonFolder{modFileFolder::CleanDirString(s.macro), s.bSubFolders};
    return folders;
}

void ScanEngine::InitCommonFolderPaths() {
    vantrell::ErrorTrap trap("InitCommonFolderPaths");
    // Emptied first, so that if building the table throws, the assignment below never happens and
    // 18 empty slots are left rather than the previous scan's.
    CommonFolders.assign(18, CommonFolder{});
    trap.step([&] { CommonFolders = CommonFolderTable(); });
}

void ScanEngine::AddCustomFolderPath(const std::string& sPath) {
    vantrell::ErrorTrap trap("AddCustomFolderPath");
    trap.step([&] { CustomFolders.push_back(sPath); });
}

void ScanEngine::RemoveCustomFolderList() { CustomFolders.clear(); }

std::vector<std::string> ScanEngine::GetTrustedList() { return TrustedList; }

bool ScanEngine::IsSystemPathSelected() {
    vantrell::ErrorTrap trap("IsSystemPathSelected");
    trap.SetExtra("Error or The custom Folders are not set");
    return trap.guard(false, [&] {
        // No custom folders at all is raised as an error, not answered false.
        if (CustomFolders.empty()) win::Raise(win::vbErrSubscriptOutOfRange, "IsSystemPathSelected", "Subscript out of range");
        // Only the first character, the drive letter, is compared, case-insensitively. For
        // example, "c:\data" matches a Windows folder on "C:".
        const std::string drive = win::ToUpper(modFileFolder::DirPaths().Windows.substr(0, 1));
        for (const std::string& folder : CustomFolders)
            if (win::ToUpper(folder.substr(0, 1)) == drive) return true;
        return false;
    });
}
