#include "program/engine/ComToolEngine.h"

#include "os/com/ComApartment.h"
#include "program/engine/EngineClient.h"

namespace vantrell::engine_client {

long ComToolEngine::Backup(const std::vector<std::string>& sKeys, const std::vector<std::string>& sFiles,
                           const std::string& sFolder, const std::string& sName) {
    auto backup = CreateEngineObject<engine::_BackupEngine>(engine::kClsidBackupEngine);
    win::CheckHResult(backup->InitBackup());
    for (std::string key : sKeys) win::CheckHResult(backup->AddRegKey(&key));
    for (std::string file : sFiles) win::CheckHResult(backup->AddFile_Folder(&file));
    std::string folder = sFolder;
    std::string name = sName;
    win::CheckHResult(backup->put_OutputFolder(&folder));
    win::CheckHResult(backup->put_OutputName(&name));
    win::CheckHResult(backup->StartBackUp());
    win::LONG outcome = -1;
    win::CheckHResult(backup->get_Outcome(&outcome));
    return outcome;
}

long ComToolEngine::Restore(const std::string& sFolder, const std::string& sName) {
    auto backup = CreateEngineObject<engine::_BackupEngine>(engine::kClsidBackupEngine);
    win::CheckHResult(backup->InitRestore());
    std::string folder = sFolder;
    std::string name = sName;
    win::CheckHResult(backup->put_OutputFolder(&folder));
    win::CheckHResult(backup->put_OutputName(&name));
    win::LONG ignored = 0;
    win::CheckHResult(backup->UnBackUp(&ignored));
    win::LONG outcome = -1;
    win::CheckHResult(backup->get_Outcome(&outcome));
    return outcome;
}

bool ComToolEngine::RemoveFile(win::HWND hWnd, const std::string& sPath) {
    auto remover = CreateEngineObject<engine::_RemoveEngine>(engine::kClsidRemoveEngine);
    auto handle = static_cast<win::LONG>(hWnd);
    std::string path = sPath;
    win::VARIANT_BOOL shred = 0;
    win::VARIANT_BOOL gone = 0;
    win::CheckHResult(remover->RemoveFile(&handle, &path, &shred, &gone));
    return gone != 0;
}

}  // namespace vantrell::engine_client
