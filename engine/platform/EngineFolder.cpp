#include "engine/platform/EngineFolder.h"

#include <exception>

#include "os/machine/Machine.h"
#include "os/processes/Processes.h"

namespace {

const char* const kMachineProgramFolder = "C:\\Program Files\\Vantrell";

// Lies in the library this code is linked into: its address names the module.
const char kInThisModule = 0;

win::HMODULE OwnModule() {
    win::HMODULE module = nullptr;
    win::GetModuleHandleEx(win::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | win::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           &kInThisModule, &module);
    return module;
}

std::string FolderOfModule(win::HMODULE module) {
    if (module == nullptr) return kMachineProgramFolder;
    char path[win::MAX_PATH];
    try {
        const win::DWORD length = win::GetModuleFileName(module, path, win::MAX_PATH);
        return length == 0 ? kMachineProgramFolder : EngineFolderOf(std::string(path, length));
    } catch (const std::exception&) {
        // No machine to map to.
        return kMachineProgramFolder;
    }
}

}  // namespace

std::string EngineFolderOf(const std::string& sImage) {
    const auto slash = sImage.rfind('\\');
    if (slash == std::string::npos) return kMachineProgramFolder;
    std::string folder = sImage.substr(0, slash);
    // A drive's root keeps its backslash.
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    return folder;
}

std::string EngineFolder() {
    // The module stays where it was loaded from. Its Windows path changes only with the machine,
    // and a scan asks for it at every finding.
    static const win::HMODULE module = OwnModule();
    if (!win::HasCurrentMachine()) return kMachineProgramFolder;
    thread_local std::string drive;
    thread_local std::string folder;
    const std::string now = win::CurrentMachine().DriveC().string();
    if (folder.empty() || now != drive) {
        folder = FolderOfModule(module);
        drive = now;
    }
    return folder;
}
