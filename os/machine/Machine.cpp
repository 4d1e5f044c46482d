/*
 * Reads a machine's settings, names its OS kinds, creates owner-only files and folders, and keeps
 * the process's current machine. Machines are held in a global list guarded by a mutex.
 * CurrentMachine creates one from the selected folder on first use. UseMachine replaces the
 * current machine without freeing the old one, so references handed out earlier stay valid.
 */
#include "os/machine/Machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "os/types/Text.h"

namespace win {

namespace {

struct OsName {
    OsKind kind;
    const char* name;
};
constexpr OsName kOsNames[] = {
    {OsKind::Xp, "xp"}, {OsKind::Win2000, "2000"}, {OsKind::Nt4, "nt4"}, {OsKind::Win98, "98"}, {OsKind::Me, "me"}};

std::mutex gMachineMutex;
// Machines are never freed: references handed out stay valid when a test switches machines.
std::vector<std::unique_ptr<Machine>> gMachines;
const Machine* gCurrent = nullptr;

}  // namespace

bool ParseOsKind(const std::string& text, OsKind& out) {
    for (const auto& entry : kOsNames) {
        if (EqualsNoCase(text, entry.name)) {
            out = entry.kind;
            return true;
        }
    }
    return false;
}

const char* OsKindName(OsKind os) {
    for (const auto& entry : kOsNames)
        if (entry.kind == os) return entry.name;
    // Every OsKind value appears in kOsNames, so this is reached only for a value outside the
    // named ones.
    return "xp";
}

Machine::Machine(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::ifstream in(SettingsFile());
    if (!in) throw std::runtime_error("no machine in " + folder_.string() + " (run: machine init DIR)");
    std::string line;
    // Lines have the form key=value, with keys in any case. A trailing CR is dropped, lines
    // without '=' and unknown keys are skipped, and a later line overrides an earlier one.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = ToLower(line.substr(0, eq));
        const std::string value = line.substr(eq + 1);
        if (key == "os") {
            if (!ParseOsKind(value, os_)) throw std::runtime_error("unknown os in machine settings: " + value);
        } else if (key == "user") {
            user_ = value;
        }
    }
}

std::string Machine::WindowsFolderName() const {
    return (os_ == OsKind::Win2000 || os_ == OsKind::Nt4) ? "WINNT" : "WINDOWS";
}

void CreatePrivateStoreFile(const std::filesystem::path& file) {
    // With O_EXCL, an existing file, or a link in its place, makes the open fail, so nothing
    // already there is changed.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
}

bool CreatePrivateFolder(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken more than the others' rights.
        ::chmod(folder.c_str(), 0700);
        return true;
    }
    // An existing directory counts as success; a non-directory in the way reports ENOTDIR.
    if (errno == EEXIST && std::filesystem::is_directory(folder, error)) return true;
    if (!error) error = std::error_code(errno == EEXIST ? ENOTDIR : errno, std::generic_category());
    return false;
}

bool Machine::MakeRunFolder(std::error_code& error) const {
    const std::filesystem::path run = RunFolder();
    if (!CreatePrivateFolder(run, error)) return false;
    struct stat st {};
    // lstat keeps a symlink from being chmodded; a real directory open to group or others is
    // narrowed to 0700.
    if (::lstat(run.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) != 0) ::chmod(run.c_str(), 0700);
    return true;
}

bool Machine::Exists(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / "machine.ini", ec);
}

std::filesystem::path MachineOfCurrentImage() {
    std::error_code ec;
    const std::filesystem::path image = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Walks up from the executable's folder. The nearest drive_c decides, and it counts only when
    // its parent holds machine.ini.
    for (auto dir = image.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        if (dir.filename() == "drive_c") return Machine::Exists(dir.parent_path()) ? dir.parent_path() : std::filesystem::path();
    }
    return {};
}

std::filesystem::path DefaultMachineFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (xdg != nullptr && *xdg != '\0') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : "/tmp") / ".local" / "share";
    }
    return base / "vantrell" / "machine";
}

std::filesystem::path SelectedMachineFolder() {
    const char* selected = std::getenv("VANTRELL_MACHINE");
    if (selected != nullptr && *selected != '\0') return selected;
    return DefaultMachineFolder();
}

const Machine& CurrentMachine() {
    std::lock_guard lock(gMachineMutex);
    if (gCurrent == nullptr) {
        // If the constructor throws, nothing is added and gCurrent stays null, so the next call
        // tries again.
        gMachines.push_back(std::make_unique<Machine>(SelectedMachineFolder()));
        gCurrent = gMachines.back().get();
    }
    return *gCurrent;
}

void UseMachine(const std::filesystem::path& folder) {
    // Built before the lock is taken, so a folder holding no machine throws without changing the
    // current one.
    auto machine = std::make_unique<Machine>(folder);
    std::lock_guard lock(gMachineMutex);
    gMachines.push_back(std::move(machine));
    gCurrent = gMachines.back().get();
}

bool HasCurrentMachine() {
    std::lock_guard lock(gMachineMutex);
    return gCurrent != nullptr;
}

}  // namespace win
