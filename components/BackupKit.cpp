#include "components/BackupKit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <thread>

#include "components/BackupKitArchive.h"
#include "components/BackupKitManifest.h"
#include "os/machine/Paths.h"

namespace vantrell::backupkit {

namespace fs = std::filesystem;

void BackupKitEvents::ReplacingFile(const std::string&, long, std::uint32_t, DATE, DATE, DATE, long, std::uint32_t,
                                    DATE, DATE, DATE, long, bool&) {}
void BackupKitEvents::ReplacingRegKey(const std::string&, std::uint32_t&) {}
void BackupKitEvents::SkippingFile(const std::string&, long, std::uint32_t, DATE, DATE, DATE, std::uint32_t) {}
void BackupKitEvents::SkippingRegKey(const std::string&, std::uint32_t) {}

const char* StatusText(long status) {
    switch (status) {
        case kStatusOk: return "done";
        case kStatusNoJob: return "no job, archive folder or archive name";
        case kStatusBadOption: return "an option the kit does not support";
        case kStatusBadSelection: return "a selected item that cannot be backed up";
        case kStatusItemUnreadable: return "a selected item cannot be read";
        case kStatusItemMissing: return "a selected item does not exist";
        case kStatusCannotWrite: return "the archive cannot be written";
        case kStatusCheckFailed: return "the archive did not read back as written";
        case kStatusArchiveNotFound: return "no such archive";
        case kStatusNotAnArchive: return "the archive is damaged";
        case kStatusWrongPassword: return "wrong password";
        case kStatusHostileArchive: return "the archive names places it may not write";
        case kStatusItemsSkipped: return "not all items were restored";
        case kStatusArchiveBusy: return "another job is working on the archive's folder";
        default: return "unknown status";
    }
}

DATE ToAutomationDate(std::int64_t unixNs) {
    return static_cast<double>(unixNs) / 86400e9 + 25569.0;
}

void RemoveStaleTemporaries(const std::string& windowsFolder) {
    const auto normal = win::NormalizeWindowsPath(windowsFolder);
    const auto host = normal ? win::PathForLibrary(*normal) : std::nullopt;
    if (!host) return;
    std::error_code ec;
    if (!fs::is_directory(*host, ec) || fs::is_symlink(*host, ec)) return;
    ArchiveWriter::RemoveStaleTemporaries(*host);
    for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_symlink(ec) && it->is_directory(ec)) ArchiveWriter::RemoveStaleTemporaries(it->path());
}

ArchiveFolderLock::ArchiveFolderLock(const fs::path& hostFolder, bool shared) {
    fd_ = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    held_ = ::flock(fd_, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0;
}

ArchiveFolderLock::~ArchiveFolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

long BackupKit::Finish(long status) {
    outcome_.status = status;
    if (status == kStatusOk) outcome_.error.clear();
    else if (outcome_.error.empty()) outcome_.error = StatusText(status);
    return status;
}

void BackupKit::RunBackup(BackupJob& job, long& status) {
    outcome_ = {};
    try {
        status = Finish(Backup(job));
    } catch (const std::exception& e) {
        outcome_.error = e.what();
        status = Finish(kStatusCannotWrite);
    }
    // Nothing was backed up unless the archive is in place.
    if (status != kStatusOk) {
        outcome_.files.clear();
        outcome_.keys.clear();
    }
}

void BackupKit::RunRestore(RestoreJob& job, long& status) {
    outcome_ = {};
    try {
        status = Finish(Restore(job));
    } catch (const std::exception& e) {
        outcome_.error = e.what();
        status = Finish(kStatusItemsSkipped);
    }
}

namespace {

long CheckHostArchive(const fs::path& hostArchive, std::string& error) {
    // Without the password only the zip structure and the manifest's presence can be seen.
    ArchiveReader reader;
    const long status = reader.Open(hostArchive, std::string(), error);
    if (status == kStatusOk && !reader.Has(kManifestEntry)) {
        error = "the archive has no manifest";
        return kStatusNotAnArchive;
    }
    return status;
}

}  // namespace

long CheckArchive(const std::string& windowsArchive, std::string& error) {
    const auto archive = win::PathForLibrary(windowsArchive);
    if (!archive) {
        error = "no such archive";
        return kStatusArchiveNotFound;
    }
    return CheckHostArchive(*archive, error);
}

void BackupKit::PreRestore(const Selection&, const std::string& archiveName, long& status) {
    outcome_ = {};
    const auto folder = win::PathForLibrary(folder_);
    if (!folder || archiveName.empty() || archiveName.find_first_of("\\/") != std::string::npos ||
        archiveName == "." || archiveName == "..") {
        status = Finish(kStatusNoJob);
        return;
    }
    const fs::path archive = *folder / archiveName;
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec)) {
        status = Finish(kStatusArchiveNotFound);
        return;
    }
    {
        ArchiveFolderLock lock(*folder, true);
        if (!lock.Held()) {
            status = Finish(kStatusArchiveBusy);
            return;
        }
    }
    status = Finish(CheckHostArchive(archive, outcome_.error));
}

void BackupKit::Retry(const std::string&, const std::string& windowsFolder, long& status) {
    outcome_ = {};
    folder_ = windowsFolder;
    const auto folder = win::PathForLibrary(folder_);
    if (!folder) {
        status = Finish(kStatusNoJob);
        return;
    }
    // Jobs are short; a folder still busy after this is reported busy again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (true) {
        {
            ArchiveFolderLock lock(*folder, true);
            if (lock.Held()) {
                status = Finish(kStatusOk);
                return;
            }
        }
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    status = Finish(kStatusArchiveBusy);
}

}  // namespace vantrell::backupkit
