// The main object's backup run: gather the selection, write the archive, check it, put it in place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <vector>

#include "components/BackupKit.h"
#include "components/BackupKitArchive.h"
#include "components/BackupKitManifest.h"
#include "components/Md5.h"
#include "os/road/FileDescriptor.h"
#include "os/files/MachineFiles.h"
#include "os/files/FileAttributes.h"
#include "os/machine/Machine.h"
#include "os/machine/Paths.h"
#include "os/registry/RegFile.h"
#include "os/road/Road.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace vantrell::backupkit {

namespace fs = std::filesystem;

namespace {

// An archive name must be one plain name in the held-open folder: empty, "." and "..", names
// Windows forbids, and any name holding a slash or backslash are refused.
bool IsArchiveName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && !win::IsForbiddenName(name) &&
           name.find_first_of("\\/") == std::string::npos;
}

// Numbers an entry with six zero-padded digits between prefix and suffix, e.g. ("registry/", 3,
// ".reg") gives "registry/000003.reg"; snprintf cuts anything longer than the 32-byte buffer.
std::string EntryName(const char* prefix, size_t number, const char* suffix) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%06zu%s", prefix, number, suffix);
    return buffer;
}

// Joins the modification time into nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
std::int64_t ModifiedNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The digest of an open file, read from its start; empty when it cannot be read.
std::string Md5OfDescriptor(int fd) {
    Md5Digest digest;
    std::vector<unsigned char> buffer(64 * 1024);
    // Reads by offset with pread, so the descriptor's own position is neither used nor moved; the
    // loop ends at the first zero-length read, the end of the file.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got == 0) break;
        if (got < 0) {
            // An interrupted read is retried at the same offset; any other error gives the empty
            // digest, which AddFile counts as unreadable.
            if (errno == EINTR) continue;
            return {};
        }
        if (!digest.Update(buffer.data(), static_cast<std::size_t>(got))) return {};
        at += got;
    }
    return digest.Final();
}

// Gathers the files and folders of a selection, once each, in selection order. Everything is
// reached on the machine's one road: a selected path with a link anywhere on it is a failed item,
// and a link met in a folder is left out, as Windows would not show it as a file there.
class FileGatherer {
public:
    // The gatherer writes into the caller's manifest and outcome and keeps one set of seen paths,
    // so duplicates are dropped across every item added through the same instance.
    FileGatherer(Manifest& manifest, JobOutcome& outcome) : manifest_(manifest), outcome_(outcome) {}

    // Returns kStatusOk or the first failing status. A path that exists but is neither a folder
    // nor a regular file, or whose stat fails for a reason other than a refused link, goes to the
    // missing list and fails only when failOnMissing is set.
    long Add(const Selection::FileItem& item, bool failOnMissing) {
        if (item.path == kSelectAll) {
            outcome_.error = "\"*\" selects from an archive; a backup needs paths";
            return kStatusBadSelection;
        }
        const auto normal = win::NormalizeWindowsPath(item.path);
        // The host path only names the place as it is written on disk; nothing is read through it.
        const auto host = normal ? win::PathForLibrary(*normal) : std::nullopt;
        if (!host) {
            outcome_.error = "not a path of the machine: " + item.path;
            return kStatusBadSelection;
        }
        // The recorded path is the Windows form of the host path when that conversion succeeds,
        // else the normalized text.
        const std::string windowsPath = win::WindowsPath(*host).value_or(*normal);
        struct stat st {};
        if (!win::StatMachineFile(windowsPath, st)) {
            if (win::GetLastError() == win::ERROR_ACCESS_DENIED) {
                outcome_.error = "Refused to back up a path through a link: " + *normal;
                return kStatusItemUnreadable;
            }
        } else if (S_ISDIR(st.st_mode)) {
            // A folder already gathered through an earlier item is neither recorded nor walked
            // again, and that is not an error.
            if (!AddFolder(windowsPath, *host)) return kStatusOk;
            return Walk(windowsPath, *host, item.recurse);
        } else if (S_ISREG(st.st_mode)) {
            return AddFile(windowsPath, *host);
        }
        outcome_.missing.push_back(*normal);
        if (failOnMissing) {
            outcome_.error = "no such file: " + *normal;
            return kStatusItemMissing;
        }
        return kStatusOk;
    }

private:
    bool AddFolder(const std::string& windowsPath, const fs::path& host) {
        // The "d:" and "f:" prefixes keep folders and files apart in one set, and lower-casing
        // makes duplicates case-insensitive; attributes that cannot be read are stored as 0.
        if (!seen_.insert("d:" + win::ToLower(windowsPath)).second) return false;
        const win::DWORD attributes = win::HostFileAttributes(win::CurrentMachine(), host);
        manifest_.folders.push_back({windowsPath, attributes == win::INVALID_FILE_ATTRIBUTES ? 0 : attributes});
        return true;
    }

    long AddFile(const std::string& windowsPath, const fs::path& host) {
        // A file already gathered is skipped without error and keeps its first entry number.
        if (!seen_.insert("f:" + win::ToLower(windowsPath)).second) return kStatusOk;
        ManifestFile file;
        file.windowsPath = windowsPath;
        file.attributes = win::HostFileAttributes(win::CurrentMachine(), host);
        // Size, time and digest all come from the one descriptor opened beneath drive C:.
        const win::FileDescriptor opened(win::OpenMachineFile(windowsPath, O_RDONLY));
        struct stat st {};
        if (opened.Get() >= 0 && ::fstat(opened.Get(), &st) == 0) {
            file.size = static_cast<std::uint64_t>(st.st_size);
            file.modifiedNs = ModifiedNs(st);
            file.md5 = Md5OfDescriptor(opened.Get());
        }
        // Access denied from the open means a link was met on the path; it is told apart from
        // other failures before the general unreadable case below.
        if (opened.Get() < 0 && win::GetLastError() == win::ERROR_ACCESS_DENIED) {
            outcome_.error = "Refused to back up a path through a link: " + windowsPath;
            return kStatusItemUnreadable;
        }
        // No descriptor, an empty digest (a failed read, or an fstat failure that never set md5)
        // or unknown attributes each fail the whole backup.
        if (opened.Get() < 0 || file.md5.empty() || file.attributes == win::INVALID_FILE_ATTRIBUTES) {
            outcome_.error = "cannot read " + windowsPath;
            return kStatusItemUnreadable;
        }
        file.attributes &= ~win::FILE_ATTRIBUTE_DIRECTORY;
        // The number is the file count plus one, so the first file is files/000001, the second
        // files/000002, in manifest order.
        file.entry = EntryName("files/", manifest_.files.size() + 1, "");
        manifest_.files.push_back(std::move(file));
        outcome_.files.push_back(windowsPath);
        return kStatusOk;
    }

    long Walk(const std::string& windowsFolder, const fs::path& hostFolder, bool recurse) {
        std::vector<std::pair<std::string, struct stat>> entries;
        {
            DIR* dir = nullptr;
            const int fd = win::OpenMachineFolderForListing(windowsFolder);
            // fdopendir takes over the descriptor only when it succeeds, so when it fails the
            // descriptor is closed here.
            if (fd >= 0 && (dir = ::fdopendir(fd)) == nullptr) ::close(fd);
            if (dir == nullptr) {
                outcome_.error = win::GetLastError() == win::ERROR_ACCESS_DENIED
                                     ? "Refused to back up a path through a link: " + windowsFolder
                                     : "cannot list " + windowsFolder;
                return kStatusItemUnreadable;
            }
            // Entries are stat'ed without following links, so a link is neither a folder nor a
            // regular file and falls through both branches below; an entry whose stat fails is
            // dropped.
            while (const dirent* e = ::readdir(dir)) {
                const std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                struct stat st {};
                if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) entries.emplace_back(name, st);
            }
            ::closedir(dir);
        }
        // The listing is read in full and closed before any recursion, then sorted by byte order
        // of names, so entry numbers follow that order rather than readdir's.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, st] : entries) {
            if (win::IsForbiddenName(name)) continue;  // Windows could not hold it
            const std::string windowsPath = windowsFolder + "\\" + name;
            if (S_ISDIR(st.st_mode)) {
                if (!recurse) continue;
                if (!AddFolder(windowsPath, hostFolder / name)) continue;
                // Below the first level the walk always recurses; the first nonzero status stops
                // the whole walk and is passed up.
                if (long status = Walk(windowsPath, hostFolder / name, true)) return status;
            } else if (S_ISREG(st.st_mode)) {
                if (long status = AddFile(windowsPath, hostFolder / name)) return status;
            }
        }
        return kStatusOk;
    }

    Manifest& manifest_;
    JobOutcome& outcome_;
    std::set<std::string> seen_;
};

}  // namespace

long BackupKit::Backup(BackupJob& job) {
    // The job's own folder wins over the kit's folder_; an empty folder or a bad archive name ends
    // with kStatusNoJob before anything is touched.
    const std::string folder = job.ArchiveFolder().empty() ? folder_ : job.ArchiveFolder();
    const std::string name = job.ArchiveName();
    if (folder.empty() || !IsArchiveName(name)) return kStatusNoJob;
    // Only levels 0-9, one unsplit archive and a non-empty password are accepted.
    if (job.CompressionLevel() < 0 || job.CompressionLevel() > 9 || job.SplitSize() != 0 || job.Password().empty())
        return kStatusBadOption;

    const auto normalFolder = win::NormalizeWindowsPath(folder);
    if (!normalFolder || !IsMachinePath(*normalFolder)) {
        outcome_.error = "not a folder of the machine: " + folder;
        return kStatusCannotWrite;
    }
    // The archive's folder is held open from here on: whatever link is swapped in on its path, the
    // archive, its temporary and the clean-up stay in this folder.
    win::MachineFolder archiveFolder(*normalFolder);
    if (!archiveFolder.IsOpen()) {
        // The archive's own folder is made, private; one whose parent is missing is an error, and so
        // is a link on the way.
        const size_t cut = normalFolder->find_last_of('\\');
        // The parent of the archive folder: for "C:\Backups" cut is 2 and the parent is "C:\"
        // (three characters, keeping the root's backslash); for "C:\A\B" cut is 4 and the parent
        // is "C:\A".
        const std::string parent = normalFolder->substr(0, cut == 2 ? 3 : cut);
        struct stat st {};
        // Only a missing path is made: any other open failure, a parent that is absent or not a
        // folder, or a failed creation or reopen gives kStatusCannotWrite.
        if (win::GetLastError() != win::ERROR_PATH_NOT_FOUND || !win::StatMachineFile(parent, st) ||
            !S_ISDIR(st.st_mode) || !win::CreateMachineFolders(*normalFolder) ||
            !(archiveFolder = win::MachineFolder(*normalFolder)).IsOpen()) {
            outcome_.error = "cannot make the folder " + *normalFolder;
            return kStatusCannotWrite;
        }
    }
    // The lock is held for the rest of the run; when it cannot be taken the backup ends with
    // kStatusArchiveBusy before anything is gathered or removed.
    ArchiveFolderLock lock(archiveFolder);
    if (!lock.Held()) return kStatusArchiveBusy;
    ArchiveWriter::RemoveStaleTemporaries(archiveFolder);

    // Every file is gathered before any key is read, and the first failing item ends the backup
    // before any archive is opened.
    Manifest manifest;
    FileGatherer files(manifest, outcome_);
    for (const Selection::FileItem& item : job.selection.Files())
        if (long status = files.Add(item, job.FailOnMissingItem())) return status;

    std::vector<std::string> keyTexts;
    std::set<std::string> seenKeys;
    for (const std::string& key : job.selection.RegistryKeys()) {
        if (key == kSelectAll) {
            outcome_.error = "\"*\" selects from an archive; a backup needs key paths";
            return kStatusBadSelection;
        }
        win::RegFileContent content;
        // REGEDIT4 text keeps the registry's own bytes; the restore reads older archives' too.
        content.regedit4 = true;
        const win::LONG rc = win::ReadRegistryTree(key, content);
        if (rc == static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND)) {
            outcome_.missing.push_back(key);
            if (job.FailOnMissingItem()) {
                outcome_.error = "no such key: " + key;
                return kStatusItemMissing;
            }
            continue;
        }
        // A read that succeeds but yields no keys counts as unreadable; an invalid-parameter
        // result marks the key path itself as a bad selection.
        if (rc != 0 || content.keys.empty()) {
            outcome_.error = "cannot read the key " + key;
            return rc == static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER) ? kStatusBadSelection : kStatusItemUnreadable;
        }
        const std::string keyPath = content.keys.front().path;
        // Duplicates are found by the key path the registry reports, lower-cased, so two spellings
        // of one key keep only the first.
        if (!seenKeys.insert(win::ToLower(keyPath)).second) continue;
        keyTexts.push_back(win::FormatRegFile(content));
        // keyTexts and manifest.keys each grow by one per kept key, so index i pairs a key's text
        // with its manifest record in the loop below.
        manifest.keys.push_back({EntryName("registry/", manifest.keys.size() + 1, ".reg"), keyPath,
                                 Md5OfText(keyTexts.back())});
        outcome_.keys.push_back(keyPath);
    }

    // The writer is opened only after all gathering, so a failed selection never starts an
    // archive.
    ArchiveWriter writer;
    if (long status = writer.Open(archiveFolder, name, job.Password(), static_cast<int>(job.CompressionLevel()),
                                  outcome_.error))
        return status;
    std::vector<ExpectedEntry> expected;
    for (size_t i = 0; i < manifest.files.size(); ++i) {
        const ManifestFile& f = manifest.files[i];
        if (!writer.AddFile(f.entry, f.windowsPath, f.size, outcome_.error)) return kStatusItemUnreadable;
        expected.push_back({f.entry, f.size, f.md5});
    }
    for (size_t i = 0; i < manifest.keys.size(); ++i) {
        const ManifestKey& k = manifest.keys[i];
        // The expected size is read before the text is moved into the writer, after which
        // keyTexts[i] no longer holds it.
        expected.push_back({k.entry, keyTexts[i].size(), k.md5});
        if (!writer.AddText(k.entry, std::move(keyTexts[i]), outcome_.error)) return kStatusCannotWrite;
    }
    // The manifest is added last, after every file and key entry it lists, and is checked by size
    // and digest like them.
    std::string manifestText = FormatManifest(manifest);
    expected.push_back({kManifestEntry, manifestText.size(), Md5OfText(manifestText)});
    if (!writer.AddText(kManifestEntry, std::move(manifestText), outcome_.error)) return kStatusCannotWrite;
    // By now expected names every entry given to the writer, as Commit requires.
    return writer.Commit(expected, outcome_.error);
}

}  // namespace vantrell::backupkit
