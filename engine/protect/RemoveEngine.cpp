#include "engine/protect/RemoveEngine.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/RemovalGuard.h"
#include "common/modFileFolder.h"
#include "common/modFileFolderInfo.h"
#include "common/modFileFolderReboot.h"
#include "common/modMain.h"
#include "common/modReg.h"
#include "engine/EngineInterfaces.h"
#include "engine/platform/EngineFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/cRegistry.h"
#include "engine/platform/modProcess.h"
#include "engine/platform/modRegWildcard.h"
#include "os/files/FileAttributes.h"
#include "os/files/FileHandles.h"
#include "os/files/Files.h"
#include "os/files/FindFiles.h"
#include "os/files/MachineFiles.h"
#include "os/processes/KernelObject.h"
#include "os/processes/Processes.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"

namespace {

using vantrell::ErrorTrap;
using win::DWORD;
using win::LONG;

constexpr const char* kRemoveSource = "Engine.RemoveEngine";
constexpr const char* kSharedDlls = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr const char* kModuleUsage = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\moduleusage";
// How long an ended process may take to let go of its image.
constexpr DWORD kEndWaitMs = 10000;

// A failed Windows call as the run-time error a trap reports.
[[noreturn]] void RaiseLastError(const std::string& what) {
    const DWORD error = win::GetLastError();
    const long number = (error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_PATH_NOT_FOUND)
                            ? win::vbErrFileNotFound
                            : win::vbErrPermissionDenied;
    win::Raise(number, kRemoveSource, what + " (error " + std::to_string(error) + ")");
}

// The extension as Windows reads a name, which drops the dots and blanks at its end ("a.exe." is
// a program there); empty without a dot.
std::string UpperExtension(const std::string& path) {
    std::string name = path.substr(path.find_last_of('\\') + 1);
    name.erase(name.find_last_not_of(". ") + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : win::ToUpper(name.substr(dot + 1));
}

// A file as it was found: its folder held open and its name exactly as it stands there. Whether it
// is still there is asked of that name in that folder, never by a new look-up, which could land on
// another file whose name differs only in case.
class FoundFile {
public:
    explicit FoundFile(const std::string& path)
        : folder_(FolderOf(path)), name_(path.substr(path.find_last_of('\\') + 1)) {}
    bool StillThere() const {
        struct stat info {};
        return Stat(info);
    }
    bool Stat(struct stat& info) const { return folder_.IsOpen() && folder_.Stat(name_, info); }

private:
    static std::string FolderOf(const std::string& path) {
        const size_t slash = path.find_last_of('\\');
        if (slash == std::string::npos) return "";
        return path.substr(0, slash == 2 ? 3 : slash);
    }
    win::MachineFolder folder_;
    std::string name_;
};

// The file a path names now, by its long name in every part: a short name is a rank among the
// names sharing its stem, and names the next of them once the first is gone. The path as given
// when it names nothing.
std::string NamedNow(const std::string& path) { return win::LongPathOf(path).value_or(path); }

// Whether the running image `image` is the file `wanted` names: the same path in either case or
// short form, and, where both can be looked at, the same file. A twin whose name differs from the
// wanted one only in case (or whose short name is the same) is another program. Given `named`, the
// file as it was found is that file: once it is gone, a new look-up of `wanted` could find the twin.
bool IsImageOf(const std::string& image, const std::string& wanted, const struct stat* named = nullptr) {
    const std::string lower = win::ToLower(wanted);
    if (lower.empty()) return false;
    if (win::ToLower(image) != lower && win::ToLower(win::ShortPathOf(image).value_or("")) != lower) return false;
    if (image == wanted) return true;
    struct stat running {}, now {};
    if (!win::StatMachineFile(image, running)) return true;
    if (named == nullptr) {
        if (!win::StatMachineFile(wanted, now)) return true;
        named = &now;
    }
    return running.st_dev == named->st_dev && running.st_ino == named->st_ino;
}

// Overwrites the file `Tims` times, then deletes it; a failure is trapped and ends it. Given
// `named`, the file named on disk: only that name is looked at, opened and deleted, so should the
// file go meanwhile, a twin differing from it only in case is never overwritten. Without it the
// caller's path is looked up afresh at every step.
void Shred(const std::string& Path, int Tims, const FoundFile* named) {
    ErrorTrap trap("ShredFile");
    trap.SetExtra(Path);
    const DWORD exactly = named != nullptr ? win::FILE_FLAG_POSIX_SEMANTICS : 0;
    const auto deleteIt = [&] {
        if (!(named != nullptr ? win::DeleteFileAsNamed(Path.c_str()) : win::DeleteFile(Path.c_str())))
            RaiseLastError("DeleteFile " + Path);
    };
    trap.step([&] {
        // Only a plain file's content is overwritten: a pipe, socket or device node in its place holds
        // nothing to shred and is deleted unopened (its open could wait, its read never end).
        struct stat kind {};
        if ((named != nullptr ? named->Stat(kind) : win::StatMachineFile(Path, kind)) && !S_ISREG(kind.st_mode) &&
            !S_ISDIR(kind.st_mode)) {
            deleteIt();
            return;
        }
        std::int64_t length = 0;
        {
            const win::HANDLE file = win::CreateFile(Path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                                     win::OPEN_EXISTING, exactly, nullptr);
            if (file == win::INVALID_HANDLE_VALUE) RaiseLastError("Open " + Path);
            win::LARGE_INTEGER size{};
            const bool sized = win::GetFileSizeEx(file, &size);
            win::CloseHandle(file);
            if (!sized) RaiseLastError("Size " + Path);
            length = size.QuadPart;
        }
        const std::int64_t block = std::min(length, RemoveEngine::kShredBlock);
        const std::int64_t blocks =
            length >= RemoveEngine::kShredBlock ? length / RemoveEngine::kShredBlock : (length > 0 ? 1 : 0);
        const std::int64_t rest = length - blocks * block;
        // One buffer for the whole call, however large the file.
        const std::string buffer(static_cast<size_t>(block), static_cast<char>(RemoveEngine::kShredByte));
        auto write = [&](win::HANDLE file, std::int64_t bytes) {
            if (bytes <= 0) return;
            DWORD written = 0;
            if (!win::WriteFile(file, buffer.data(), static_cast<DWORD>(bytes), &written, nullptr) ||
                written != static_cast<DWORD>(bytes))
                RaiseLastError("Write " + Path);
        };
        for (int pass = 0; pass < Tims && length > 0; ++pass) {
            // Opened anew for every pass, never truncated, so each pass starts at the beginning.
            const win::HANDLE file =
                win::CreateFile(Path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, exactly, nullptr);
            if (file == win::INVALID_HANDLE_VALUE) RaiseLastError("Open for writing " + Path);
            try {
                for (std::int64_t i = 0; i < blocks; ++i) {
                    write(file, block);
                    win::DoEvents();
                }
                write(file, rest);
            } catch (...) {
                win::CloseHandle(file);
                throw;
            }
            win::CloseHandle(file);
        }
        deleteIt();
    });
}

class EngineValueRemover final : public modReg::RegValueRemover {
public:
    bool RemoveRegKeyValue(const std::string& sFullKeyPath, const std::string& sValueName) override {
        return engine_.RemoveRegKeyValue(sFullKeyPath, sValueName);
    }

private:
    RemoveEngine engine_;
};

}  // namespace

void InstallRegValueRemover() {
    static std::once_flag once;
    std::call_once(once, [] {
        modReg::SetRegValueRemoverFactory([] { return std::make_unique<EngineValueRemover>(); });
    });
}

RemoveEngine::RemoveEngine() : guard_(std::make_unique<RemovalGuard>(EngineFolder(), engine::EngineRegistrationKeys())) {
    ErrorTrap trap("RemoveEngine");
    trap.step([&] {
        if (modMain::GetOSPlatform() == 0) {
            modProcess::BuildProcessList9x(Processes_);
        } else {
            modProcess::BuildProcessListNT(Processes_);
        }
    });
    // An empty snapshot has nothing to complete.
    if (Processes_.empty()) return;
    trap.step([&] { modProcess::FillProcessModules(Processes_); });
    trap.step([&] { modProcess::FillProcessThreads(Processes_); });
}

LONG RemoveEngine::FindProcessIdByPath(const std::string& sPath, const struct stat* named) {
    ErrorTrap trap("RemoveFile");
    return trap.guard<LONG>(-1, [&]() -> LONG {
        for (const auto& process : Processes_)
            if (IsImageOf(process.sPath, sPath, named)) return process.lProcessID;
        return -1;
    });
}

void RemoveEngine::EndProcessOf(LONG lProcessID, const std::string& sPath, const struct stat* named) {
    ErrorTrap trap("RemoveFile");
    trap.SetExtra(sPath);
    // The snapshot is old: the id may name another program by now.
    const win::HANDLE process =
        win::OpenProcess(win::SYNCHRONIZE | win::PROCESS_QUERY_INFORMATION, win::FALSE, static_cast<DWORD>(lProcessID));
    trap.step([&] {
        if (!IsImageOf(modProcess::GetProcessImagePath(lProcessID), sPath, named))
            win::Raise(win::vbErrPermissionDenied, kRemoveSource, "The process no longer runs the file; left alone");
        modProcess::Kill_Process(lProcessID);
        if (process != nullptr) win::WaitForSingleObject(process, kEndWaitMs);
    });
    if (process != nullptr) win::CloseHandle(process);
}

RemoveEngine::~RemoveEngine() = default;

bool RemoveEngine::RemoveFile(LONG hWnd, const std::string& sPath, bool bShred) {
    // Checked before anything is done to the file, its process or its registrations. Named once,
    // by the file the name stands for now: every step below, the check that it is gone and a
    // delete left for the restart reach that file and no other.
    const auto onDisk = win::LongPathOf(sPath);
    const std::string fPath = onDisk.value_or(sPath);
    // Opened up, shredded and deleted as named on disk: should that file go meanwhile, a twin
    // differing only in case keeps its attributes and its bytes.
    const auto deleteFound = [&onDisk](const std::string& path) {
        return onDisk ? win::DeleteFileAsNamed(path.c_str()) : win::DeleteFile(path.c_str());
    };
    const auto openUpFound = [&onDisk](const std::string& path) {
        return onDisk ? win::SetFileAttributesAsNamed(path.c_str(), win::FILE_ATTRIBUTE_NORMAL)
                      : win::SetFileAttributes(path.c_str(), win::FILE_ATTRIBUTE_NORMAL);
    };
    for (const std::string& path : {sPath, fPath}) {
        if (const auto refusal = guard_->FileRefusal(path)) {
            vantrell::ReportError(win::RuntimeError(win::vbErrPermissionDenied, kRemoveSource, *refusal), "RemoveFile", path);
            return false;
        }
        if (fPath == sPath) break;
    }
    ErrorTrap trap("RemoveFile");
    const FoundFile found(fPath);
    const std::string extension = UpperExtension(fPath);
    const bool program = extension == "EXE" || extension == "COM";
    const bool module = extension == "DLL" || extension == "OCX";

    trap.step([&] {
        if (!openUpFound(fPath)) RaiseLastError("SetAttr " + fPath);
    });

    bool deleteIt = true;
    bool programStays = false;
    if (program || module) {
        // The program is told by the file found, should that file go before its process is ended.
        struct stat identity {};
        const struct stat* named = onDisk && found.Stat(identity) ? &identity : nullptr;
        const LONG pid = FindProcessIdByPath(fPath, named);
        if (pid != -1) EndProcessOf(pid, fPath, named);
    }
    if (module) {
        trap.step([&] { modFileFolder::RegisterComServer(hWnd, fPath, false); });
        // The counts may name the module by the name the caller gave as well.
        std::vector<std::string> names{fPath};
        if (!win::EqualsNoCase(sPath, fPath)) names.push_back(sPath);
        for (const std::string& name : names) {
            trap.step([&] { modReg::DelValueIfExistInKeyValues(name, kSharedDlls, 2); });
            trap.step([&] { modReg::DelValueIfExistInKeyValues(name, kModuleUsage, 2); });
        }
    } else if (extension == "LNK") {
        // Only the program a shortcut starts goes with it: a document or a folder it opens is the
        // user's, and no quarantine archive would hold it.
        std::string target;
        trap.step([&] { target = guard_->ShortcutProgram(fPath); });
        trap.step([&] {
            if (!deleteFound(fPath)) RaiseLastError("DeleteFile " + fPath);
        });
        // The shortcut is gone before its target is handled; a program it starts that stays makes
        // the removal fail, as the file's own would.
        if (!target.empty()) {
            if (RemoveFile(hWnd, target, bShred))
                SaveLogString("Removed " + target + ", the program the shortcut " + fPath + " started");
            else
                programStays = true;
        }
        deleteIt = false;
    }

    if (deleteIt) {
        if (bShred) {
            Shred(fPath, kShredPasses, onDisk ? &found : nullptr);
        } else {
            // One file only: a name with wildcards never widens the delete.
            trap.step([&] {
                if (!deleteFound(fPath)) RaiseLastError("DeleteFile " + fPath);
            });
        }
    }

    if (!found.StillThere()) return !programStays;
    std::string later = fPath;
    trap.step([&] {
        if (modMain::GetOSPlatform() == 1) {
            if (!win::MoveFileEx(fPath.c_str(), nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT))
                RaiseLastError("MoveFileEx " + fPath);
        } else {
            modFileFolder::DestroyOnReboot(later);
        }
    });
    return false;
}

bool RemoveEngine::RemoveFolder(LONG hWnd, std::string& sPath, bool bShred) {
    ErrorTrap trap("RemoveFolder");
    bool result = true;
    if (sPath.empty() || sPath.back() != '\\') sPath += '\\';

    // Named once, as a file is: the folder the name stands for now, whatever its siblings do.
    const std::string folder = NamedNow(sPath.substr(0, sPath.size() - 1));
    const std::string Path = folder + '\\';
    for (const std::string& path : {sPath, Path}) {
        if (const auto refusal = guard_->FolderRefusal(path)) {
            vantrell::ReportError(win::RuntimeError(win::vbErrPermissionDenied, kRemoveSource, *refusal), "RemoveFolder", path);
            return false;
        }
        if (Path == sPath) break;
    }
    const DWORD own = win::GetFileAttributes(folder.c_str());
    if (own != win::INVALID_FILE_ATTRIBUTES && (own & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A linked folder goes as a link; what it points to is never walked.
        trap.step([&] {
            if (!win::RemoveDirectory(folder.c_str())) RaiseLastError("RemoveDirectory " + folder);
        });
        return result;
    }

    auto listNames = [&](bool folders) {
        std::vector<std::string> names;
        win::WIN32_FIND_DATA data;
        const win::HANDLE find = win::FindFirstFile((Path + "*.*").c_str(), &data);
        if (find == win::INVALID_HANDLE_VALUE) return names;
        do {
            std::string name = data.cFileName;
            modMain::StripNulls(name);
            if (name == "." || name == ".." || name.empty()) continue;
            const DWORD attributes = win::GetFileAttributes((Path + name).c_str());
            const bool isFolder =
                attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
            if (isFolder == folders) names.push_back(name);
        } while (win::FindNextFile(find, &data));
        win::FindClose(find);
        return names;
    };

    // The folder named, held open. A removal inside may take the whole folder with it (a threat's
    // program deleting its folder as it ends); its path, and every path in it, could then lead to a
    // twin folder differing only in case, whose files are another's. What was listed is handled
    // only while it is still in this folder and the path still leads here.
    const win::MachineFolder held(folder);
    const auto stillHere = [&](const std::string& name) {
        struct stat entry {}, here {}, now {};
        return held.Stat(name, entry) && held.Stat(".", here) && win::StatMachineFile(folder, now) &&
               here.st_dev == now.st_dev && here.st_ino == now.st_ino;
    };

    std::vector<std::string> subFolders;
    trap.step([&] { subFolders = listNames(true); });
    std::vector<std::string> files;
    trap.step([&] { files = listNames(false); });
    for (const std::string& name : files) {
        const std::string file = Path + name;
        if (!stillHere(name)) continue;
        trap.step([&] {
            if (!win::SetFileAttributes(file.c_str(), win::FILE_ATTRIBUTE_NORMAL)) RaiseLastError("SetAttr " + file);
        });
        if (!RemoveFile(hWnd, file, bShred)) result = false;
    }
    for (const std::string& name : subFolders) {
        std::string sub = Path + name + "\\";
        if (!stillHere(name)) continue;
        if (!RemoveFolder(hWnd, sub, bShred)) result = false;
    }

    // Only an emptied folder goes: what is left waits for the restart (or was kept on purpose).
    trap.step([&] {
        if (!stillHere(".")) win::Raise(win::vbErrFileNotFound, kRemoveSource, "RemoveDirectory " + folder + " (gone)");
        win::SetFileAttributes(folder.c_str(), win::FILE_ATTRIBUTE_NORMAL);
        if (!win::RemoveDirectory(folder.c_str())) RaiseLastError("RemoveDirectory " + folder);
    });
    return result;
}

bool RemoveEngine::RemoveRegKey(const std::string& sFullKeyPath) {
    if (const auto refusal = guard_->KeyRefusal(sFullKeyPath)) {
        vantrell::ReportError(win::RuntimeError(cRegistry::kErrRegistry, kRemoveSource, *refusal), "RemoveRegKey",
                              sFullKeyPath);
        return false;
    }
    modReg::DeleteRegKeyTree(sFullKeyPath);
    // DeleteRegKeyTree passes over what it cannot delete: say so when the key is still there.
    std::string key = sFullKeyPath;
    win::HKEY open = nullptr;
    if (modReg::RegGetKeyHandle(key, win::KEY_QUERY_VALUE, open) == 0) {
        win::RegCloseKey(open);
        vantrell::ReportError(win::RuntimeError(cRegistry::kErrRegistry, kRemoveSource, "The registry key is still there"),
                              "RemoveRegKey", sFullKeyPath);
    }
    return false;
}

bool RemoveEngine::RemoveRegKeyValue(const std::string& sFullKeyPath, const std::string& sValueName) {
    if (const auto refusal = guard_->ValueRefusal(sFullKeyPath)) {
        const win::RuntimeError error(cRegistry::kErrRegistry, kRemoveSource, *refusal);
        vantrell::ReportError(error, "RemoveRegKeyValue", sFullKeyPath + " " + sValueName);
        throw error;
    }
    const size_t slash = sFullKeyPath.find('\\');
    const LONG root = cRegistry::RootFromName(sFullKeyPath.substr(0, slash));
    cRegistry registry;
    registry.ClassKey(root);
    registry.SectionKey(slash == std::string::npos ? std::string() : sFullKeyPath.substr(slash + 1));
    registry.ValueKey(sValueName);
    try {
        registry.DeleteValue();
    } catch (const win::RuntimeError& error) {
        // Logged here as well: the caller's trap decides what the failure means to it.
        vantrell::ReportError(error, "RemoveRegKeyValue", sFullKeyPath + " " + sValueName);
        throw;
    }
    return false;
}

void RemoveEngine::SaveLogString(const std::string& s) { NormalLogObject().LoggString(s); }

bool RemoveEngine::ShredFile(const std::string& Path, int Tims) {
    Shred(Path, Tims, nullptr);
    return false;
}
