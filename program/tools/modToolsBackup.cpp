/*
 * Saves and restores the tool backups that each kind's ToolBackup describes: registry keys through
 * the ToolEngine's archives, and the Startup folders and the hosts file as file copies. Each
 * backup is written into a .new staging folder beside its target. PutInPlace swaps it in only
 * after all of it succeeded, so a failed backup leaves the previous one. Archive restores work on
 * a .restore copy, because the engine's restore removes its folder. Failures are raised as
 * win::RuntimeError through Fail, while SaveKey and RestoreKey report theirs through an ErrorTrap
 * and return false.
 */
#include "program/tools/modToolsBackup.h"

#include "common/ErrorTrap.h"
#include "common/modFileFolder.h"
#include "common/modMain.h"
#include "os/shell/CsidlFolders.h"
#include "os/files/FileAttributes.h"
#include "os/files/FileSystemObject.h"
#include "os/files/Files.h"
#include "os/files/FindFiles.h"
#include "os/types/RuntimeError.h"
#include "os/types/WinError.h"
#include "program/modules/modFileFolder.h"
#include "program/modules/modMain.h"
#include "program/engine/ToolEngine.h"
#include "program/tools/ToolKinds.h"

namespace modTools {

namespace {

// The order of these keys gives the archive names: the first key is saved as 1.reg and the fifth
// as 5.reg. RestoreTool restores numbers 1 to 5, so the count here must stay five.
constexpr const char* kStartupKeys[] = {
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
};

[[noreturn]] void Fail(long number, const std::string& text) { throw win::RuntimeError(number, "Vantrell", text); }

// The saved hosts copy takes its file name from the platform number; backup and restore both call
// this, so the two agree.
std::string HostsBackupName() { return modMain::GetOSPlatform() == 0 ? "hosts.sam" : "hosts"; }

// An existing folder is not an error. CreateDirectory makes only the last level, so the parent
// must already exist.
void MakeFolder(const std::string& folder) {
    if (!win::CreateDirectory(folder.c_str(), nullptr) && win::GetLastError() != win::ERROR_ALREADY_EXISTS)
        Fail(75, "Path/File access error: cannot make " + folder);
}

// Every file and sub-folder of `from` into `to` (made when missing), replacing files of the same name.
void CopyContents(const std::string& from, const std::string& to) {
    win::FileSystemObject fso;
    // A missing source folder raises. The destination `to` is made even when `from` turns out to
    // be empty.
    if (!fso.FolderExists(from)) Fail(76, "Path not found: " + from);
    MakeFolder(to);
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = win::FindFirstFile((from + "\\*").c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = data.cFileName;
        // Skipping the . and .. entries keeps the recursion from climbing to the parent or looping
        // on itself.
        if (name == "." || name == "..") continue;
        if ((data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) {
            CopyContents(from + "\\" + name, to + "\\" + name);
        } else if (!win::CopyFile((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), win::FALSE)) {
            win::FindClose(find);
            Fail(75, "Path/File access error: cannot copy " + from + "\\" + name);
        }
    } while (win::FindNextFile(find, &data));
    win::FindClose(find);
}

void DeleteIfThere(const std::string& folder) {
    win::FileSystemObject fso;
    if (fso.FolderExists(folder)) fso.DeleteFolder(folder, true);
}

// The staged backup `fresh` takes the place of `target`; the old one goes only after that.
void PutInPlace(const std::string& fresh, const std::string& target) {
    // For target T the order of steps is: delete a stale T.old, rename T to T.old, rename T.new to
    // T, then delete T.old.
    const std::string old = target + ".old";
    DeleteIfThere(old);
    win::FileSystemObject fso;
    const bool had = fso.FolderExists(target);
    if (had && !win::MoveFile(target.c_str(), old.c_str())) Fail(75, "Path/File access error: cannot move " + target);
    if (!win::MoveFile(fresh.c_str(), target.c_str())) {
        // When the new folder cannot be moved in, the old one is moved back to its place before
        // the failure is raised.
        if (had) win::MoveFile(old.c_str(), target.c_str());
        Fail(75, "Path/File access error: cannot move " + fresh);
    }
    DeleteIfThere(old);
}

// Builds a new backup in a staging folder beside `target` with `fill`, then puts it in place.
template <class F>
void StageBackup(const std::string& target, F&& fill) {
    const std::string staged = target + ".new";
    // A stage left by an earlier run is removed first, so nothing from it mixes into the new
    // backup.
    DeleteIfThere(staged);
    try {
        fill(staged);
    } catch (...) {
        // Any exception removes the half-built stage and is then passed on, so the target is not
        // touched.
        DeleteIfThere(staged);
        throw;
    }
    PutInPlace(staged, target);
}

// Restores archive `sArchive` of `sFolder` from a copy of it, so the backup itself stays.
void RestoreCopy(vantrell::engine_client::ToolEngine& engine, const std::string& sFolder, const std::string& sArchive) {
    // The engine deletes the folder after a full restore, so the archive is restored from a copy
    // in sFolder.restore and the saved archive stays.
    const std::string copy = sFolder + ".restore";
    DeleteIfThere(copy);
    MakeFolder(copy);
    if (!win::CopyFile((sFolder + "\\" + sArchive).c_str(), (copy + "\\" + sArchive).c_str(), win::FALSE)) {
        DeleteIfThere(copy);
        Fail(53, "File not found: " + sFolder + "\\" + sArchive);
    }
    const bool restored = RestoreKey(engine, copy, sArchive);
    // A failed restore keeps its folder; the copy must not stay behind.
    DeleteIfThere(copy);
    // A restore that did not bring everything back raises with the archive's name.
    if (!restored) Fail(75, "Not all items of " + sArchive + " have been restored.");
}

}  // namespace

std::string ToolsFolder() { return modMain::AppPath() + "\\Tools"; }

bool SaveKey(vantrell::engine_client::ToolEngine& engine, const std::string& sRegPath, const std::string& sBackupFolder, const std::string& sArchiveName) {
    vantrell::ErrorTrap trap("SaveKey");
    return trap.guard(false, [&] {
        // The key goes in as the only entry of the first list, and the second list is empty. A
        // non-zero engine outcome becomes the number of the raised error, and the guard then
        // returns false.
        const long outcome = engine.Backup({sRegPath}, {}, sBackupFolder, sArchiveName);
        if (outcome != 0)
            Fail(outcome, "The archive " + sArchiveName + " of " + sRegPath + " was not written");
        return true;
    });
}

bool RestoreKey(vantrell::engine_client::ToolEngine& engine, const std::string& sBackupFolder, const std::string& sArchiveName) {
    vantrell::ErrorTrap trap("RestoreKey");
    return trap.guard(false, [&] {
        // A missing folder gives a plain false, not a raised failure.
        if (!win::FileSystemObject().FolderExists(sBackupFolder)) return false;
        const long outcome = engine.Restore(sBackupFolder, sArchiveName);
        if (outcome != 0) Fail(outcome, "Not all items of " + sArchiveName + " have been restored.");
        return true;
    });
}

void BackupTool(vantrell::engine_client::ToolEngine& engine, TOOL_TYPE t) {
    const std::string tools = ToolsFolder();
    // The Tools folder is made before the kind is checked, so an unknown kind still leaves the
    // folder there and does nothing else.
    MakeFolder(tools);
    const ToolKind* kind = ToolKindOf(t);
    if (kind == nullptr) return;
    const ToolBackup& backup = kind->Backup;
    if (backup.Form == BackupForm::KeyArchive) {
        StageBackup(tools + "\\" + backup.Folder, [&](const std::string& staged) {
            // SaveKey reports its own failure and returns false; raising here is what makes
            // StageBackup drop the stage.
            if (!SaveKey(engine, backup.Key, staged, backup.Archive))
                Fail(75, std::string("The backup of ") + backup.Folder + " failed");
        });
    } else if (backup.Form == BackupForm::StartupCopy) {
        StageBackup(tools + "\\" + backup.Folder, [&](const std::string& staged) {
            MakeFolder(staged);
            int number = 1;
            for (const char* key : kStartupKeys) {
                // The first key that fails stops the backup before the folders are copied.
                if (!SaveKey(engine, key, staged, std::to_string(number++) + ".reg")) Fail(75, "The start-up backup failed");
            }
            // The registry archives come first, then both Startup folders. A missing Startup
            // folder raises through CopyContents and drops the stage.
            CopyContents(modFileFolder::getFolderIDLocation(win::CSIDL_COMMON_STARTUP), staged + "\\Common_StartUp");
            CopyContents(modFileFolder::getFolderIDLocation(win::CSIDL_STARTUP), staged + "\\StartUp");
        });
    } else if (backup.Form == BackupForm::HostsCopy) {
        StageBackup(tools + "\\" + backup.Folder, [&](const std::string& staged) {
            MakeFolder(staged);
            const std::string hosts = modFileFolder::Program::HostsFilePath();
            // Copying the live hosts file is the whole backup for this kind; if it fails, the
            // stage is dropped.
            if (!win::CopyFile(hosts.c_str(), (staged + "\\" + HostsBackupName()).c_str(), win::FALSE))
                Fail(53, "File not found: " + hosts);
        });
    }
}

void RestoreTool(vantrell::engine_client::ToolEngine& engine, TOOL_TYPE t) {
    const std::string tools = ToolsFolder();
    win::FileSystemObject fso;
    const ToolKind* kind = ToolKindOf(t);
    if (kind == nullptr) return;
    const ToolBackup& backup = kind->Backup;
    if (backup.Form == BackupForm::KeyArchive) {
        const std::string folder = tools + "\\" + backup.Folder;
        // Never backed up: nothing to restore.
        if (!fso.FolderExists(folder)) return;
        RestoreCopy(engine, folder, backup.Archive);
    } else if (backup.Form == BackupForm::StartupCopy) {
        const std::string folder = tools + "\\" + backup.Folder;
        // Unlike the archive and hosts kinds, a missing start-up backup raises.
        if (!fso.FolderExists(folder)) Fail(76, "Path not found: " + folder);
        // The saved files are copied over the current Startup folders: files of the same name are
        // replaced, and items added since the backup stay.
        CopyContents(folder + "\\Common_StartUp", modFileFolder::getFolderIDLocation(win::CSIDL_COMMON_STARTUP));
        CopyContents(folder + "\\StartUp", modFileFolder::getFolderIDLocation(win::CSIDL_STARTUP));
        // Every archive is tried; the first failure is raised after the last one.
        std::string failed;
        for (int number = 1; number <= 5; ++number) {
            try {
                RestoreCopy(engine, folder, std::to_string(number) + ".reg");
            } catch (const win::RuntimeError& error) {
                if (failed.empty()) failed = error.Description;
            }
        }
        if (!failed.empty()) Fail(75, failed);
    } else if (backup.Form == BackupForm::HostsCopy) {
        const std::string saved = tools + "\\" + backup.Folder + "\\" + HostsBackupName();
        // No saved hosts copy means nothing was backed up, so nothing is changed.
        if (!fso.FileExists(saved)) return;
        const std::string hosts = modFileFolder::Program::HostsFilePath();
        // The saved copy overwrites the current hosts file.
        if (!win::CopyFile(saved.c_str(), hosts.c_str(), win::FALSE)) Fail(70, "Permission denied: " + hosts);
    }
}

}  // namespace modTools
