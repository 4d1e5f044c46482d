#include "os/files/FileHandles.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "os/files/FileAttributes.h"
#include "os/road/FileDescriptor.h"
#include "os/files/MachineFiles.h"
#include "os/files/internal/FileCommon.h"
#include "os/processes/KernelObject.h"
#include "os/processes/LargeBlocks.h"
#include "os/machine/Machine.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/processes/RunningImages.h"
#include "os/types/WinError.h"

namespace win {

namespace {

class OpenFile : public KernelObject {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() override { close(fd_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

bool FileSize(HANDLE file, std::uint64_t& size) {
    const auto open = LookupHandleAs<OpenFile>(file);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    struct stat st {};
    if (fstat(open->Fd(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// Opens an existing file of the machine for reading by its path exactly as written, in one host
// call from drive C: in which the kernel refuses any link on the way. -1 when this road cannot
// answer - nothing there as written (another case, a short name), a link, a folder, a name
// Windows refuses, a host without the call - and the caller takes the walk, which also says why.
// Opened without blocking, so a pipe or socket in the file's place is not waited on: anything but a
// plain file is left to the walk, which refuses it.
int OpenAsWritten(const Machine& machine, LPCSTR fileName) {
    static std::atomic<bool> unsupported{false};
    if (unsupported.load(std::memory_order_relaxed)) return -1;
    DWORD error = ERROR_SUCCESS;
    const auto parts = MachinePathParts(fileName, error);
    if (!parts || parts->empty()) return -1;
    std::string relative;
    for (const auto& part : *parts) {
        if (!relative.empty()) relative += '/';
        relative += part;
    }
    const auto drive = DriveCDescriptor(machine);
    if (drive->Get() < 0) return -1;
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, drive->Get(), relative.c_str(), &how, sizeof how);
    if (fd < 0) {
        if (errno == ENOSYS) unsupported.store(true, std::memory_order_relaxed);
        return -1;
    }
    FileDescriptor file(static_cast<int>(fd));
    struct stat st {};
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK) != 0) return -1;
    return file.Release();
}

}  // namespace

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD, void*, DWORD creationDisposition,
                  DWORD flagsAndAttributes, HANDLE) {
    auto fail = [](DWORD error) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    };
    if (fileName == nullptr || creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING)
        return fail(ERROR_INVALID_PARAMETER);
    const Machine& machine = CurrentMachine();
    const bool writing = (desiredAccess & (GENERIC_WRITE | FILE_APPEND_DATA)) != 0 || creationDisposition == CREATE_ALWAYS ||
                         creationDisposition == TRUNCATE_EXISTING;
    const bool exact = (flagsAndAttributes & FILE_FLAG_POSIX_SEMANTICS) != 0;
    // The road as written is exact already; the walk after it is so only when asked.
    if (!writing && creationDisposition == OPEN_EXISTING) {
        if (const int fd = OpenAsWritten(machine, fileName); fd >= 0) {
            const HANDLE handle = RegisterHandle(std::make_shared<OpenFile>(fd));
            SetLastError(ERROR_SUCCESS);
            return handle;
        }
    }
    // Opened by its name in the folder its walk held: a link swapped in on the way leads nowhere else.
    const auto place = ReachMachinePlace(machine, fileName, false, exact);
    if (!place) return INVALID_HANDLE_VALUE;
    const fs::path* host = &place->host;
    const struct stat& st = place->info;
    const bool exists = place->exists;
    if (exists) {
        if (creationDisposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS);
        // Nothing but a plain file: a folder, a link, a pipe, a socket or a device is refused unopened.
        if (!S_ISREG(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
        if (writing && IsReadOnlyHostFile(machine, *host)) return fail(ERROR_ACCESS_DENIED);
        if (writing && IsImageOfRunningProcess(*host)) return fail(ERROR_SHARING_VIOLATION);
    } else if (creationDisposition == OPEN_EXISTING || creationDisposition == TRUNCATE_EXISTING) {
        return fail(ERROR_FILE_NOT_FOUND);
    }
    int flags = 0;
    if ((desiredAccess & (GENERIC_WRITE | FILE_APPEND_DATA)) != 0) {
        flags |= (desiredAccess & GENERIC_READ) != 0 ? O_RDWR : O_WRONLY;
        if ((desiredAccess & GENERIC_WRITE) == 0) flags |= O_APPEND;
    } else {
        flags |= O_RDONLY;
    }
    if (creationDisposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
    if (creationDisposition == CREATE_ALWAYS) flags |= O_CREAT | O_TRUNC;
    if (creationDisposition == OPEN_ALWAYS) flags |= O_CREAT;
    if (creationDisposition == TRUNCATE_EXISTING) flags |= O_TRUNC;
    if ((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) == O_RDONLY) flags = (flags & ~O_ACCMODE) | O_WRONLY;
    // Nothing but the plain file looked at is opened. A new file is its owner's alone, whatever the
    // umask.
    const int fd = OpenPlainFile(place->folder.Get(), place->name.c_str(), flags, exists ? &st : nullptr);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    if (!exists) ForgetAttributes(machine, host->string());
    const HANDLE handle = RegisterHandle(std::make_shared<OpenFile>(fd));
    const bool reported = exists && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(reported ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, void*) {
    if (bytesRead != nullptr) *bytesRead = 0;
    const auto open = LookupHandleAs<OpenFile>(file);
    if (!open) return FailWith(ERROR_INVALID_HANDLE);
    DWORD total = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (total < bytesToRead) {
        const ssize_t got = read(open->Fd(), bytes + total, bytesToRead - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            return FailWith(ErrorFromErrno(errno));
        }
        if (got == 0) break;
        total += static_cast<DWORD>(got);
    }
    if (bytesRead != nullptr) *bytesRead = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, void*) {
    if (bytesWritten != nullptr) *bytesWritten = 0;
    const auto open = LookupHandleAs<OpenFile>(file);
    if (!open) return FailWith(ERROR_INVALID_HANDLE);
    DWORD total = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (total < bytesToWrite) {
        const ssize_t wrote = write(open->Fd(), bytes + total, bytesToWrite - total);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            if (bytesWritten != nullptr) *bytesWritten = total;
            return FailWith(ErrorFromErrno(errno));
        }
        total += static_cast<DWORD>(wrote);
    }
    if (bytesWritten != nullptr) *bytesWritten = total;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    std::uint64_t size = 0;
    if (!FileSize(file, size)) return INVALID_FILE_SIZE;
    if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFFULL);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    if (size == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    std::uint64_t bytes = 0;
    if (!FileSize(file, bytes)) return FALSE;
    size->QuadPart = static_cast<LONGLONG>(bytes);
    return TRUE;
}

namespace {

// The whole file into the room `roomFor(size)` gives; the bytes read, or -1 on failure.
template <class RoomFor>
long long ReadWhole(LPCSTR fileName, ULONGLONG maxSize, RoomFor&& roomFor) {
    const HANDLE file = CreateFile(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    LARGE_INTEGER size{};
    BOOL ok = GetFileSizeEx(file, &size);
    if (ok && static_cast<ULONGLONG>(size.QuadPart) > maxSize) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        ok = FALSE;
    }
    std::size_t total = 0;
    if (ok) {
        const auto length = static_cast<std::size_t>(size.QuadPart);
        char* const room = roomFor(length);
        // ReadFile takes at most a DWORD per call.
        while (ok && total < length) {
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(length - total, 1u << 30));
            DWORD got = 0;
            ok = ReadFile(file, room + total, want, &got, nullptr);
            if (ok && got == 0) break;  // shortened while being read
            total += got;
        }
    }
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return ok ? static_cast<long long>(total) : -1;
}

}  // namespace

BOOL ReadWholeFile(LPCSTR fileName, std::string& content, ULONGLONG maxSize) {
    content.clear();
    const long long read = ReadWhole(fileName, maxSize, [&](std::size_t size) {
        content.resize(size);
        return content.data();
    });
    if (read < 0) {
        content.clear();
        return FALSE;
    }
    content.resize(static_cast<std::size_t>(read));
    return TRUE;
}

BOOL ReadWholeFile(LPCSTR fileName, LargeBytes& bytes, std::size_t& size, ULONGLONG maxSize) {
    bytes.reset();
    size = 0;
    const long long read = ReadWhole(fileName, maxSize, [&](std::size_t length) {
        bytes = MakeLargeBytes(length);
        return bytes.get();
    });
    if (read < 0) {
        bytes.reset();
        return FALSE;
    }
    size = static_cast<std::size_t>(read);
    return TRUE;
}

}  // namespace win
