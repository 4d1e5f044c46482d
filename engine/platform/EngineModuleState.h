#pragma once
// The engine's module state: every module-level variable of the engine exists once per thread,
// shared by every engine object on that thread.
#include <memory>
#include <string>
#include <vector>

#include "common/Definitions.h"
#include "engine/platform/ErrorLogger.h"
#include "os/files/FileSystemObject.h"
#include "os/processes/ToolHelp.h"

struct EngineModuleState {
    std::string ErrLogPath;
    std::unique_ptr<ErrorLogger> ErrorLogObject;
    std::unique_ptr<ErrorLogger> NormalLogObject;
    std::unique_ptr<win::FileSystemObject> FSO;
    // modProcess: the Tool Help records of the last enumeration of each kind.
    std::vector<win::PROCESSENTRY32> ProcessEntries;
    std::vector<win::MODULEENTRY32> ModuleEntries;
    std::vector<win::THREADENTRY32> ThreadEntries;

    // The definitions loader's (LoadingEngine): its folder, the loaded definitions, and whether a
    // load found the first file missing (never cleared).
    std::string DataBasePath;
    std::string NormalLogFilePath;
    vantrell::Definitions DBThreats;
    bool bDBNotFound = false;
};

// The calling thread's state.
EngineModuleState& ModuleState();

// The thread's error writer, progress-line writer and file-system object, created on first use.
ErrorLogger& ErrorLogObject();
ErrorLogger& NormalLogObject();
win::FileSystemObject& FSO();

// Makes every error trap of the engine report through the calling thread's ErrorLogObject.
// Called when the engine starts; calling it again changes nothing.
void InitEnginePlatform();
