// The main object's restore run: check the whole archive, then put the selected items back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "components/BackupKit.h"
#include "components/BackupKitArchive.h"
#include "components/BackupKitManifest.h"
#include "os/files/FileAttributes.h"
#include "os/files/MachineFiles.h"
#include "os/machine/Machine.h"
#include "os/machine/Paths.h"
#include "os/registry/RegFile.h"
#include "os/registry/Registry.h"
#include "os/processes/RunningImages.h"
#include "os/files/SafeWrite.h"
#include "os/road/Road.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace vantrell::backupkit {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxManifestSize = 64u << 20;
constexpr std::uint32_t kKeptAttributes = win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN |
                                          win::FILE_ATTRIBUTE_SYSTEM | win::FILE_ATTRIBUTE_ARCHIVE;

// Whether a host path, once every link on the way is followed, stays on the machine's drive C:.
bool InsideMachine(const fs::path& host) {
    std::error_code ec;
    const fs::path drive = fs::weakly_canonical(win::CurrentMachine().DriveC(), ec);
    if (ec) return false;
    fs::path existing = host;
    while (!existing.empty() && !fs::exists(fs::symlink_status(existing, ec))) existing = existing.parent_path();
    const fs::path real = fs::canonical(existing, ec);
    if (ec) return false;
    const fs::path rest = host.lexically_relative(existing);
    const fs::path full = (real / rest).lexically_normal();
    const fs::path rel = full.lexically_relative(drive);
    return !rel.empty() && *rel.begin() != "..";
}

bool UnderKey(std::string_view keyPath, std::string_view root) {
    return win::EqualsNoCase(keyPath, root) ||
           (keyPath.size() > root.size() && win::StartsWithNoCase(keyPath, root) && keyPath[root.size()] == '\\');
}

struct FileTimes {
    DATE modified = 0, accessed = 0, created = 0;
};

FileTimes TimesOf(const struct stat& st) {
    auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {ToAutomationDate(ns(st.st_mtim)), ToAutomationDate(ns(st.st_atim)), ToAutomationDate(ns(st.st_ctim))};
}

// Where each selected item goes, worked out before anything is written.
struct PlannedFile {
    const ManifestFile* file;
    std::string target;  // Windows path
    fs::path host;
    bool refused = false;  // its place leads outside the machine
    std::string base;                 // reached as any path is: drive C:'s root or the destination
    std::vector<std::string> names;  // below it, each exactly as archived
};

struct PlannedFolder {
    const ManifestFolder* folder;
    std::string target;
    fs::path host;
    bool refused = false;
    std::string base;
    std::vector<std::string> names;
};

struct PlannedKey {
    const ManifestKey* key;
    win::RegFileContent content;
};

std::string Retarget(const std::string& windowsPath, const std::string& destination) {
    if (destination.empty()) return windowsPath;
    // "C:\a\b" below "D:\x" is "D:\x\C\a\b"
    return destination + "\\" + windowsPath.substr(0, 1) + windowsPath.substr(2);
}

// The folder `count` of `names` below `base`, each by exactly its archived name: one of another
// spelling there, which Windows could not tell from it, is never entered. With `make` what is
// missing is made. Not open, with the last error set, otherwise (a missing folder:
// ERROR_PATH_NOT_FOUND, a link or a file on the way: ERROR_ACCESS_DENIED).
win::MachineFolder ExactFolder(const std::string& base, const std::vector<std::string>& names, size_t count,
                               bool make) {
    win::MachineFolder folder(base);
    if (!folder.IsOpen() && make && win::GetLastError() == win::ERROR_PATH_NOT_FOUND &&
        win::CreateMachineFolders(base))
        folder = win::MachineFolder(base);
    for (size_t i = 0; i < count && folder.IsOpen(); ++i) {
        win::MachineFolder next = folder.Folder(names[i]);
        if (!next.IsOpen() && make && win::GetLastError() == win::ERROR_FILE_NOT_FOUND)
            next = folder.MakeFolder(names[i]);
        folder = std::move(next);
    }
    if (!folder.IsOpen() && win::GetLastError() == win::ERROR_FILE_NOT_FOUND)
        win::SetLastError(win::ERROR_PATH_NOT_FOUND);
    return folder;
}

// One restore, step by step: check the whole archive, plan where each selected item goes, then
// write folders, files and keys. Every step answers a status; kStatusOk lets the next one run.
class RestoreRun {
public:
    RestoreRun(RestoreJob& job, std::string destination, JobOutcome& outcome, BackupKitEvents* events)
        : job_(job), destination_(std::move(destination)), outcome_(outcome), events_(events) {}

    long Run(win::FileDescriptor archive) {
        if (long status = CheckArchive(std::move(archive))) return status;
        if (long status = CheckKeys()) return status;
        if (long status = PlanFolders()) return status;
        if (long status = PlanFiles()) return status;
        WriteFolders();
        for (const PlannedFile& p : files_) WriteFile(p);
        for (PlannedKey& p : keys_) WriteKey(p);
        win::SetLastError(0);
        return outcome_.skipped.empty() ? kStatusOk : kStatusItemsSkipped;
    }

private:
    // The manifest, and every entry the archive holds exactly once as the manifest names it, with
    // each file's content matching its size and digest.
    long CheckArchive(win::FileDescriptor archive) {
        if (long status = reader_.Open(std::move(archive), job_.Password(), outcome_.error)) return status;
        if (!reader_.Has(kManifestEntry)) {
            outcome_.error = "the archive has no manifest";
            return kStatusNotAnArchive;
        }
        std::string manifestText;
        if (long status = reader_.ReadText(kManifestEntry, kMaxManifestSize, "", manifestText, outcome_.error))
            return status;
        auto manifest = ParseManifest(manifestText, outcome_.error);
        if (!manifest) return kStatusHostileArchive;
        manifest_ = std::move(*manifest);

        std::map<std::string, int> named;  // entry -> times the archive holds it
        named[kManifestEntry] = 0;
        for (const ManifestFile& f : manifest_.files) named[f.entry] = 0;
        for (const ManifestKey& k : manifest_.keys) named[k.entry] = 0;
        for (const std::string& entry : reader_.EntryNames()) {
            auto it = named.find(entry);
            if (it == named.end()) {
                outcome_.error = "the archive holds an entry its manifest does not name: " + entry;
                return kStatusHostileArchive;
            }
            if (++it->second > 1) {
                outcome_.error = "the archive holds " + entry + " twice";
                return kStatusHostileArchive;
            }
        }
        for (const auto& [entry, count] : named)
            if (count == 0) {
                outcome_.error = "the archive lacks " + entry;
                return kStatusNotAnArchive;
            }
        for (const ManifestFile& f : manifest_.files)
            if (long status = reader_.ReadEntry(f.entry, f.size, f.md5, nullptr, outcome_.error)) return status;
        return kStatusOk;
    }

    // Each key's text matches its digest, parses, and writes only its own tree; the selected ones
    // are kept for writing.
    long CheckKeys() {
        for (const ManifestKey& k : manifest_.keys) {
            std::string text;
            if (long status = reader_.ReadText(k.entry, kMaxManifestSize, "", text, outcome_.error)) return status;
            if (Md5OfText(text) != k.md5) {
                outcome_.error = k.entry + " does not match its digest";
                return kStatusNotAnArchive;
            }
            PlannedKey planned{&k, {}};
            try {
                planned.content = win::ParseRegFile(text, win::RegFileDialect::Archive);
            } catch (const win::RegFileError& e) {
                outcome_.error = k.entry + ": " + e.what();
                return kStatusHostileArchive;
            }
            // A key's text may only write that key's own tree, and never delete anything.
            for (const win::RegFileKey& key : planned.content.keys) {
                const bool removes = key.remove || std::any_of(key.values.begin(), key.values.end(),
                                                               [](const win::RegFileValue& v) { return v.remove; });
                if (removes || !UnderKey(key.path, k.keyPath)) {
                    outcome_.error = k.entry + " writes outside " + k.keyPath;
                    return kStatusHostileArchive;
                }
            }
            if (job_.selection.SelectsRegistryKey(k.keyPath)) keys_.push_back(std::move(planned));
        }
        return kStatusOk;
    }

    // Where each selected file or folder goes; an archive naming a place the machine cannot name is
    // hostile.
    template <class Item, class Planned>
    long Plan(const std::vector<Item>& items, std::vector<Planned>& planned) const {
        for (const Item& item : items) {
            if (!job_.selection.SelectsFile(item.windowsPath)) continue;
            Planned p{&item, Retarget(item.windowsPath, destination_), {}, false, {}, {}};
            const auto normal = win::NormalizeWindowsPath(p.target);
            const auto host = normal ? win::PathForLibrary(*normal) : std::nullopt;
            if (!host) return kStatusHostileArchive;
            p.target = *normal;
            // The destination is the caller's text; below it every name is the archive's own.
            p.base = destination_.empty() ? p.target.substr(0, 3) : destination_;
            const size_t below = destination_.empty() ? 3 : destination_.size() + 1;
            if (p.target.size() > below) p.names = win::Split(p.target.substr(below), '\\');
            p.host = *host;
            p.refused = !InsideMachine(p.host);
            planned.push_back(std::move(p));
        }
        return kStatusOk;
    }

    long PlanFolders() {
        if (long status = Plan(manifest_.folders, folders_)) return status;
        // Parents before children.
        std::stable_sort(folders_.begin(), folders_.end(), [](const PlannedFolder& a, const PlannedFolder& b) {
            return a.target.size() < b.target.size();
        });
        return kStatusOk;
    }

    long PlanFiles() { return Plan(manifest_.files, files_); }

    void WriteFolders() {
        for (const PlannedFolder& p : folders_) {
            // Made one folder at a time, each in the one above held open: a link on the way is refused.
            if (p.refused || !ExactFolder(p.base, p.names, p.names.size(), true).IsOpen()) {
                outcome_.skipped.push_back(p.target);
                continue;
            }
            // A folder's read-only flag means nothing to Windows; here it would lock the folder.
            const std::uint32_t kept = p.folder->attributes & kKeptAttributes & ~win::FILE_ATTRIBUTE_READONLY;
            if (job_.RestoreAttributes())
                win::SetFileAttributes(p.target.c_str(), kept != 0 ? kept : win::FILE_ATTRIBUTE_NORMAL);
        }
    }

    void SkipFile(const PlannedFile& p, std::uint32_t reason, win::DWORD error) {
        const ManifestFile& f = *p.file;
        const DATE archived = ToAutomationDate(f.modifiedNs);
        outcome_.skipped.push_back(p.target);
        win::SetLastError(error);
        if (events_ != nullptr)
            events_->SkippingFile(p.target, static_cast<long>(f.size), f.attributes, archived, archived, archived,
                                  reason);
    }

    // Whether the file may be written where it goes: its place is free, or may be replaced and the
    // handler does not object, or its folder can be made; `folder` then holds the folder it goes in.
    // Skips it (false) otherwise. Every look is on the machine's one road, by the exact names the
    // archive saved: a link on the way or in the file's place is refused, and a file or folder of
    // another spelling there is another's, never written into.
    bool MayWrite(const PlannedFile& p, win::MachineFolder& folder) {
        const ManifestFile& f = *p.file;
        if (p.refused) {
            SkipFile(p, kSkipWriteFailed, win::ERROR_ACCESS_DENIED);
            return false;
        }
        if (p.names.empty()) {
            SkipFile(p, kSkipNotAFile, win::ERROR_ACCESS_DENIED);
            return false;
        }
        const std::string& name = p.names.back();
        folder = ExactFolder(p.base, p.names, p.names.size() - 1, false);
        if (!folder.IsOpen()) {
            const win::DWORD error = win::GetLastError();
            if (error != win::ERROR_PATH_NOT_FOUND) {
                SkipFile(p, kSkipWriteFailed, error);
                return false;
            }
            if (!job_.RecreateFolders()) {
                SkipFile(p, kSkipNoFolder, win::ERROR_PATH_NOT_FOUND);
                return false;
            }
            folder = ExactFolder(p.base, p.names, p.names.size() - 1, true);
            if (!folder.IsOpen()) {
                SkipFile(p, kSkipWriteFailed, win::ERROR_PATH_NOT_FOUND);
                return false;
            }
            return true;
        }
        struct stat st {};
        if (!folder.Stat(name, st)) {
            const win::DWORD error = win::GetLastError();
            if (error == win::ERROR_FILE_NOT_FOUND) return true;
            SkipFile(p, kSkipWriteFailed, error);
            return false;
        }
        if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) {
            SkipFile(p, S_ISDIR(st.st_mode) ? kSkipNotAFile : kSkipWriteFailed, win::ERROR_ACCESS_DENIED);
            return false;
        }
        if (!job_.ReplaceExisting()) {
            SkipFile(p, kSkipExists, win::ERROR_FILE_EXISTS);
            return false;
        }
        // The place as it stands now, which is the archived name exactly.
        const fs::path host = win::PathForLibrary(p.target).value_or(p.host);
        bool skipFile = false;
        if (events_ != nullptr) {
            const DATE archived = ToAutomationDate(f.modifiedNs);
            const FileTimes t = TimesOf(st);
            events_->ReplacingFile(p.target, static_cast<long>(st.st_size),
                                   win::HostFileAttributes(win::CurrentMachine(), host), t.modified, t.accessed,
                                   t.created, static_cast<long>(f.size), f.attributes, archived, archived, archived, 0,
                                   skipFile);
        }
        if (skipFile) {
            SkipFile(p, kSkipByHandler, 0);
            return false;
        }
        if (win::IsImageOfRunningProcess(host)) {
            SkipFile(p, kSkipInUse, win::ERROR_SHARING_VIOLATION);
            return false;
        }
        return true;
    }

    // The content goes to a file without a name (or, where the file system has none, a temporary
    // one that the next restore of the place removes) in the file's folder held open, which
    // replaces the old file there only once whole: a restore killed half-way leaves nothing in the
    // user's folder, and a link swapped in on the way meanwhile leads nowhere.
    void WriteFile(const PlannedFile& p) {
        win::MachineFolder folder;
        if (!MayWrite(p, folder)) return;
        const ManifestFile& f = *p.file;
        win::MachineFileReplacement replacement(folder, p.names.back());
        const int fd = replacement.Fd();
        if (fd < 0) {
            SkipFile(p, kSkipWriteFailed, win::GetLastError() == win::ERROR_ACCESS_DENIED ? win::ERROR_ACCESS_DENIED
                                                                                          : win::ERROR_PATH_NOT_FOUND);
            return;
        }
        replacement.RemoveStaleTemporaries();
        std::string error;
        long status = reader_.ReadEntry(f.entry, f.size, f.md5,
                                        [fd](const char* data, size_t size) {
                                            while (size > 0) {
                                                const ssize_t n = ::write(fd, data, size);
                                                if (n < 0) {
                                                    if (errno == EINTR) continue;
                                                    return false;
                                                }
                                                data += n;
                                                size -= static_cast<size_t>(n);
                                            }
                                            return true;
                                        },
                                        error);
        if (status == kStatusOk && job_.RestoreAttributes()) {
            const timespec times[2] = {{f.modifiedNs / 1000000000, f.modifiedNs % 1000000000},
                                       {f.modifiedNs / 1000000000, f.modifiedNs % 1000000000}};
            ::futimens(fd, times);
        }
        if (status == kStatusOk && ::fsync(fd) != 0) status = kStatusCannotWrite;
        // A name that was free is made only while it still is: never over a file the host takes
        // for it, nor one that came meanwhile.
        win::DWORD failure = win::ERROR_CANTWRITE;
        if (status == kStatusOk && !(replacement.Exists() ? replacement.Commit() : replacement.CommitNew())) {
            status = kStatusCannotWrite;
            if (win::GetLastError() == win::ERROR_FILE_EXISTS) failure = win::ERROR_FILE_EXISTS;
        }
        if (status != kStatusOk) {
            SkipFile(p, kSkipWriteFailed, failure);
            return;
        }
        if (job_.RestoreAttributes()) {
            const win::DWORD kept = f.attributes & kKeptAttributes;
            win::SetFileAttributes(p.target.c_str(), kept != 0 ? kept : win::FILE_ATTRIBUTE_NORMAL);
        }
        outcome_.files.push_back(p.target);
    }

    void WriteKey(PlannedKey& p) {
        const std::string& keyPath = p.key->keyPath;
        auto skip = [&](std::uint32_t reason, win::DWORD error) {
            outcome_.skipped.push_back(keyPath);
            win::SetLastError(error);
            if (events_ != nullptr) events_->SkippingRegKey(keyPath, reason);
        };
        win::HKEY root = nullptr;
        std::string subKey;
        win::SplitRegistryPath(keyPath, root, subKey);
        win::HKEY opened = nullptr;
        const bool exists = win::RegOpenKeyEx(root, subKey.c_str(), 0, win::KEY_READ, &opened) == 0;
        if (exists) win::RegCloseKey(opened);
        std::uint32_t action = kRegKeyReplace;
        if (exists) {
            if (!job_.ReplaceExisting()) {
                skip(kSkipExists, win::ERROR_ALREADY_EXISTS);
                return;
            }
            if (events_ != nullptr) events_->ReplacingRegKey(keyPath, action);
            if (action == kRegKeySkip) {
                skip(kSkipByHandler, 0);
                return;
            }
            // The old tree goes in the same transaction that writes the new one.
            if (action == kRegKeyReplace) {
                win::RegFileKey removal;
                removal.path = keyPath;
                removal.remove = true;
                p.content.keys.insert(p.content.keys.begin(), std::move(removal));
            }
        }
        const win::LONG rc = win::ApplyRegFile(p.content);
        if (rc != 0) {
            skip(kSkipWriteFailed, static_cast<win::DWORD>(rc));
            return;
        }
        outcome_.keys.push_back(keyPath);
    }

    RestoreJob& job_;
    const std::string destination_;
    JobOutcome& outcome_;
    BackupKitEvents* events_;
    ArchiveReader reader_;
    Manifest manifest_;
    std::vector<PlannedKey> keys_;
    std::vector<PlannedFolder> folders_;
    std::vector<PlannedFile> files_;
};

}  // namespace

long BackupKit::Restore(RestoreJob& job) {
    const std::string name = job.ArchiveName();
    const auto normalFolder = win::NormalizeWindowsPath(folder_);
    if (!normalFolder || !IsMachinePath(*normalFolder) || name.empty() || name == "." || name == ".." ||
        name.find_first_of("\\/") != std::string::npos)
        return kStatusNoJob;
    std::string destination = job.DestinationFolder();
    if (!destination.empty()) {
        const auto normal = win::NormalizeWindowsPath(destination);
        if (!normal || !IsRestorableWindowsPath(*normal)) return kStatusBadOption;
        destination = *normal;
    }
    // The archive's folder is held open from here on: the archive read is the one in this folder,
    // whatever link is swapped in on its path.
    const win::MachineFolder folder(*normalFolder);
    struct stat st {};
    if (!folder.Stat(name, st) || !S_ISREG(st.st_mode)) return kStatusArchiveNotFound;
    ArchiveFolderLock lock(folder);
    if (!lock.Held()) return kStatusArchiveBusy;
    // No other job writes in the folder while it is held: what a killed one left goes.
    ArchiveWriter::RemoveStaleTemporaries(folder);
    win::FileDescriptor archive(folder.OpenFile(name, O_RDONLY));
    if (archive.Get() < 0) return kStatusArchiveNotFound;
    return RestoreRun(job, std::move(destination), outcome_, events_).Run(std::move(archive));
}

}  // namespace vantrell::backupkit
