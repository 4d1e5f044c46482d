/*
 * Runs the kit's jobs. Each public call resets the outcome, does its work and ends in Finish,
 * which stores the status and adds a reason text when the work left none. RunBackup and RunRestore
 * turn any exception into a failing status that carries the exception's text. PreRestore and Retry
 * only check the archive folder and its lock, and write nothing.
 */
#include "components/BackupKit.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <exception>
#include <thread>

#include "components/BackupKitArchive.h"
#include "components/BackupKitManifest.h"
#include "os/machine/Paths.h"

namespace vantrell::backupkit {

// The defaults do nothing, so a sink overrides only the events it needs, and written-back
// arguments keep the values they were raised with.
void BackupKitEvents::ReplacingFile(const std::string&, long, std::uint32_t, DATE, DATE, DATE, long, std::uint32_t,
                                    DATE, DATE, DATE, long, bool&) {}
void BackupKitEvents::ReplacingRegKey(const std::string&, std::uint32_t&) {}
void BackupKitEvents::SkippingFile(const std::string&, long, std::uint32_t, DATE, DATE, DATE, std::uint32_t) {}
void BackupKitEvents::SkippingRegKey(const std::string&, std::uint32_t) {}

// Finish puts this text in the outcome when a failure left no reason of its own; any number
// outside the kit's statuses gets "unknown status".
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
    // One day is 86400e9 ns, and 25569 is the automation day of the Unix epoch. So unixNs 0 gives
    // 25569.0, and one day of nanoseconds later gives 25570.0.
    return static_cast<double>(unixNs) / 86400e9 + 25569.0;
}

void RemoveStaleTemporaries(const std::string& windowsFolder) {
    const win::MachineFolder folder(windowsFolder);
    if (!folder.IsOpen()) return;
    // Sweeps the folder itself, then each folder directly in it, one level deep only; a folder
    // that does not open is left alone.
    ArchiveWriter::RemoveStaleTemporaries(folder);
    for (const win::MachineFolder::Entry& entry : folder.List())
        if (S_ISDIR(entry.info.st_mode)) ArchiveWriter::RemoveStaleTemporaries(folder.Folder(entry.name));
}

ArchiveFolderLock::ArchiveFolderLock(std::string_view windowsFolder, bool shared) : folder_(windowsFolder) {
    held_ = folder_.Lock(shared);
}

ArchiveFolderLock::ArchiveFolderLock(const win::MachineFolder& folder, bool shared) : folder_(folder.Reopen()) {
    held_ = folder_.Lock(shared);
}

long BackupKit::Finish(long status) {
    outcome_.status = status;
    // A success never carries a stale reason; a failure keeps a specific reason already set and
    // otherwise gets the generic StatusText.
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
        // An exception from the backup is reported as an archive that could not be written.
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
        // A restore cut short by an exception counts as one that left items out; the items
        // restored before it stay in the outcome.
        status = Finish(kStatusItemsSkipped);
    }
}

namespace {

// Without the password only the zip structure and the manifest's presence can be seen.
long CheckArchiveOf(ArchiveReader& reader, long status, std::string& error) {
    // A failed open keeps its own status and reason; only an archive that opened is also checked
    // for the manifest entry.
    if (status == kStatusOk && !reader.Has(kManifestEntry)) {
        error = "the archive has no manifest";
        return kStatusNotAnArchive;
    }
    return status;
}

}  // namespace

long CheckArchive(const std::string& windowsArchive, std::string& error) {
    ArchiveReader reader;
    // The empty password is enough here, since Open only lists the entries and their encryption
    // method without decrypting any.
    return CheckArchiveOf(reader, reader.Open(windowsArchive, std::string(), error), error);
}

void BackupKit::PreRestore(const Selection&, const std::string& archiveName, long& status) {
    outcome_ = {};
    // The archive name must be a bare name in the folder: no separator, and not "." or "..".
    if (!IsMachinePath(folder_) || archiveName.empty() || archiveName.find_first_of("\\/") != std::string::npos ||
        archiveName == "." || archiveName == "..") {
        status = Finish(kStatusNoJob);
        return;
    }
    const win::MachineFolder folder(folder_);
    struct stat st {};
    if (!folder.Stat(archiveName, st) || !S_ISREG(st.st_mode)) {
        status = Finish(kStatusArchiveNotFound);
        return;
    }
    {
        // A shared lock is tried once and released at the end of this block; it only tells whether
        // another job holds the folder now.
        ArchiveFolderLock lock(folder, true);
        if (!lock.Held()) {
            status = Finish(kStatusArchiveBusy);
            return;
        }
    }
    ArchiveReader reader;
    // The archive is opened through the same folder handle that was checked, not by its path
    // again.
    const long opened = reader.Open(win::FileDescriptor(folder.OpenFile(archiveName, O_RDONLY)), std::string(),
                                    outcome_.error);
    status = Finish(CheckArchiveOf(reader, opened, outcome_.error));
}

void BackupKit::Retry(const std::string&, const std::string& windowsFolder, long& status) {
    outcome_ = {};
    // The folder is taken before it is checked, so it stays the folder even when the call fails.
    folder_ = windowsFolder;
    if (!IsMachinePath(folder_)) {
        status = Finish(kStatusNoJob);
        return;
    }
    // Jobs are short; a folder still busy after this is reported busy again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (true) {
        {
            ArchiveFolderLock lock(folder_, true);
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
