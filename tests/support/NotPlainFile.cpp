/*
 * Makes pipes, sockets and device nodes at a path for tests that meet files they cannot simply
 * read. It also runs test bodies in a forked child bounded by time and resident memory. RunBounded
 * forks into a new process group and hands the child to WatchChild, which polls for its end, reads
 * its VmRSS from /proc and kills the group when a bound is passed. BoundedEnd carries the outcome,
 * and Describe puts it into words.
 */
#include "tests/support/NotPlainFile.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

namespace vantrell::test {

namespace fs = std::filesystem;

const char* NameOf(NotPlainKind kind) {
    switch (kind) {
        case NotPlainKind::Pipe: return "pipe";
        case NotPlainKind::Socket: return "socket";
        case NotPlainKind::Device: return "device";
    }
    return "?";
}

bool MakeNotPlainFile(const fs::path& host, NotPlainKind kind, std::string& why) {
    std::error_code ignored;
    // Whatever stands at the path is cleared first, so the creating call does not fail on an
    // existing name; errors here are ignored and surface from that call.
    fs::remove_all(host, ignored);
    fs::create_directories(host.parent_path(), ignored);
    switch (kind) {
        case NotPlainKind::Pipe:
            if (mkfifo(host.c_str(), 0644) == 0) return true;
            break;
        case NotPlainKind::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path needs room for the path and its terminating null.
            if (host.native().size() >= sizeof address.sun_path) {
                why = "the path is too long for a socket: " + host.string();
                return false;
            }
            std::strcpy(address.sun_path, host.c_str());
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            // Saved before close can change errno, so why reports the socket or bind error.
            const int error = errno;
            if (fd >= 0) close(fd);
            if (bound) return true;
            errno = error;
            break;
        }
        case NotPlainKind::Device:
            // /dev/zero's numbers: a read of it never ends.
            if (mknod(host.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0) return true;
            break;
    }
    why = std::string("cannot make a ") + NameOf(kind) + " at " + host.string() + ": " + std::strerror(errno);
    return false;
}

std::string BoundedEnd::Describe() const {
    if (tooLarge) return "its memory passed the bound";
    if (!ended) return "it did not end in time";
    return "it exited with code " + std::to_string(code);
}

std::size_t ResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            std::size_t kb = 0;
            // The value is in kB, so "VmRSS: 2048 kB" gives 2097152 bytes; a gone process, or one
            // with no such line, gives 0.
            status >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

BoundedEnd WatchChild(pid_t pid, std::chrono::milliseconds limit, std::size_t maxResident) {
    BoundedEnd end;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            end.ended = true;
            end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return end;
        }
        // Checked after the exit test, so a child that has already ended is reported by its code
        // rather than its size.
        if (ResidentBytes(pid) > maxResident) {
            end.tooLarge = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The whole group is killed only when the child leads it, so descendants it started die too;
    // then the child itself, and waitpid reaps it.
    if (getpgid(pid) == pid) kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return end;
}

BoundedEnd RunBounded(const std::function<int()>& body, std::chrono::milliseconds limit, std::size_t maxResident) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own group, so that whatever it starts is ended with it.
        setpgid(0, 0);
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        _exit(code);
    }
    if (pid < 0) return {};
    // Also set here, so the group exists before WatchChild's getpgid whichever process runs first.
    setpgid(pid, pid);
    return WatchChild(pid, limit, maxResident);
}

}  // namespace vantrell::test
