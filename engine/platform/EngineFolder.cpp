#include "engine/platform/EngineFolder.h"

#include "common/modMain.h"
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

}  // namespace

std::string EngineFolderOf(const std::string& sImage) { return modMain::FolderOfImage(sImage, kMachineProgramFolder); }

std::string EngineFolder() {
    // The module stays where it was loaded from. Its Windows path changes only with the machine,
    // and a scan asks for it at every finding.
    static const win::HMODULE module = OwnModule();
    if (!win::HasCurrentMachine()) return kMachineProgramFolder;
    thread_local std::string drive;
    thread_local std::string folder;
    const std::string now = win::CurrentMachine().DriveC().string();
    if (folder.empty() || now != drive) {
        // A module that cannot be named is not taken for the program's own image.
        folder = module == nullptr ? kMachineProgramFolder : modMain::ImageFolder(kMachineProgramFolder, module);
        drive = now;
    }
    return folder;
}
