/*
 * Backup builds its archive through BackupArchive, Restore drives a fresh BackupEngine step by
 * step, and RemoveFile goes through a temporary Remover. Each call's engine object lives only for
 * that call.
 */
#include "program/engine/ComToolEngine.h"

#include "os/com/ComApartment.h"
#include "program/engine/BackupArchive.h"
#include "program/engine/EngineClient.h"
#include "program/engine/Remover.h"

namespace vantrell::engine_client {

long ComToolEngine::Backup(const std::vector<std::string>& sKeys, const std::vector<std::string>& sFiles,
                           const std::string& sFolder, const std::string& sName) {
    BackupArchive archive;
    // Keys are added before files, each list in the order given.
    for (const std::string& key : sKeys) archive.AddRegKey(key);
    for (const std::string& file : sFiles) archive.AddFile_Folder(file);
    return archive.Write(sFolder, sName);
}

long ComToolEngine::Restore(const std::string& sFolder, const std::string& sName) {
    auto backup = CreateEngineObject<engine::_BackupEngine>(engine::kClsidBackupEngine);
    // The steps run in this order: InitRestore, the output folder and name, UnBackUp, then
    // Outcome. The first failure throws before the later steps.
    win::CheckHResult(backup->InitRestore());
    std::string folder = sFolder;
    std::string name = sName;
    win::CheckHResult(backup->put_OutputFolder(&folder));
    win::CheckHResult(backup->put_OutputName(&name));
    win::LONG ignored = 0;
    win::CheckHResult(backup->UnBackUp(&ignored));
    // UnBackUp's own result is discarded; only get_Outcome is returned, and it stays -1 if the
    // engine succeeds without writing it.
    win::LONG outcome = -1;
    win::CheckHResult(backup->get_Outcome(&outcome));
    return outcome;
}

bool ComToolEngine::RemoveFile(win::HWND hWnd, const std::string& sPath) {
    // The temporary Remover is destroyed at the end of this statement, which releases its
    // RemoveEngine.
    return Remover().RemoveFile(hWnd, sPath, false);
}

}  // namespace vantrell::engine_client
