#pragma once
// The shell's engine objects made through COM from the machine's registered Engine, on the
// program's thread (which must have entered its apartment).
#include "engine/EngineInterfaces.h"
#include "os/com/ComBase.h"
#include "program/engine/ShellEngine.h"

namespace vantrell::engine_client {

class ComShellEngine : public ShellEngine {
public:
    void CreateObjects() override;
    void SetErrLogPath(const std::string& sPath) override;
    void LoadDefinitions(const std::string& sFolder) override;
    bool CheckMemory() override;
    void StartPreDefiendSheild(SHEILD_TYPE iSheild, win::HWND hTextBox) override;
    void StopPreDefiendSheild(SHEILD_TYPE iSheild, win::HWND hTextBox) override;
    void LoggError(const win::RuntimeError& error, const std::string& sMethod, const std::string& sExtra) override;
    void LoggString(const std::string& sLine) override;
    void ReleaseLoaders() override;
    void ReleaseMonitor() override;
    // The program's Monitor_Engine for the alert pipeline; null before CreateObjects and after
    // the release.
    engine::_Monitor_Engine* MonitorEng() { return monitorEng_.Get(); }

private:
    engine::_Monitor_Engine& Monitor();

    win::ComPtr<engine::_LoadingEngine> loadingEng_;
    win::ComPtr<engine::_ErrorLogger> errLogger_;
    win::ComPtr<engine::_Monitor_Engine> monitorEng_;
};

}  // namespace vantrell::engine_client
