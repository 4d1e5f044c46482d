// machine: creates and looks after the Windows machines that Vantrell runs on.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/RemovalGuard.h"
#include "os/files/FileAttributes.h"
#include "os/files/Files.h"
#include "os/machine/Machine.h"
#include "os/machine/MachineSetup.h"
#include "os/machine/Paths.h"
#include "os/files/RebootOperations.h"
#include "os/processes/SystemInfo.h"
#include "os/road/Road.h"
#include "os/types/WinError.h"

// The process environment, walked by RunRegsvr32 to build the environment it hands to the spawned
// regsvr32.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The program folder as a path inside the machine, with no trailing backslash, so each target
// below adds its own "\\" before the file name.
constexpr const char* kInstallFolder = "C:\\Program Files\\Vantrell";

// The built files that make up the installed program: the first candidate found in the build's
// bin folder is copied under the Windows name.
struct ProgramFile {
    // Tried in order; InstallProgram copies the first one that is a regular file in the bin folder
    // and ignores the rest, so Engine.so wins over libEngine.so when both exist.
    std::vector<const char*> builtNames;
    const char* installedName;
};
// When no candidate of an entry exists, that file is skipped; "no built program files" is printed
// only if every entry was skipped.
const ProgramFile kProgramFiles[] = {
    {{"Engine.so", "libEngine.so"}, "Engine.dll"},
    {{"Vantrell"}, "Vantrell.exe"},
};
// Files the build makes beside bin/ in resources/ (the enciphered definitions and their date),
// installed as named.
const char* const kBuiltResources[] = {"Def1.vd1", "Def2.vd1", "db.ini"};
// Folders of resources/ whose content goes into the program folder itself.
const char* const kBesideProgram[] = {"movies", "program"};

int Usage() {
    // Returns 2, the status main and every command give for bad arguments.
    std::cerr << "usage: machine init DIR [--os xp|2000|nt4|98|me] [--user NAME]\n"
                 "       machine install DIR   copy the built program into C:\\Program Files\\Vantrell\n"
                 "       machine reboot DIR    carry out the operations pending until a restart\n";
    return 2;
}

// argv[2] is the machine folder and options start at argv[3]; a trailing --os or --user with no
// value falls through to Usage.
int Init(int argc, char** argv) {
    if (argc < 3) return Usage();
    win::MachineOptions options;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--os" && i + 1 < argc) {
            if (!win::ParseOsKind(argv[++i], options.os)) {
                std::cerr << "machine: unknown --os " << argv[i] << "\n";
                return 2;
            }
        } else if (arg == "--user" && i + 1 < argc) {
            options.user = argv[++i];
        } else {
            return Usage();
        }
    }
    // Failures here surface as exceptions, which main reports with status 1.
    win::InitMachine(argv[2], options);
    std::cout << "machine created in " << argv[2] << "\n";
    return 0;
}

// Takes exactly one argument, the machine folder, and exits 1 if any pending operation could not
// be carried out, else 0.
int Reboot(int argc, char** argv) {
    if (argc != 3) return Usage();
    win::UseMachine(argv[2]);
    const auto results = ApplyGuardedRebootOperations(win::CurrentMachine(), kInstallFolder);
    int failed = 0;
    for (const auto& r : results) {
        if (r.done) {
            // An empty target marks a pending delete, any other target a pending rename of source
            // to target.
            if (r.target.empty()) {
                std::cout << "deleted " << r.source << "\n";
            } else {
                std::cout << "renamed " << r.source << " to " << r.target << "\n";
            }
        } else {
            ++failed;
            std::cout << "could not " << (r.target.empty() ? "delete " : "rename ") << r.source
                      << (r.target.empty() ? "" : " to " + r.target) << " (error " << r.error << ")\n";
        }
    }
    // With nothing pending the loop printed nothing, so this line is the only output and the
    // status is 0.
    if (results.empty()) std::cout << "nothing pending\n";
    return failed == 0 ? 0 : 1;
}

// The folder of the running executable, taken as the build's bin folder; if /proc/self/exe cannot
// be read, the current directory is used instead.
fs::path OwnFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// Copies a host file into the machine; false (with a message) when it could not.
bool Install(const fs::path& from, const std::string& to) {
    // Stages next to the final name, e.g. "...\\Engine.dll" is first written as
    // "...\\Engine.dll.new".
    const std::string stage = to + ".new";
    // The build is outside the machine, so it comes in through the host and is then put in place
    // by the machine's own copy, which refuses to overwrite a running program.
    std::error_code ec;
    const auto stageHost = win::PathForLibrary(stage);
    // An empty optional from PathForLibrary fails here too, with ec still clear, so the message
    // may end without a reason.
    if (!stageHost || !fs::copy_file(from, *stageHost, fs::copy_options::overwrite_existing, ec)) {
        std::cerr << "machine: cannot copy " << from.string() << ": " << ec.message() << "\n";
        return false;
    }
    const bool ok = win::CopyFile(stage.c_str(), to.c_str(), win::FALSE) != 0;
    // Read before DeleteFile, which may overwrite the last error.
    const win::DWORD error = win::GetLastError();
    // The staged copy is removed whether or not the copy succeeded.
    win::DeleteFile(stage.c_str());
    if (!ok) {
        std::cerr << "machine: cannot install " << to << " (error " << error << ")\n";
        return false;
    }
    std::cout << "installed " << to << "\n";
    return true;
}

// Makes the product's folder `to`, or takes an existing one back, private: the program loads its
// movies and definitions from there.
void MakeProductFolder(const std::string& to) {
    // The result is ignored, so a folder that already exists is reused and still restricted.
    win::CreateDirectory(to.c_str(), nullptr);
    win::RestrictFolderToOwner(to.c_str());
}

// Copies a host folder's tree into the machine folder `to`, recursively; entries that are neither
// folders nor regular files are skipped. "X && ok" calls X first, so one failure does not stop the
// remaining entries from being installed.
bool InstallTree(const fs::path& from, const std::string& to) {
    bool ok = true;
    MakeProductFolder(to);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const std::string target = to + "\\" + entry.path().filename().string();
        if (entry.is_directory()) {
            ok = InstallTree(entry.path(), target) && ok;
        } else if (entry.is_regular_file()) {
            ok = Install(entry.path(), target) && ok;
        }
    }
    return ok;
}

// Runs the host's regsvr32 on a machine path and returns its exit code, or -1 when it cannot start
// or does not exit normally.
int RunRegsvr32(const fs::path& regsvr32, const std::string& dll, const std::string& machineFolder) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "VANTRELL_MACHINE=", 17) != 0) env.emplace_back(*e);
    env.push_back("VANTRELL_MACHINE=" + machineFolder);
    std::vector<char*> envp;
    // The pointers stay valid because env is not changed again before the spawn.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = regsvr32.string();
    std::string argument = dll;
    char* argv[] = {program.data(), argument.data(), nullptr};
    // Flushed so that our pending output comes before anything the child writes.
    std::cout.flush();
    pid_t pid = 0;
    if (const int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()); rc != 0) {
        std::cerr << "machine: cannot start " << program << ": " << std::strerror(rc) << "\n";
        return -1;
    }
    int status = 0;
    // Retries only when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int InstallProgram(int argc, char** argv) {
    if (argc != 3) return Usage();
    // The same absolute folder is selected here and passed to regsvr32 through its environment.
    const std::string machineFolder = fs::absolute(argv[2]).string();
    win::UseMachine(machineFolder);
    const fs::path bin = OwnFolder();
    bool ok = true;
    bool any = false;
    MakeProductFolder(kInstallFolder);
    for (const auto& file : kProgramFiles) {
        for (const char* name : file.builtNames) {
            if (!fs::is_regular_file(bin / name)) continue;
            ok = Install(bin / name, std::string(kInstallFolder) + "\\" + file.installedName) && ok;
            any = true;
            break;
        }
    }
    if (!any) std::cout << "no built program files in " << bin.string() << "\n";
    for (const char* name : kBuiltResources) {
        // The built resources lie in a resources folder beside bin, not inside it.
        const fs::path built = bin.parent_path() / "resources" / name;
        if (fs::is_regular_file(built)) ok = Install(built, std::string(kInstallFolder) + "\\" + name) && ok;
    }
    const fs::path resources = fs::path(VANTRELL_SOURCE_DIR) / "resources";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(resources, ec)) {
        const std::string name = entry.path().filename().string();
        // The movies, the language file, the skin and the icons sit beside the program itself.
        const bool beside = std::find(std::begin(kBesideProgram), std::end(kBesideProgram), name) != std::end(kBesideProgram);
        // A beside folder such as movies has its content copied straight into the program folder,
        // e.g. resources/movies/a goes to "C:\\Program Files\\Vantrell\\a".
        const std::string target = beside ? std::string(kInstallFolder) : std::string(kInstallFolder) + "\\" + name;
        if (entry.is_directory()) {
            ok = InstallTree(entry.path(), target) && ok;
        } else if (entry.is_regular_file()) {
            ok = Install(entry.path(), target) && ok;
        }
    }
    // The product starts regsvr32 as a program of the machine, from its system folder.
    if (fs::is_regular_file(bin / "regsvr32")) {
        char system[win::MAX_PATH] = {};
        // The length excludes the terminating nul; a value at or above the buffer size is the size
        // that would have been needed, so the path was not written.
        const win::UINT length = win::GetSystemDirectory(system, sizeof system);
        if (length == 0 || length >= sizeof system) {
            std::cerr << "machine: the system folder is not known\n";
            ok = false;
        } else {
            ok = Install(bin / "regsvr32", std::string(system, length) + "\\regsvr32.exe") && ok;
        }
    }
    const std::string engine = std::string(kInstallFolder) + "\\Engine.dll";
    // Registration runs whenever an Engine.dll exists in the machine, even one left by an earlier
    // install when none was built this time.
    if (fs::is_regular_file(bin / "regsvr32") && win::GetFileAttributes(engine.c_str()) != win::INVALID_FILE_ATTRIBUTES) {
        const int rc = RunRegsvr32(bin / "regsvr32", engine, machineFolder);
        std::cout << "regsvr32 " << engine << ": exit code " << rc << "\n";
        // A failed registration makes the whole install fail even if every copy succeeded.
        ok = ok && rc == 0;
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Unknown commands print the usage with status 2; exceptions from any command give status 1.
    if (argc < 2) return Usage();
    try {
        const std::string command = argv[1];
        if (command == "init") return Init(argc, argv);
        if (command == "install") return InstallProgram(argc, argv);
        if (command == "reboot") return Reboot(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "machine: " << e.what() << "\n";
        return 1;
    }
    return Usage();
}
