/*
 * Gives each test a throwaway machine. The constructor makes a fresh temporary folder, initialises
 * a machine in it with the given options and makes it the current machine; the destructor removes
 * the folder. Host maps Windows paths into that folder, and WriteFile and ReadFile go through
 * Host.
 */
#include "tests/support/TestMachine.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "os/machine/MachineSetup.h"
#include "os/machine/Paths.h"
#include "tests/support/TestHome.h"
#include "os/road/internal/Road.h"

namespace vantrell::test {

namespace fs = std::filesystem;

namespace {

win::MachineOptions OnOs(win::OsKind os) {
    win::MachineOptions options;
    options.os = os;
    return options;
}

}  // namespace

TestMachine::TestMachine(win::OsKind os) : TestMachine(OnOs(os)) {}

TestMachine::TestMachine(const win::MachineOptions& options) {
    UseTestHome();
    const char* tmp = std::getenv("TMPDIR");
    // Uses TMPDIR when it is set and not empty, otherwise /tmp; mkdtemp replaces the six X's in
    // place.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vantrell-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    folder_ = pattern;
    win::InitMachine(folder_, options);
    win::UseMachine(folder_);
    // Exported so that processes started from the test inherit the machine's folder.
    setenv("VANTRELL_MACHINE", folder_.c_str(), 1);
}

TestMachine::~TestMachine() {
    std::error_code ec;
    // Read-only folders left by a test would stop the removal.
    for (auto it = fs::recursive_directory_iterator(folder_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Permissions are added as each entry is visited, before the iterator descends into it, so
        // a folder left without search rights can still be walked. Symlinks are skipped so no
        // target outside the folder changes, and errors go into `ec` rather than being thrown.
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(folder_, ec);
}

fs::path TestMachine::Host(std::string_view windowsPath) const {
    auto host = win::HostPath(windowsPath);
    // Throws for a Windows path that has no host path on the machine.
    if (!host) throw std::runtime_error("not a path of the machine: " + std::string(windowsPath));
    return *host;
}

void TestMachine::WriteFile(std::string_view windowsPath, std::string_view content) const {
    const fs::path host = Host(windowsPath);
    fs::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary);
    // An existing file is truncated.
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string TestMachine::ReadFile(std::string_view windowsPath) const {
    std::ifstream in(Host(windowsPath), std::ios::binary);
    std::ostringstream text;
    // A missing file yields an empty string, not an error.
    text << in.rdbuf();
    return text.str();
}

fs::path BuiltProgram(std::string_view name) { return fs::path(VANTRELL_BIN_DIR) / std::string(name); }

}  // namespace vantrell::test
