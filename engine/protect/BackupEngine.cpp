/*
 * Drives a backup kit to write and restore archives of files and registry keys. InitBackup or
 * InitRestore creates the kit, the job and the selection. AddFile_Folder, AddRegKey and
 * AddRegKeyValue fill the selection. StartBackUp or UnBackUp then runs the job, records the result
 * in Outcome_ and OutcomeText_, and always ends with Release, so every run needs a new Init call.
 * Archives are placed only below the quarantine or tools folder, reached without a reparse point,
 * and a path that passes through a link is refused from the backup. The engine registers itself on
 * the kit with Advise, and its Replacing and Skipping handlers replace existing items and log the
 * skipped ones.
 */
#include "engine/protect/BackupEngine.h"

#include <algorithm>

#include "common/EngineConfig.h"
#include "common/ErrorTrap.h"
#include "common/RemovalGuard.h"
#include "common/SafePathComponent.h"
#include "common/VBRuntime.h"
#include "common/modFileFolderLists.h"
#include "common/modReg.h"
#include "engine/EngineInterfaces.h"
#include "engine/platform/EngineFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "os/files/FileAttributes.h"
#include "os/machine/Paths.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace {

namespace bk = vantrell::backupkit;

// The source named on every error this file raises or logs.
constexpr const char* kBackupSource = "Engine.BackupEngine";

// Strictly below, in any case: "C:\Q\a" is below "C:\Q", while "C:\Q" itself and "C:\Qa" are not.
bool IsBelow(const std::string& inner, const std::string& outer) {
    return inner.size() > outer.size() + 1 && win::EqualsNoCase(inner.substr(0, outer.size()), outer) &&
           inner[outer.size()] == '\\';
}

// Whether `placed`, below `root`, is reached from it without a link on the way: a link inside the
// root must not lead the archive, or the deletion after a restore, out.
bool ReachedWithoutLink(const std::string& root, const std::string& placed) {
    // Precondition: placed lies strictly below root. The root itself is not tested; each component
    // after it is tested in order.
    std::string path = root;
    for (const std::string& part : win::Split(placed.substr(root.size() + 1), '\\')) {
        path += "\\" + part;
        const win::DWORD attributes = win::GetFileAttributes(path.c_str());
        if (attributes == win::INVALID_FILE_ATTRIBUTES) {
            // Not made yet: nothing on the way can be a link.
            const win::DWORD error = win::GetLastError();
            // Any other error refuses the folder.
            return error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_PATH_NOT_FOUND;
        }
        if ((attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
    }
    return true;
}

// Whether a link stands anywhere on `path`, the path itself included: through it the backup would
// read what lies outside the machine into the archive.
bool ThroughLink(const std::string& path) {
    const auto normal = win::NormalizeWindowsPath(path);
    // A path that cannot be normalized is not refused here.
    if (!normal) return false;
    // The walk starts from the first two characters, the drive of a path such as "C:\A\B", and
    // then tests "C:\A" and "C:\A\B" in turn.
    std::string way = normal->substr(0, 2);
    for (const std::string& part : win::Split(normal->substr(3), '\\')) {
        if (part.empty()) continue;
        way += "\\" + part;
        const win::DWORD attributes = win::GetFileAttributes(way.c_str());
        // What is missing can hold no link further on.
        if (attributes == win::INVALID_FILE_ATTRIBUTES) return false;
        if ((attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
    }
    return false;
}

void Log(long number, const std::string& method, const std::string& description, const std::string& extra) {
    vantrell::ReportError(win::RuntimeError(number, kBackupSource, description), method, extra);
}

// The error a skipped item is logged with: the thread's last error, or an access error when the
// kit left it at 0 (every item not restored leaves a line).
long SkipNumber() {
    const win::DWORD error = win::GetLastError();
    // An item skipped with a last error of 0 is logged as a path/file access error instead.
    return error != 0 ? static_cast<long>(error) : win::vbErrPathFileAccess;
}

const char* ReasonText(std::uint32_t reason) {
    switch (reason) {
        case bk::kSkipExists: return "it exists";
        case bk::kSkipByHandler: return "skipped on request";
        case bk::kSkipInUse: return "in use";
        case bk::kSkipNoFolder: return "its folder is missing";
        case bk::kSkipWriteFailed: return "the write failed";
        case bk::kSkipNotAFile: return "a folder is in its place";
        // A reason that is not listed still gets a text.
        default: return "not restored";
    }
}

}  // namespace

std::string QuarantineFolder() {
    // The setting is read under its name as spelled; a blank or missing setting falls back to the
    // engine folder's Quarantine subfolder.
    std::string setting = VBRuntime::Trim(modReg::GetRegValue(kGeneralSettingsKey, "Qurantine Path"));
    if (setting.empty()) setting = EngineFolder() + "\\Quarantine";
    // A path that cannot be normalized gives "", which PlaceArchiveFolder skips.
    return win::NormalizeWindowsPath(setting).value_or("");
}

std::string ToolBackupsFolder() { return win::NormalizeWindowsPath(EngineFolder() + "\\Tools").value_or(""); }

std::optional<std::string> PlaceArchiveFolder(const std::string& outputFolder) {
    const auto folder = win::NormalizeWindowsPath(outputFolder);
    if (!folder) return std::nullopt;
    // The quarantine folder is tried first. The first root that holds the folder decides the
    // result; if no root holds it, the folder is refused.
    for (const std::string& root : {QuarantineFolder(), ToolBackupsFolder()}) {
        if (root.empty() || !IsBelow(*folder, root)) continue;
        // The part below the root is passed through SafePathComponent as a single component: for
        // "C:\Eng\Quarantine\run1", the result is the root plus SafePathComponent("run1").
        const std::string placed = root + "\\" + SafePathComponent(folder->substr(root.size() + 1));
        if (!ReachedWithoutLink(root, placed)) return std::nullopt;
        return placed;
    }
    return std::nullopt;
}

BackupEngine::~BackupEngine() {
    // Taking the engine off the kit as its handler keeps the kit, which is shared, from calling
    // back into a destroyed engine.
    if (xMain_) xMain_->Advise(nullptr);
}

void BackupEngine::xMain(std::shared_ptr<bk::BackupKit> main) {
    // The old kit is unadvised before it is dropped, and only a non-null new kit is advised.
    if (xMain_) xMain_->Advise(nullptr);
    xMain_ = std::move(main);
    if (xMain_) xMain_->Advise(this);
}

void BackupEngine::InitBackup() {
    // Otherwise a refusal left over from an earlier run would fail this backup.
    refused_.clear();
    xMain(std::make_shared<bk::BackupKit>());
    xBackupJob_ = std::make_shared<bk::BackupJob>();
    xSelection_ = std::make_shared<bk::Selection>();
}

void BackupEngine::InitRestore() {
    xMain(std::make_shared<bk::BackupKit>());
    xRestoreJob_ = std::make_shared<bk::RestoreJob>();
    xSelection_ = std::make_shared<bk::Selection>();
}

bk::Selection& BackupEngine::NeedSelection() {
    // Reached when no Init call came before adding items.
    if (!xSelection_) win::Raise(win::vbErrObjectVariableNotSet, kBackupSource, "Object variable or With block variable not set");
    return *xSelection_;
}

void BackupEngine::AddFile_Folder(const std::string& s) {
    vantrell::ErrorTrap trap("AddFile_Folder");
    trap.guard(0, [&] {
        bk::Selection& selection = NeedSelection();
        if (ThroughLink(s)) {
            // Only the first refused path is kept; StartBackUp reads it and writes no archive. The
            // raise ends this call inside the trap.
            if (refused_.empty()) refused_ = s;
            win::Raise(win::vbErrPermissionDenied, kBackupSource, "Refused to back up a path through a link: " + s);
        }
        // The removal takes the program a shortcut starts with the shortcut: the archive holds it
        // too, so that a restore brings both back.
        RemovalGuard guard(EngineFolder(), engine::EngineRegistrationKeys());
        const auto add = [&](const std::string& file) {
            selection.AddFiles(file, true);
            if (!win::EqualsNoCase(FSO().GetExtensionName(file), "lnk")) return;
            const std::string program = guard.ShortcutProgram(file);
            if (!program.empty()) selection.AddFiles(program, true);
        };
        if (FSO().FolderExists(s)) {
            std::string folder = s;
            // The folder's contents come back as one text with "*" between the paths.
            const std::string list = modFileFolder::GetAllFilesFolders(folder, false, false);
            std::size_t start = 0;
            // The <= test also takes the last piece: "a*b" gives "a" and "b", and an empty list
            // gives one empty piece, which is skipped.
            while (start <= list.size()) {
                const std::size_t end = std::min(list.find('*', start), list.size());
                const std::string piece = VBRuntime::Trim(list.substr(start, end - start));
                if (!piece.empty()) add(piece);
                start = end + 1;
            }
        } else {
            add(s);
        }
        return 0;
    });
}

void BackupEngine::AddRegKey(const std::string& sKey) { NeedSelection().AddRegistryKey(sKey); }

void BackupEngine::AddRegKeyValue(const std::string& sKey, const std::string&) {
    // The value name is not used; the whole key is selected.
    NeedSelection().AddRegistryKey(sKey);
}

void BackupEngine::Finish(long status, std::string text) {
    Outcome_ = status;
    // A success keeps no text, whatever text was passed.
    OutcomeText_ = status == bk::kStatusOk ? "" : std::move(text);
}

void BackupEngine::Release() {
    // Runs at the end of every run, so the next run needs InitBackup or InitRestore again.
    refused_.clear();
    xMain(nullptr);
    xBackupJob_.reset();
    xRestoreJob_.reset();
    xSelection_.reset();
}

void BackupEngine::StartBackUp() {
    try {
        // The checks run in order: missing job, then archive folder, then refused items. The first
        // one that fails sets the outcome, and no archive is written.
        if (!xMain_ || !xBackupJob_ || !xSelection_) {
            Finish(bk::kStatusNoJob, "InitBackup was not called");
        } else if (const auto folder = PlaceArchiveFolder(OutputFolder_); !folder) {
            Finish(kStatusFolderRefused, "the archive folder lies outside the quarantine and tools folders");
            Log(win::vbErrPermissionDenied, "StartBackUp", OutcomeText_, OutputFolder_);
        } else if (!refused_.empty()) {
            // A refused item is a failed one: an archive without it would stand for what it lacks.
            Finish(bk::kStatusItemUnreadable, "Refused to back up a path through a link: " + refused_);
            Log(bk::kStatusItemUnreadable, "StartBackUp",
                "The archive " + OutputName_ + " was not written: " + OutcomeText_, *folder);
        } else {
            // What killed runs left beside any archive goes, not only beside this one.
            for (const std::string& root : {QuarantineFolder(), ToolBackupsFolder()})
                if (!root.empty()) bk::RemoveStaleTemporaries(root);
            bk::BackupJob& job = *xBackupJob_;
            job.Set("ArchiveFolder", *folder);
            xMain_->SetFolder(*folder);
            job.Set("ArchiveName", SafePathComponent(OutputName_));
            job.Set("CompressionLevel", 9L);
            job.Set("Password", vantrell::BackupArchivePassword());
            // A missing item does not fail the job.
            job.Set("FailOnMissingItem", false);
            job.selection = *xSelection_;
            job.Set("SplitSize", 0L);
            long status = bk::kStatusOk;
            xMain_->RunBackup(job, status);
            Finish(status, xMain_->LastOutcome().error);
            if (status != bk::kStatusOk)
                Log(status, "StartBackUp", "The archive " + OutputName_ + " was not written: " + OutcomeText_,
                    *folder);
        }
    } catch (...) {
        // Any exception becomes kStatusFailed with its description and is reported.
        const win::RuntimeError error = vantrell::CurrentError(std::current_exception());
        Finish(kStatusFailed, error.Description);
        vantrell::ReportError(error, "StartBackUp", OutputFolder_);
    }
    // Release runs on every path, because the catch above takes every exception.
    Release();
}

long BackupEngine::UnBackUp() {
    try {
        std::optional<std::string> folder;
        if (!xMain_ || !xRestoreJob_ || !xSelection_) {
            Finish(bk::kStatusNoJob, "InitRestore was not called");
        } else if (folder = PlaceArchiveFolder(OutputFolder_); !folder) {
            Finish(kStatusFolderRefused, "the archive folder lies outside the quarantine and tools folders");
            Log(win::vbErrPermissionDenied, "UnBackUp", OutcomeText_, OutputFolder_);
        } else {
            bk::RestoreJob& job = *xRestoreJob_;
            // Everything in the archive is selected, all files and all keys.
            xSelection_->AddFiles(bk::kSelectAll, true);
            xSelection_->AddRegistryKey(bk::kSelectAll);
            xMain_->SetFolder(*folder);
            job.Set("ArchiveName", SafePathComponent(OutputName_));
            long status = bk::kStatusOk;
            // A busy archive is retried through Retry up to kBusyRetryLimit times, which makes at
            // most kBusyRetryLimit + 1 PreRestore calls.
            for (int retries = 0;;) {
                xMain_->PreRestore(*xSelection_, job.ArchiveName(), status);
                if (status != bk::kStatusArchiveBusy || retries == bk::kBusyRetryLimit) break;
                ++retries;
                xMain_->Retry(job.ArchiveName(), *folder, status);
            }
            if (status != bk::kStatusOk) {
                // Nothing was restored; the archive stays as it is.
                Finish(status, xMain_->LastOutcome().error.empty() ? bk::StatusText(status)
                                                                   : xMain_->LastOutcome().error);
                Log(status, "UnBackUp", "The archive " + OutputName_ + " was not opened: " + OutcomeText_, *folder);
            } else {
                job.selection = *xSelection_;
                job.Set("Password", vantrell::BackupArchivePassword());
                job.Set("DestinationFolder", std::string());
                job.Set("ReplaceExisting", true);
                job.Set("RecreateFolders", true);
                job.Set("RestoreAttributes", true);
                xMain_->RunRestore(job, status);
                Finish(status, xMain_->LastOutcome().error);
                if (status != bk::kStatusOk) {
                    // Keep the archive: what did not come back can still be restored from it.
                    Log(status, "UnBackUp", OutcomeText_,
                        "Not all items of " + OutputName_ + " have been restored.");
                } else {
                    // Only a restore that succeeded in full deletes the archive folder along with
                    // its contents.
                    FSO().DeleteFolder(*folder, true);
                }
            }
        }
    } catch (...) {
        const win::RuntimeError error = vantrell::CurrentError(std::current_exception());
        Finish(kStatusFailed, error.Description);
        vantrell::ReportError(error, "UnBackUp", OutputFolder_);
    }
    Release();
    // The result is read from Outcome_ and OutcomeText_; the return value is always 0.
    return 0;
}

void BackupEngine::ReplacingFile(const std::string&, long, std::uint32_t, bk::DATE, bk::DATE, bk::DATE, long,
                                 std::uint32_t, bk::DATE, bk::DATE, bk::DATE, long, bool& bSkipFile) {
    // An existing file is never skipped, so it is always replaced.
    bSkipFile = false;
}

// An existing key is always replaced.
void BackupEngine::ReplacingRegKey(const std::string&, std::uint32_t& xAction) { xAction = bk::kRegKeyReplace; }

void BackupEngine::SkippingFile(const std::string& sFileName, long, std::uint32_t, bk::DATE, bk::DATE, bk::DATE,
                                std::uint32_t xSkippingReason) {
    // Each skipped file leaves one log line, holding its reason and its path.
    Log(SkipNumber(), "xMain_SkippingFile", ReasonText(xSkippingReason), "Can not restore file:" + sFileName);
}

void BackupEngine::SkippingRegKey(const std::string& sRegKey, std::uint32_t xSkippingReason) {
    Log(SkipNumber(), "xMain_SkippingRegKey", ReasonText(xSkippingReason), "Can not restore registry key:" + sRegKey);
}
