#pragma once
// The backup kit's main object: runs backup and restore jobs on the archives of one folder and
// raises its events, synchronously, on the calling thread.
//
// Archives are zip files (libzip), every entry AES-256 encrypted with the job's password: the
// files under the Windows paths they came from, with attributes, time and MD5; each registry key
// as .reg text; and a manifest naming all of it. A backup writes a temporary file, reads it back
// and only then renames it into place. A restore checks the whole archive before it writes
// anything, and writes only what the manifest names, only to Windows paths of the machine.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "components/BackupKitJobs.h"
#include "components/BackupKitStatus.h"
#include "os/files/MachineFiles.h"

namespace vantrell::backupkit {

// Whether a file of the machine is one of the kit's archives, as far as it shows without the
// password: a zip of encrypted entries holding a manifest. kStatusOk, kStatusArchiveNotFound or
// kStatusNotAnArchive (with `error` saying why).
long CheckArchive(const std::string& windowsArchive, std::string& error);

// Automation dates: days since 30 December 1899.
using DATE = double;

// A sink for the main object's events. Arguments written back are references.
class BackupKitEvents {
public:
    virtual ~BackupKitEvents() = default;
    virtual void ReplacingFile(const std::string& sFileName, long lExistingSize, std::uint32_t xExistingAttributes,
                               DATE dtExistingLastModified, DATE dtExistingLastAccessed, DATE dtExistingCreated,
                               long lSize, std::uint32_t xAttributes, DATE dtLastModified, DATE dtLastAccessed,
                               DATE dtCreated, long lDiskNumber, bool& bSkipFile);
    virtual void ReplacingRegKey(const std::string& sRegKey, std::uint32_t& xAction);
    // Raised with the thread's last error (GetLastError) set to why the item failed, or 0.
    virtual void SkippingFile(const std::string& sFileName, long lSize, std::uint32_t xAttributes, DATE dtLastModified,
                              DATE dtLastAccessed, DATE dtCreated, std::uint32_t xSkippingReason);
    virtual void SkippingRegKey(const std::string& sRegKey, std::uint32_t xSkippingReason);
};

// What the last job did, readable after it: the status, a text saying why when it failed, and
// the items.
struct JobOutcome {
    long status = kStatusOk;
    std::string error;
    std::vector<std::string> files;    // backed up or restored, Windows paths
    std::vector<std::string> keys;     // backed up or restored
    std::vector<std::string> missing;  // selected for a backup but not there
    std::vector<std::string> skipped;  // left out of a restore
};

// How many times a caller retries an archive that stays busy before it gives up.
inline constexpr int kBusyRetryLimit = 3;

class BackupKit {
public:
    BackupKit() = default;
    BackupKit(const BackupKit&) = delete;
    BackupKit& operator=(const BackupKit&) = delete;

    // The Windows folder of the archives the next run reads or writes.
    void SetFolder(std::string windowsFolder) { folder_ = std::move(windowsFolder); }
    const std::string& Folder() const { return folder_; }

    // The sink stays the caller's; null stops the events.
    void Advise(BackupKitEvents* sink) { events_ = sink; }

    // Writes the job's archive in the job's folder (created when its parent exists).
    void RunBackup(BackupJob& job, long& status);
    // Before a restore: the archive in Folder() exists, is one of the kit's archives and no other
    // job works on its folder (kStatusArchiveBusy). Writes nothing.
    void PreRestore(const Selection& selection, const std::string& archiveName, long& status);
    // After kStatusArchiveBusy: waits a while for the folder's other job to end; kStatusOk when
    // it did, kStatusArchiveBusy when not. Also makes `windowsFolder` the folder.
    void Retry(const std::string& archiveName, const std::string& windowsFolder, long& status);
    // Restores the job's selection from the archive in Folder().
    void RunRestore(RestoreJob& job, long& status);

    const JobOutcome& LastOutcome() const { return outcome_; }

private:
    long Backup(BackupJob& job);
    long Restore(RestoreJob& job);
    long Finish(long status);

    std::string folder_;
    BackupKitEvents* events_ = nullptr;
    JobOutcome outcome_;
};

// Keeps other jobs of the kit off a folder while held (an advisory lock on the folder itself,
// so no file is left behind). Jobs take it; a caller may hold it to keep restores waiting.
class ArchiveFolderLock {
public:
    // Tries once on the machine's folder `windowsFolder` (reached without a link); Held() says
    // whether it was taken.
    explicit ArchiveFolderLock(std::string_view windowsFolder, bool shared = false);
    // The same on the folder held open, whatever stands at its path now.
    explicit ArchiveFolderLock(const win::MachineFolder& folder, bool shared = false);
    ArchiveFolderLock(const ArchiveFolderLock&) = delete;
    ArchiveFolderLock& operator=(const ArchiveFolderLock&) = delete;
    bool Held() const { return held_; }

private:
    win::MachineFolder folder_;  // closing it drops the lock
    bool held_ = false;
};

// Removes what killed backups left in the machine's `windowsFolder` and in each folder directly in
// it (the quarantine keeps one per archive): temporary files of processes that have ended.
void RemoveStaleTemporaries(const std::string& windowsFolder);

// Automation date of a time given in ns since 1970.
DATE ToAutomationDate(std::int64_t unixNs);

}  // namespace vantrell::backupkit
