#pragma once
// One archive written through a BackupEngine: begun when made, its items added one by one, then
// written and read back. Made, used and released on one thread.
#include <string>

#include "os/com/ComBase.h"

namespace engine {
class _BackupEngine;
}

namespace vantrell::engine_client {

class BackupArchive {
public:
    // A new BackupEngine with its backup begun; raises when the engine cannot be reached.
    BackupArchive();
    ~BackupArchive();
    BackupArchive(const BackupArchive&) = delete;
    BackupArchive& operator=(const BackupArchive&) = delete;

    // Each raises what the engine raised.
    void AddFile_Folder(const std::string& sPath);
    void AddRegKey(const std::string& sKey);
    void AddRegKeyValue(const std::string& sKey, const std::string& sValueName);
    // Writes the archive `sName` in `sFolder`; the BackupEngine's outcome (0: written and checked).
    long Write(const std::string& sFolder, const std::string& sName);

private:
    win::ComPtr<engine::_BackupEngine> backup_;
};

}  // namespace vantrell::engine_client
