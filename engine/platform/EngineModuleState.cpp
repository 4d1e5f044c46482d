/*
 * Gives each thread its own engine state, whose loggers and file-system object are made on the
 * first call on that thread, and routes the engine's error reports to an error logger.
 */
#include "engine/platform/EngineModuleState.h"

#include "common/ErrorTrap.h"

EngineModuleState& ModuleState() {
    thread_local EngineModuleState state;
    return state;
}

ErrorLogger& ErrorLogObject() {
    EngineModuleState& state = ModuleState();
    if (!state.ErrorLogObject) state.ErrorLogObject = std::make_unique<ErrorLogger>();
    return *state.ErrorLogObject;
}

ErrorLogger& NormalLogObject() {
    EngineModuleState& state = ModuleState();
    if (!state.NormalLogObject) state.NormalLogObject = std::make_unique<ErrorLogger>();
    return *state.NormalLogObject;
}

win::FileSystemObject& FSO() {
    EngineModuleState& state = ModuleState();
    if (!state.FSO) state.FSO = std::make_unique<win::FileSystemObject>();
    return *state.FSO;
}

void InitEnginePlatform() {
    // The logger is looked up at report time, so each error goes to the reporting thread's logger.
    vantrell::SetErrorReporter([](const win::RuntimeError& error, const std::string& method,
                                  const std::string& extra) { ErrorLogObject().LoggError(error, method, extra); });
}
