/*
 * Owns one BackupEngine object, made through CreateEngineObject and initialised in the
 * constructor. Each item is added through an engine call that takes a pointer, and each call is
 * given a local copy of its string. Write then sets the output folder and name, starts the backup
 * and reads back the outcome. Every failed HRESULT is raised by CheckHResult.
 */
#include "program/engine/BackupArchive.h"

#include "engine/EngineInterfaces.h"
#include "program/engine/EngineClient.h"

namespace vantrell::engine_client {

BackupArchive::BackupArchive() : backup_(CreateEngineObject<engine::_BackupEngine>(engine::kClsidBackupEngine)) {
    win::CheckHResult(backup_->InitBackup());
}

BackupArchive::~BackupArchive() = default;

void BackupArchive::AddFile_Folder(const std::string& sPath) {
    // The engine's calls take non-const pointers, so the const argument is copied first.
    std::string path = sPath;
    win::CheckHResult(backup_->AddFile_Folder(&path));
}

void BackupArchive::AddRegKey(const std::string& sKey) {
    std::string key = sKey;
    win::CheckHResult(backup_->AddRegKey(&key));
}

void BackupArchive::AddRegKeyValue(const std::string& sKey, const std::string& sValueName) {
    std::string key = sKey;
    std::string name = sValueName;
    win::CheckHResult(backup_->AddRegKeyValue(&key, &name));
}

long BackupArchive::Write(const std::string& sFolder, const std::string& sName) {
    std::string folder = sFolder;
    std::string name = sName;
    win::CheckHResult(backup_->put_OutputFolder(&folder));
    win::CheckHResult(backup_->put_OutputName(&name));
    // The folder and name are set before StartBackUp, which writes every item added so far.
    win::CheckHResult(backup_->StartBackUp());
    // Starts at -1; the engine's value replaces it.
    win::LONG outcome = -1;
    win::CheckHResult(backup_->get_Outcome(&outcome));
    return outcome;
}

}  // namespace vantrell::engine_client
