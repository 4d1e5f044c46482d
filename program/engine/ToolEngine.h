#pragma once
// What the tools ask of the Engine: archives of registry keys and files through a BackupEngine,
// their restore, and the removal of a file through a RemoveEngine. Every call makes its own object
// and releases it before it returns. ComToolEngine reaches the machine's registered Engine.
#include <string>
#include <vector>

#include "os/types/WinTypes.h"

namespace vantrell::engine_client {

class ToolEngine {
public:
    virtual ~ToolEngine() = default;
    // Writes the archive `sName` in `sFolder` of the keys and files; the BackupEngine's outcome
    // (0: written and checked). Raises when the engine cannot be reached.
    virtual long Backup(const std::vector<std::string>& sKeys, const std::vector<std::string>& sFiles,
                        const std::string& sFolder, const std::string& sName) = 0;
    // Restores the archive; the outcome (0: every item came back, and `sFolder` is gone).
    virtual long Restore(const std::string& sFolder, const std::string& sName) = 0;
    // RemoveEngine.RemoveFile without shredding: true when the file is gone.
    virtual bool RemoveFile(win::HWND hWnd, const std::string& sPath) = 0;
};

}  // namespace vantrell::engine_client
