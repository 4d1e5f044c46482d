#pragma once
// The backup engine: writes one password-protected archive of files and registry keys into a
// folder under a name, and later puts everything back where it came from. One object serves one
// run: InitBackup, the adding calls, OutputFolder, OutputName, StartBackUp; or InitRestore,
// OutputFolder, OutputName, UnBackUp. The archives themselves are the backup kit's.
//
// Archives live only below the quarantine folder or the program folder's "\Tools\": any other
// OutputFolder is refused before the kit writes or deletes anything in it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/BackupKit.h"
#include "components/BackupKitJobs.h"

class BackupEngine final : public vantrell::backupkit::BackupKitEvents {
public:
    // Outcome() before a run, and the statuses the engine adds to the kit's.
    static constexpr long kOutcomeNotRun = -1;
    static constexpr long kStatusFolderRefused = 2001;  // OutputFolder outside the archive folders
    static constexpr long kStatusFailed = 2002;         // the run failed outside the kit

    BackupEngine() = default;
    ~BackupEngine() override;
    BackupEngine(const BackupEngine&) = delete;
    BackupEngine& operator=(const BackupEngine&) = delete;

    // The kit's objects; a caller may set restore options between InitRestore and UnBackUp.
    std::shared_ptr<vantrell::backupkit::RestoreJob> xRestoreJob() const { return xRestoreJob_; }
    void xRestoreJob(std::shared_ptr<vantrell::backupkit::RestoreJob> job) { xRestoreJob_ = std::move(job); }
    std::shared_ptr<vantrell::backupkit::BackupKit> xMain() const { return xMain_; }
    void xMain(std::shared_ptr<vantrell::backupkit::BackupKit> main);

    // A folder adds everything below it, entry by entry; anything else is added as a file. A
    // shortcut also adds the program it starts, which its removal takes too. A path with a link
    // anywhere on it is refused: it would read what lies outside the machine; the backup that
    // follows then fails (kStatusItemUnreadable) and writes no archive. Failures are logged and
    // stop the adding.
    void AddFile_Folder(const std::string& s);
    // The whole key, with its values and sub-keys. Raise without InitBackup or InitRestore.
    void AddRegKey(const std::string& sKey);
    // The whole key `sKey`; the value name plays no part.
    void AddRegKeyValue(const std::string& sKey, const std::string& sValueName);
    void OutputName(const std::string& sPass) { OutputName_ = sPass; }
    void OutputFolder(const std::string& sPass) { OutputFolder_ = sPass; }

    // Writes the archive (through a temporary file, checked before it is put in place). Never
    // raises; Outcome() tells how it went. Releases the kit's objects.
    void StartBackUp();
    // Restores the archive. Deletes OutputFolder only when every item came back; otherwise the
    // archive stays and what was left out is logged. Never raises; always 0; Outcome() tells how
    // it went. Releases the kit's objects.
    long UnBackUp();
    void InitBackup();
    void InitRestore();

    // The status of the last StartBackUp or UnBackUp: 0 success, a kit status (BackupKitStatus.h)
    // or one of the statuses above; kOutcomeNotRun before the first.
    long Outcome() const { return Outcome_; }
    // Why the last run failed, empty on success.
    const std::string& OutcomeText() const { return OutcomeText_; }

    void ReplacingFile(const std::string& sFileName, long lExistingSize, std::uint32_t xExistingAttributes,
                       vantrell::backupkit::DATE dtExistingLastModified, vantrell::backupkit::DATE dtExistingLastAccessed,
                       vantrell::backupkit::DATE dtExistingCreated, long lSize, std::uint32_t xAttributes,
                       vantrell::backupkit::DATE dtLastModified, vantrell::backupkit::DATE dtLastAccessed,
                       vantrell::backupkit::DATE dtCreated, long lDiskNumber, bool& bSkipFile) override;
    void ReplacingRegKey(const std::string& sRegKey, std::uint32_t& xAction) override;
    void SkippingFile(const std::string& sFileName, long lSize, std::uint32_t xAttributes,
                      vantrell::backupkit::DATE dtLastModified, vantrell::backupkit::DATE dtLastAccessed,
                      vantrell::backupkit::DATE dtCreated, std::uint32_t xSkippingReason) override;
    void SkippingRegKey(const std::string& sRegKey, std::uint32_t xSkippingReason) override;

private:
    vantrell::backupkit::Selection& NeedSelection();
    void Finish(long status, std::string text);
    void Release();

    std::shared_ptr<vantrell::backupkit::BackupKit> xMain_;
    std::shared_ptr<vantrell::backupkit::RestoreJob> xRestoreJob_;
    std::shared_ptr<vantrell::backupkit::BackupJob> xBackupJob_;
    std::shared_ptr<vantrell::backupkit::Selection> xSelection_;
    std::string OutputFolder_;
    std::string OutputName_;
    long Outcome_ = kOutcomeNotRun;
    std::string OutcomeText_;
    std::string refused_;  // the first path of this run refused for a link on it
};

// The quarantine folder ("Qurantine Path", by default the program folder's "\Quarantine") and the
// tool backups' folder (the program folder's "\Tools"), normalised.
std::string QuarantineFolder();
std::string ToolBackupsFolder();

// Where an archive folder given as OutputFolder really goes: strictly below the quarantine folder
// or the tools folder, with everything after that folder reduced to one SafePathComponent; also
// on disk (links followed). Nothing when it lies elsewhere.
std::optional<std::string> PlaceArchiveFolder(const std::string& outputFolder);
