#pragma once
// Child processes for the process tests: started with posix_spawn, always killed and reaped.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "os/processes/internal/ProcFs.h"
#include "tests/support/TestMachine.h"

extern char** environ;

namespace vantrell::test {

class Child {
public:
    Child(const std::filesystem::path& program, std::vector<std::string> args) {
        args.insert(args.begin(), program.string());
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + program.string());
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    win::DWORD Id() const { return static_cast<win::DWORD>(pid_); }
    // Waits for the child to end and returns its wait status.
    int Reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
};

// Polls a condition; generous limit, for a loaded machine.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

inline char StateOf(win::DWORD pid) {
    const auto stat = win::procfs::ReadStat(pid);
    return stat ? stat->state : '?';
}

inline bool IsStopped(win::DWORD pid) { return StateOf(pid) == 'T'; }

// Puts the sleeper helper into the machine at a Windows path; returns its host path.
inline std::filesystem::path InstallSleeper(const TestMachine& m, std::string_view windowsPath) {
    const auto host = m.Host(windowsPath);
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(BuiltProgram("vantrell_sleeper"), host,
                               std::filesystem::copy_options::overwrite_existing);
    return host;
}

// Starts a sleeper with the given number of threads and waits until they all run.
inline void WaitForThreads(const Child& child, std::size_t threads) {
    WaitFor([&] { return win::procfs::ListThreads(child.Id()).size() >= threads; });
}

// A child fresh from posix_spawn may not have its image mapped yet: waits until it has.
inline void WaitUntilMapped(const Child& child) {
    WaitFor([&] {
        const auto image = win::procfs::ImageHostPath(child.Id());
        const auto maps = win::procfs::ReadFileMappings(child.Id());
        if (!image || !maps) return false;
        for (const auto& mapping : *maps)
            if (mapping.path == *image) return true;
        return false;
    });
}

}  // namespace vantrell::test
