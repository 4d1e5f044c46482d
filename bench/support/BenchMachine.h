#pragma once
// What the benchmark programs share: a machine of their own, and the writer process some of them
// time a change of another process with.
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "os/machine/MachineSetup.h"

namespace vantrell::bench {

// A machine in a temporary folder, used by this process from now on and removed at the end.
class BenchMachine {
public:
    BenchMachine() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vantrell-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
        folder_ = pattern;
        win::InitMachine(folder_, {});
        win::UseMachine(folder_);
    }
    ~BenchMachine() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    BenchMachine(const BenchMachine&) = delete;
    BenchMachine& operator=(const BenchMachine&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// Starts this program again as `--writer FOLDER` (its main hands that to its writer), reading from
// a pipe whose writing end goes to `toWriter`; the child's id.
inline pid_t StartWriter(const std::filesystem::path& folder, int& toWriter) {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(ends[0], 0);
        close(ends[1]);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        execl(self.c_str(), self.c_str(), "--writer", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    toWriter = ends[1];
    return pid;
}

}  // namespace vantrell::bench
