/*
 * Holds the shell's engine objects: the loading engine, the error logger and the monitor, all made
 * together by CreateObjects. A call that needs one of them raises "Object variable not set" if
 * that object was never made or has been released. The two logging calls instead fall back to
 * standard error in that case. CheckMemory makes its own scan engine for each call. ReleaseLoaders
 * drops the loader and the logger, and ReleaseMonitor drops the monitor; each can be called
 * without the other.
 */
#include "program/engine/ComShellEngine.h"

#include <iostream>

#include "os/com/ComApartment.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"
#include "program/engine/EngineClient.h"

namespace vantrell::engine_client {

void ComShellEngine::CreateObjects() {
    loadingEng_ = CreateEngineObject<engine::_LoadingEngine>(engine::kClsidLoadingEngine);
    errLogger_ = CreateEngineObject<engine::_ErrorLogger>(engine::kClsidErrorLogger);
    monitorEng_ = CreateEngineObject<engine::_Monitor_Engine>(engine::kClsidMonitor_Engine);
}

void ComShellEngine::SetErrLogPath(const std::string& sPath) {
    if (!errLogger_) throw win::RuntimeError(win::vbErrObjectVariableNotSet, "Vantrell", "Object variable not set");
    std::string path = sPath;
    win::CheckHResult(errLogger_->put_ErrLogPath(&path));
}

void ComShellEngine::LoadDefinitions(const std::string& sFolder) {
    if (!loadingEng_) throw win::RuntimeError(win::vbErrObjectVariableNotSet, "Vantrell", "Object variable not set");
    std::string folder = sFolder;
    win::CheckHResult(loadingEng_->put_DataBasePath(&folder));
    win::VARIANT_BOOL ignored = 0;
    // The database's own result flag is read into ignored and then dropped; only a failed HRESULT
    // raises.
    win::CheckHResult(loadingEng_->IntializeDB(&ignored));
}

bool ComShellEngine::CheckMemory() {
    // A fresh scan engine for each check, released when scan goes out of scope at the end of the
    // call.
    auto scan = CreateEngineObject<engine::_ScanEngine>(engine::kClsidScanEngine);
    win::VARIANT_BOOL found = 0;
    win::CheckHResult(scan->CheckMemory(&found));
    return found != 0;
}

engine::_Monitor_Engine& ComShellEngine::Monitor() {
    if (!monitorEng_) throw win::RuntimeError(win::vbErrObjectVariableNotSet, "Vantrell", "Object variable not set");
    // The reference holds only until ReleaseMonitor empties monitorEng_.
    return *monitorEng_.Get();
}

void ComShellEngine::StartPreDefiendSheild(SHEILD_TYPE iSheild, win::HWND hTextBox) {
    // The text box handle is passed to the engine as a LONG, by pointer, together with the shield
    // type.
    auto box = static_cast<win::LONG>(hTextBox);
    win::CheckHResult(Monitor().StartPreDefiendSheild(&iSheild, &box));
}

void ComShellEngine::StopPreDefiendSheild(SHEILD_TYPE iSheild, win::HWND hTextBox) {
    auto box = static_cast<win::LONG>(hTextBox);
    win::CheckHResult(Monitor().StopPreDefiendSheild(&iSheild, &box));
}

void ComShellEngine::LoggError(const win::RuntimeError& error, const std::string& sMethod, const std::string& sExtra) {
    if (!errLogger_) {
        // With no logger, before CreateObjects or after ReleaseLoaders, the method, error number,
        // description and extra text go to standard error on one line.
        std::cerr << "Vantrell: " << sMethod << ": " << error.Number << " " << error.Description << " " << sExtra << "\n";
        return;
    }
    win::ErrorInfo info{error.Number, error.Source, error.Description};
    std::string method = sMethod;
    std::string extra = sExtra;
    // The logger's HRESULT is not checked, so a failure to log raises nothing back to the caller.
    errLogger_->LoggError(&info, &method, &extra);
}

void ComShellEngine::LoggString(const std::string& sLine) {
    if (!errLogger_) {
        std::cerr << "Vantrell: " << sLine << "\n";
        return;
    }
    std::string line = sLine;
    errLogger_->LoggString(&line);
}

void ComShellEngine::ReleaseLoaders() {
    // The monitor stays usable after this call, and logging from then on goes to standard error.
    loadingEng_ = {};
    errLogger_ = {};
}

void ComShellEngine::ReleaseMonitor() { monitorEng_ = {}; }

}  // namespace vantrell::engine_client
