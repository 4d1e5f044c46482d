// The main object's backup run: gather the selection, write the archive, check it, put it in place.
#include <sys/stat.h>

#include <cstdio>
#include <set>

#include "components/BackupKit.h"
#include "components/BackupKitArchive.h"
#include "components/BackupKitManifest.h"
#include "components/Md5.h"
#include "os/files/FileAttributes.h"
#include "os/machine/Machine.h"
#include "os/machine/Paths.h"
#include "os/registry/RegFile.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace vantrell::backupkit {

namespace fs = std::filesystem;

namespace {

bool IsArchiveName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && !win::IsForbiddenName(name) &&
           name.find_first_of("\\/") == std::string::npos;
}

std::string EntryName(const char* prefix, size_t number, const char* suffix) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%06zu%s", prefix, number, suffix);
    return buffer;
}

std::int64_t ModifiedNs(const fs::path& host) {
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Gathers the files and folders of a selection, once each, in selection order.
class FileGatherer {
public:
    FileGatherer(Manifest& manifest, JobOutcome& outcome) : manifest_(manifest), outcome_(outcome) {}

    long Add(const Selection::FileItem& item, bool failOnMissing) {
        if (item.path == kSelectAll) {
            outcome_.error = "\"*\" selects from an archive; a backup needs paths";
            return kStatusBadSelection;
        }
        const auto normal = win::NormalizeWindowsPath(item.path);
        const auto host = normal ? win::PathForLibrary(*normal) : std::nullopt;
        if (!host) {
            outcome_.error = "not a path of the machine: " + item.path;
            return kStatusBadSelection;
        }
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(*host, ec);
        const std::string windowsPath = win::WindowsPath(*host).value_or(*normal);
        if (fs::is_directory(st)) {
            if (!AddFolder(windowsPath, *host)) return kStatusOk;
            return Walk(windowsPath, *host, item.recurse);
        }
        if (fs::is_regular_file(st)) return AddFile(windowsPath, *host);
        // Missing (or a link, which Windows would not show as a file here).
        outcome_.missing.push_back(*normal);
        if (failOnMissing) {
            outcome_.error = "no such file: " + *normal;
            return kStatusItemMissing;
        }
        return kStatusOk;
    }

    const std::vector<std::pair<std::string, fs::path>>& HostFiles() const { return hostFiles_; }

private:
    bool AddFolder(const std::string& windowsPath, const fs::path& host) {
        if (!seen_.insert("d:" + win::ToLower(windowsPath)).second) return false;
        const win::DWORD attributes = win::HostFileAttributes(win::CurrentMachine(), host);
        manifest_.folders.push_back({windowsPath, attributes == win::INVALID_FILE_ATTRIBUTES ? 0 : attributes});
        return true;
    }

    long AddFile(const std::string& windowsPath, const fs::path& host) {
        if (!seen_.insert("f:" + win::ToLower(windowsPath)).second) return kStatusOk;
        ManifestFile file;
        file.windowsPath = windowsPath;
        file.attributes = win::HostFileAttributes(win::CurrentMachine(), host);
        std::error_code ec;
        file.size = fs::file_size(host, ec);
        file.md5 = Md5OfHostFile(host);
        if (ec || file.md5.empty() || file.attributes == win::INVALID_FILE_ATTRIBUTES) {
            outcome_.error = "cannot read " + windowsPath;
            return kStatusItemUnreadable;
        }
        file.attributes &= ~win::FILE_ATTRIBUTE_DIRECTORY;
        file.modifiedNs = ModifiedNs(host);
        file.entry = EntryName("files/", manifest_.files.size() + 1, "");
        manifest_.files.push_back(std::move(file));
        hostFiles_.emplace_back(manifest_.files.back().entry, host);
        outcome_.files.push_back(windowsPath);
        return kStatusOk;
    }

    long Walk(const std::string& windowsFolder, const fs::path& hostFolder, bool recurse) {
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(hostFolder, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(*it);
        if (ec) {
            outcome_.error = "cannot list " + windowsFolder;
            return kStatusItemUnreadable;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        for (const fs::directory_entry& e : entries) {
            const std::string name = e.path().filename().string();
            if (win::IsForbiddenName(name)) continue;  // Windows could not hold it
            const std::string windowsPath = windowsFolder + "\\" + name;
            const fs::file_status st = e.symlink_status(ec);
            if (fs::is_directory(st)) {
                if (!recurse) continue;
                if (!AddFolder(windowsPath, e.path())) continue;
                if (long status = Walk(windowsPath, e.path(), true)) return status;
            } else if (fs::is_regular_file(st)) {
                if (long status = AddFile(windowsPath, e.path())) return status;
            }
        }
        return kStatusOk;
    }

    Manifest& manifest_;
    JobOutcome& outcome_;
    std::set<std::string> seen_;
    std::vector<std::pair<std::string, fs::path>> hostFiles_;
};

}  // namespace

long BackupKit::Backup(BackupJob& job) {
    const std::string folder = job.ArchiveFolder().empty() ? folder_ : job.ArchiveFolder();
    const std::string name = job.ArchiveName();
    if (folder.empty() || !IsArchiveName(name)) return kStatusNoJob;
    if (job.CompressionLevel() < 0 || job.CompressionLevel() > 9 || job.SplitSize() != 0 || job.Password().empty())
        return kStatusBadOption;

    const auto normalFolder = win::NormalizeWindowsPath(folder);
    const auto hostFolder = normalFolder ? win::PathForLibrary(*normalFolder) : std::nullopt;
    if (!hostFolder) {
        outcome_.error = "not a folder of the machine: " + folder;
        return kStatusCannotWrite;
    }
    std::error_code ec;
    if (!fs::is_directory(*hostFolder, ec)) {
        // The archive's own folder is made, private; one whose parent is missing is an error.
        if (!fs::is_directory(hostFolder->parent_path(), ec) || !win::CreatePrivateFolder(*hostFolder, ec)) {
            outcome_.error = "cannot make the folder " + *normalFolder;
            return kStatusCannotWrite;
        }
    }
    ArchiveFolderLock lock(*hostFolder);
    if (!lock.Held()) return kStatusArchiveBusy;
    const fs::path target = *hostFolder / name;
    ArchiveWriter::RemoveStaleTemporaries(*hostFolder);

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
        if (rc != 0 || content.keys.empty()) {
            outcome_.error = "cannot read the key " + key;
            return rc == static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER) ? kStatusBadSelection : kStatusItemUnreadable;
        }
        const std::string keyPath = content.keys.front().path;
        if (!seenKeys.insert(win::ToLower(keyPath)).second) continue;
        keyTexts.push_back(win::FormatRegFile(content));
        manifest.keys.push_back({EntryName("registry/", manifest.keys.size() + 1, ".reg"), keyPath,
                                 Md5OfText(keyTexts.back())});
        outcome_.keys.push_back(keyPath);
    }

    ArchiveWriter writer;
    if (long status = writer.Open(target, job.Password(), static_cast<int>(job.CompressionLevel()), outcome_.error))
        return status;
    std::vector<ExpectedEntry> expected;
    for (size_t i = 0; i < manifest.files.size(); ++i) {
        const ManifestFile& f = manifest.files[i];
        if (!writer.AddFile(f.entry, files.HostFiles()[i].second, outcome_.error)) return kStatusItemUnreadable;
        expected.push_back({f.entry, f.size, f.md5});
    }
    for (size_t i = 0; i < manifest.keys.size(); ++i) {
        const ManifestKey& k = manifest.keys[i];
        expected.push_back({k.entry, keyTexts[i].size(), k.md5});
        if (!writer.AddText(k.entry, std::move(keyTexts[i]), outcome_.error)) return kStatusCannotWrite;
    }
    std::string manifestText = FormatManifest(manifest);
    expected.push_back({kManifestEntry, manifestText.size(), Md5OfText(manifestText)});
    if (!writer.AddText(kManifestEntry, std::move(manifestText), outcome_.error)) return kStatusCannotWrite;
    return writer.Commit(expected, outcome_.error);
}

}  // namespace vantrell::backupkit
