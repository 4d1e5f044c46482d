#include "program/platform/ProgramFolder.h"

#include "os/Paths.h"

namespace vantrell::program {

namespace fs = std::filesystem;

fs::path MachineOfImage(const fs::path& image) {
    for (fs::path dir = image.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        if (dir.filename() == "drive_c") {
            std::error_code ec;
            if (fs::is_regular_file(dir.parent_path() / "machine.ini", ec)) return dir.parent_path();
            return {};
        }
    }
    return {};
}

std::string ProgramFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        if (const auto windows = win::WindowsPath(self.parent_path())) return *windows;
    }
    return "C:\\Program Files\\Vantrell";
}

}  // namespace vantrell::program
