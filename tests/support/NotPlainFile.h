#pragma once
// What an attacker puts where the product expects a file - a pipe, a socket, a device that never
// runs dry - and a way to run a step against it that can neither hang the test nor eat its memory.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace vantrell::test {

enum class NotPlainKind { Pipe, Socket, Device };

inline constexpr NotPlainKind kNotPlainKinds[] = {NotPlainKind::Pipe, NotPlainKind::Socket, NotPlainKind::Device};

const char* NameOf(NotPlainKind kind);

// Puts a node of `kind` at `host`, in place of whatever is there: a FIFO no one writes, a bound
// Unix socket no one listens on, a character device of endless zeros. False with `why` set when
// this host cannot make one (a device node needs root).
bool MakeNotPlainFile(const std::filesystem::path& host, NotPlainKind kind, std::string& why);

// How a bounded step ended.
struct BoundedEnd {
    bool ended = false;       // within the time
    bool tooLarge = false;    // killed when its memory passed the bound
    int code = -1;            // its exit code when it exited
    std::string Describe() const;
};

// The resident memory of process `pid` in bytes, 0 when it cannot be read.
std::size_t ResidentBytes(pid_t pid);

// Watches the child `pid` (its own process group leader or not) until it ends, for at most
// `limit`, killing it (and its group) when the time runs out or its resident memory passes
// `maxResident` bytes; it is always reaped.
BoundedEnd WatchChild(pid_t pid, std::chrono::milliseconds limit, std::size_t maxResident);

// Runs `body` in a forked child of this test (its exit code is what body returns) under
// WatchChild's bounds.
BoundedEnd RunBounded(const std::function<int()>& body, std::chrono::milliseconds limit,
                      std::size_t maxResident = std::size_t{1} << 30);

}  // namespace vantrell::test
