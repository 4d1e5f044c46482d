#pragma once
// The backup kit's answers: job statuses, skipping reasons and the replace actions of its events.
#include <cstdint>

namespace vantrell::backupkit {

// Statuses the main object answers (0 is success).
enum BackupStatus : long {
    kStatusOk = 0,
    kStatusNoJob = 1001,            // no job, or a job without a folder or name
    kStatusBadOption = 1002,        // an option the kit does not support (a split size, a level)
    kStatusBadSelection = 1003,     // a selection item that cannot be backed up ("*", a relative path)
    kStatusItemUnreadable = 1004,   // a selected file or key exists but cannot be read
    kStatusItemMissing = 1005,      // a selected item does not exist (only when missing items fail)
    kStatusCannotWrite = 1006,      // the archive's folder cannot take the archive
    kStatusCheckFailed = 1007,      // the archive read back does not match what was written
    kStatusArchiveNotFound = 1008,
    kStatusNotAnArchive = 1009,     // damaged, truncated or not one of the kit's archives
    kStatusWrongPassword = 1010,
    kStatusHostileArchive = 1011,   // the manifest names a place outside the machine, or entries do not match it
    kStatusItemsSkipped = 1012,     // a restore that left some selected items out
    // Another job of the kit is working on the archive's folder; the retry call waits for it.
    kStatusArchiveBusy = 1541,
};

// A restore that was refused as a whole: nothing was written and the archive is as it was, so a
// caller must not treat the archive as used up.
inline bool IsRefusedRestore(long status) {
    return status != kStatusOk && status != kStatusItemsSkipped;
}

const char* StatusText(long status);

// Why the restore left an item out (SkippingFile, SkippingRegKey).
enum SkippingReason : std::uint32_t {
    kSkipExists = 1,          // it exists and replacing is off
    kSkipByHandler = 2,       // the replacing event asked to skip it
    kSkipInUse = 3,           // the image of a running process
    kSkipNoFolder = 4,        // its folder is missing and folders are not recreated
    kSkipWriteFailed = 5,     // the file system or the registry refused the write
    kSkipNotAFile = 6,        // a folder stands where the file belongs
};

// What ReplacingRegKey may answer in its action argument.
enum RegKeyAction : std::uint32_t {
    kRegKeySkip = 0,
    kRegKeyReplace = 1,  // the key's tree is replaced by the archived one
    kRegKeyMerge = 2,    // the archived values are written over the key; other values stay
};

}  // namespace vantrell::backupkit
