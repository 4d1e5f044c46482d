#pragma once
// What the shell asks of the Engine: the three objects held for the program's life
// (`LoadingEng`, `ErrLogger`, `MonitorEng`), the memory check and the shields' start and stop.
// ComShellEngine makes them through COM; tests put in their own.
#include <string>

#include "common/ShieldRecords.h"
#include "os/types/RuntimeError.h"
#include "os/types/WinTypes.h"

namespace vantrell::engine_client {

class ShellEngine {
public:
    virtual ~ShellEngine() = default;

    // Each throws a win::RuntimeError when the engine refuses.
    virtual void CreateObjects() = 0;
    virtual void SetErrLogPath(const std::string& sPath) = 0;
    // Sets `DataBasePath` (the folder with a trailing "\") and calls `IntializeDB`.
    virtual void LoadDefinitions(const std::string& sFolder) = 0;
    // A fresh ScanEngine's `CheckMemory`.
    virtual bool CheckMemory() = 0;
    virtual void StartPreDefiendSheild(SHEILD_TYPE iSheild, win::HWND hTextBox) = 0;
    virtual void StopPreDefiendSheild(SHEILD_TYPE iSheild, win::HWND hTextBox) = 0;

    // Never throw: reporting must not fail the reporter.
    virtual void LoggError(const win::RuntimeError& error, const std::string& sMethod, const std::string& sExtra) = 0;
    virtual void LoggString(const std::string& sLine) = 0;

    // `LoadingEng` and `ErrLogger`; then `MonitorEng`.
    virtual void ReleaseLoaders() = 0;
    virtual void ReleaseMonitor() = 0;
};

}  // namespace vantrell::engine_client
