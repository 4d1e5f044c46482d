#include "engine/platform/EngineFolder.h"

#include <dlfcn.h>

#include <exception>
#include <system_error>

#include "os/machine/Machine.h"
#include "os/machine/Paths.h"

namespace fs = std::filesystem;

namespace {

const char* const kMachineProgramFolder = "C:\\Program Files\\Vantrell";

fs::path OwnImage() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnImage), &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] != '\0') {
        std::error_code ec;
        fs::path image = fs::canonical(info.dli_fname, ec);
        if (!ec) return image;
    }
    // Linked into an executable, dladdr may name it only as it was started.
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

}  // namespace

std::string EngineFolderOf(const fs::path& hostImage) {
    if (hostImage.empty()) return kMachineProgramFolder;
    try {
        const auto folder = win::WindowsPath(hostImage.parent_path());
        return folder ? *folder : kMachineProgramFolder;
    } catch (const std::exception&) {
        // No machine to map to.
        return kMachineProgramFolder;
    }
}

std::string EngineFolder() {
    // The image stays where it was loaded from; finding it resolves every link of its path. Its
    // Windows path changes only with the machine, and a scan asks for it at every finding.
    static const fs::path image = OwnImage();
    if (!win::HasCurrentMachine()) return EngineFolderOf(image);
    thread_local std::string drive;
    thread_local std::string folder;
    const std::string now = win::CurrentMachine().DriveC().string();
    if (folder.empty() || now != drive) {
        folder = EngineFolderOf(image);
        drive = now;
    }
    return folder;
}
