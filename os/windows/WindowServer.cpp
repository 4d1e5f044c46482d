/*
 * Lets window handles be unique across the processes of a machine, and lets other processes of the
 * same user send WM_SETTEXT or WM_NULL to this process's windows. Handles are handed out in blocks
 * of kBlockSize. A block number is reserved under a file lock in the machine's "windows" folder,
 * and a "<block>.owner" file there records the owning pid. RemoteSendMessage turns a handle into
 * its block, reads that owner file, connects to the owner's "wnd-PID.sock" socket in the run
 * folder, and writes a Request followed by the text. It then reads back a Reply. The Server thread
 * accepts one client at a time and runs the message through SendMessage.
 */
#include "os/windows/WindowServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "os/machine/Machine.h"
#include "os/windows/Messages.h"
#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"

namespace win {

namespace fs = std::filesystem;

namespace {

std::mutex gPeerCheckMutex;
// An optional extra filter on connecting processes. When it is empty, every peer with our
// effective uid is accepted.
std::function<bool(long)> gPeerCheck;

constexpr std::uint32_t kMagic = 0x314D5756;  // "VWM1"
constexpr std::uint32_t kStatusOk = 0;
constexpr std::uint32_t kStatusNoWindow = 1;
constexpr std::uint32_t kStatusRefused = 2;
// The cap on WM_SETTEXT text, checked both before sending and on receipt.
constexpr std::uint32_t kMaxText = 1 << 20;
// A handle is block * kBlockSize + index, so hwnd / kBlockSize recovers the block for the owner
// lookup.
constexpr HWND kBlockSize = 256;

// Both sides write and read this struct as raw bytes, followed by exactly `length` bytes of text.
struct Request {
    std::uint32_t magic;
    std::uint32_t hwnd;
    std::uint32_t msg;
    std::uint32_t length;
    std::uint64_t wParam;
};

struct Reply {
    std::uint32_t status;
    std::uint32_t reserved;
    std::int64_t result;
};

// Loops over partial sends and retries on EINTR. MSG_NOSIGNAL makes a closed peer produce an error
// instead of SIGPIPE.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A return of 0 from recv means the peer closed before `size` bytes arrived, and that counts as
// failure.
bool ReadAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

fs::path WindowsFolder() { return CurrentMachine().RunFolder() / "windows"; }

fs::path SocketPath(const fs::path& runFolder, long pid) {
    return runFolder / ("wnd-" + std::to_string(pid) + ".sock");
}

// The process whose window socket `name` ("wnd-PID.sock") is; 0 for any other name.
long SocketOwner(const std::string& name) {
    constexpr std::string_view kStem = "wnd-";
    constexpr std::string_view kEnd = ".sock";
    // The strict `<=` means at least one digit must sit between the stem and the suffix. For
    // example, "wnd-1234.sock" yields 1234.
    if (name.size() <= kStem.size() + kEnd.size() || !name.starts_with(kStem) || !name.ends_with(kEnd)) return 0;
    const std::string pid = name.substr(kStem.size(), name.size() - kStem.size() - kEnd.size());
    // At most 9 digits, so std::stol cannot overflow.
    if (pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stol(pid);
}

// A process that was killed leaves its socket behind, and nobody answers on it any more: the next
// process to serve its windows removes what ended processes left, as the backups do with their
// temporary files.
void RemoveSocketsOfEndedProcesses(const fs::path& run) {
    std::error_code ec;
    for (fs::directory_iterator it(run, ec), end; !ec && it != end; it.increment(ec)) {
        const long pid = SocketOwner(it->path().filename().string());
        if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
        // With signal 0, kill only probes the process. Only ESRCH (no such process) lets the
        // socket go; EPERM means the process exists under another user, so its socket is kept.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        // symlink_status does not follow links, so only an actual socket entry is unlinked.
        if (fs::is_socket(it->symlink_status(ignored))) ::unlink(it->path().c_str());
    }
}

bool FillAddress(const fs::path& path, sockaddr_un& address) {
    const std::string text = path.string();
    // sun_path must also hold the terminating NUL, so a path of exactly sizeof(sun_path)
    // characters is rejected.
    if (text.size() >= sizeof address.sun_path) return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

void WriteFileAtomically(const fs::path& path, const std::string& content) {
    // The temp name carries our pid, so concurrent writers never share a temp file. rename then
    // replaces the target in one step, and readers see either the old or the new content.
    const fs::path temp = path.string() + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
    }
    ::chmod(temp.c_str(), 0600);
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
}

// Reserves the next block of handles on the machine for this process.
std::optional<HWND> ReserveBlock() {
    if (!HasCurrentMachine()) return std::nullopt;
    std::error_code ec;
    const fs::path folder = WindowsFolder();
    if (!CurrentMachine().MakeRunFolder(ec) || !CreatePrivateFolder(folder, ec)) return std::nullopt;
    // The exclusive flock on "lock" serialises reservations among all processes of the machine.
    // Without it, two processes could read the same "next" value.
    const int lock = open((folder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return std::nullopt;
    flock(lock, LOCK_EX);
    HWND block = 1;
    {
        std::ifstream in(folder / "next");
        HWND stored = 0;
        // A missing, unreadable or non-positive "next" starts numbering at block 1.
        if (in >> stored && stored > 0) block = stored;
    }
    // 0xFFFFFFFF / 256 is 16777215. Resetting to 1 at or above that keeps block * 256 + 255 within
    // 32 bits.
    if (block >= 0xFFFFFFFFu / kBlockSize) block = 1;  // wrapped: old blocks are long gone
    WriteFileAtomically(folder / "next", std::to_string(block + 1));
    // The owner file is what RemoteSendMessage reads to find which process serves handles of this
    // block.
    WriteFileAtomically(folder / (std::to_string(block) + ".owner"), std::to_string(getpid()));
    flock(lock, LOCK_UN);
    close(lock);
    return block;
}

std::mutex gAllocMutex;
fs::path gAllocMachine;
HWND gBlock = 0;
// Starting at kBlockSize forces the first allocation to reserve a block.
HWND gNextInBlock = kBlockSize;
// The counter used when no block can be reserved; it is incremented once per block taken.
HWND gLocalBlock = 0x00F00000;  // without a machine: this process only

class Server {
public:
    ~Server() { Stop(); }

    // This does nothing while a server already runs for the same run folder. If the run folder
    // changed, the old server is stopped first and a new socket is bound.
    void Start() {
        std::lock_guard lock(mutex_);
        if (!HasCurrentMachine()) return;
        const fs::path run = CurrentMachine().RunFolder();
        if (thread_.joinable() && run == runFolder_) return;
        StopLocked();
        std::error_code ec;
        if (!CurrentMachine().MakeRunFolder(ec)) return;
        RemoveSocketsOfEndedProcesses(run);
        const fs::path path = SocketPath(run, getpid());
        sockaddr_un address;
        if (!FillAddress(path, address)) return;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        // Clears the path first, because bind fails on an existing file. The 0600 mode then limits
        // connections to our user.
        unlink(path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
            listen(fd, 16) != 0) {
            close(fd);
            unlink(path.c_str());
            return;
        }
        listenFd_ = fd;
        // Run polls this eventfd next to the listening socket, so StopLocked can wake it.
        stopFd_ = eventfd(0, EFD_CLOEXEC);
        runFolder_ = run;
        path_ = path;
        // Every field is set before the thread starts, so Run reads settled values.
        thread_ = std::thread([this] { Run(); });
    }

    void Stop() {
        std::lock_guard lock(mutex_);
        StopLocked();
    }

private:
    // The eventfd write wakes Run, which returns. The fds are closed only after the join, so the
    // thread never polls a closed descriptor.
    void StopLocked() {
        if (!thread_.joinable()) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = write(stopFd_, &one, sizeof one);
        thread_.join();
        close(listenFd_);
        close(stopFd_);
        unlink(path_.c_str());
        listenFd_ = stopFd_ = -1;
    }

    void Run() {
        for (;;) {
            pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // The stop signal wins over a pending client.
            if (fds[1].revents != 0) return;
            if (fds[0].revents == 0) continue;
            const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Each client is served to completion before the next accept, so requests never
            // overlap.
            Serve(client);
            close(client);
        }
    }

    static bool PeerAccepted(long pid) {
        std::lock_guard lock(gPeerCheckMutex);
        return !gPeerCheck || gPeerCheck(pid);
    }

    // One request at a time, as a window's thread handles one sent message at a time.
    static void Serve(int client) {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid() ||
            !PeerAccepted(peer.pid)) {
            const Reply reply{kStatusRefused, 0, 0};
            WriteAll(client, &reply, sizeof reply);
            return;
        }
        Request request{};
        if (!ReadAll(client, &request, sizeof request) || request.magic != kMagic || request.length > kMaxText)
            return;
        // std::string adds a trailing NUL, so text.c_str() is a terminated string for WM_SETTEXT's
        // lParam.
        std::string text(request.length, '\0');
        if (!ReadAll(client, text.data(), text.size())) return;
        Reply reply{kStatusNoWindow, 0, 0};
        const bool allowed = request.msg == WM_SETTEXT || request.msg == WM_NULL;
        if (!allowed) {
            reply.status = kStatusRefused;
        } else if (IsLocalWindow(request.hwnd)) {
            // Clearing the error first means a later ERROR_INVALID_WINDOW_HANDLE can only come
            // from this SendMessage.
            SetLastError(0);
            const LRESULT result = SendMessage(request.hwnd, request.msg, static_cast<WPARAM>(request.wParam),
                                               reinterpret_cast<LPARAM>(text.c_str()));
            // The window may have gone while the message waited.
            if (result != 0 || GetLastError() != ERROR_INVALID_WINDOW_HANDLE) {
                // A 0 result with an invalid-handle error leaves kStatusNoWindow in the reply.
                reply.status = kStatusOk;
                reply.result = result;
            }
        }
        WriteAll(client, &reply, sizeof reply);
    }

    std::mutex mutex_;
    std::thread thread_;
    int listenFd_ = -1;
    int stopFd_ = -1;
    fs::path runFolder_;
    fs::path path_;
};

// A static instance: its destructor stops the thread and removes the socket when the process exits
// normally.
Server gServer;

}  // namespace

// The check is called while gPeerCheckMutex is held, so replacing it waits for any check in
// progress.
void SetWindowServerPeerCheck(std::function<bool(long pid)> check) {
    std::lock_guard lock(gPeerCheckMutex);
    gPeerCheck = std::move(check);
}

// Handles run through the current block in order. For example, block 5 yields 1280 up to 1535. A
// new block is reserved when the block runs out or the machine folder changes. Handles that
// `inUse` reports are skipped, and after 1 << 20 attempts the result is 0.
HWND AllocateWindowHandle(const std::function<bool(HWND)>& inUse) {
    std::lock_guard lock(gAllocMutex);
    const fs::path machine = HasCurrentMachine() ? CurrentMachine().Folder() : fs::path();
    for (int attempts = 0; attempts < 1 << 20; ++attempts) {
        if (gNextInBlock >= kBlockSize || machine != gAllocMachine) {
            const auto block = ReserveBlock();
            // When reservation fails (no machine, or no folder or lock), the process-local counter
            // supplies the block.
            gBlock = block ? *block : gLocalBlock++;
            gAllocMachine = machine;
            gNextInBlock = 0;
        }
        const HWND hwnd = gBlock * kBlockSize + gNextInBlock++;
        if (hwnd != 0 && !inUse(hwnd)) return hwnd;
    }
    return 0;
}

void StartWindowServer() { gServer.Start(); }

bool RemoteSendMessage(HWND hwnd, UINT msg, WPARAM wParam, const std::string& text, LRESULT& result) {
    // Set up front, so every early return reports an invalid handle.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    if (!HasCurrentMachine() || text.size() > kMaxText) return false;
    long pid = 0;
    {
        std::ifstream in(WindowsFolder() / (std::to_string(hwnd / kBlockSize) + ".owner"));
        // A missing owner file or our own pid means the handle is not remote.
        if (!(in >> pid) || pid <= 0 || pid == static_cast<long>(getpid())) return false;
    }
    sockaddr_un address;
    if (!FillAddress(SocketPath(CurrentMachine().RunFolder(), pid), address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = false;
    bool refused = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const Request request{kMagic, hwnd, msg, static_cast<std::uint32_t>(text.size()), wParam};
        Reply reply{};
        // A refusal may come before the request is read: look for the answer even when writing fails.
        const bool written = WriteAll(fd, &request, sizeof request) && WriteAll(fd, text.data(), text.size());
        // A reply is believed when everything was written, or when it is a refusal that arrived
        // although writing failed.
        if (ReadAll(fd, &reply, sizeof reply) && (written || reply.status == kStatusRefused)) {
            if (reply.status == kStatusOk) {
                result = static_cast<LRESULT>(reply.result);
                ok = true;
            } else if (reply.status == kStatusRefused) {
                refused = true;
            }
        }
    }
    close(fd);
    // Distinguishes a refusal (access denied) from a dead, unknown or unreachable window.
    if (!ok) SetLastError(refused ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return ok;
}

}  // namespace win
