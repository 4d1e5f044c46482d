#include "os/files/VersionInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/road/FileDescriptor.h"
#include "os/files/MachineFiles.h"
#include "os/machine/Paths.h"
#include "os/types/Text.h"
#include "os/files/internal/VersionResource.h"
#include "os/types/WinError.h"

namespace win {

namespace {

// Reads go through a few cached blocks: finding the resource takes many small reads close together
// (headers, section table, directory entries), which would otherwise cost a system call each.
class FileImage : public version::ImageReader {
public:
    explicit FileImage(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, void* out, std::size_t count) const override {
        if (offset > size_ || count > size_ - offset) return false;
        auto* bytes = static_cast<char*>(out);
        if (count > kBlockSize) return ReadDirect(offset, bytes, count);
        while (count > 0) {
            const Block* block = BlockAt(offset / kBlockSize);
            if (block == nullptr) return false;
            const std::size_t within = static_cast<std::size_t>(offset % kBlockSize);
            if (within >= block->size) return false;
            const std::size_t take = std::min(count, block->size - within);
            std::memcpy(bytes, block->bytes.get() + within, take);
            bytes += take;
            offset += take;
            count -= take;
        }
        return true;
    }

private:
    static constexpr std::size_t kBlockSize = 16 * 1024;
    static constexpr std::size_t kBlocks = 4;
    struct Block {
        std::uint64_t index = 0;
        std::size_t size = 0;
        std::unique_ptr<char[]> bytes;  // not cleared first: the read fills what is used
    };

    bool ReadDirect(std::uint64_t offset, char* bytes, std::size_t count) const {
        while (count > 0) {
            const ssize_t got = ::pread(fd_, bytes, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            bytes += got;
            offset += static_cast<std::uint64_t>(got);
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

    const Block* BlockAt(std::uint64_t index) const {
        for (const Block& block : blocks_)
            if (block.index == index) return &block;
        const std::uint64_t start = index * kBlockSize;
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size_ - start));
        Block block{index, 0, std::make_unique_for_overwrite<char[]>(size)};
        // A file cut short since it was measured keeps what it still has: reads past that fail.
        while (block.size < size) {
            const ssize_t got = ::pread(fd_, block.bytes.get() + block.size, size - block.size,
                                        static_cast<off_t>(start + block.size));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            block.size += static_cast<std::size_t>(got);
        }
        if (blocks_.size() == kBlocks) blocks_.erase(blocks_.begin());
        blocks_.push_back(std::move(block));
        return &blocks_.back();
    }

    int fd_;
    std::uint64_t size_;
    mutable std::vector<Block> blocks_;
};

// The raw version tree of the open file `fd` as `info` found it.
DWORD ReadRawVersion(const FileDescriptor& fd, const struct stat& info, std::string& raw) {
    if (S_ISREG(info.st_mode)) {
        const FileImage image(fd.Get(), static_cast<std::uint64_t>(info.st_size));
        return version::FindVersionResource(image, raw);
    }
    return S_ISDIR(info.st_mode) ? ERROR_ACCESS_DENIED : ERROR_BAD_EXE_FORMAT;
}

// The raw version tree of a file of the machine, or an error code.
DWORD LoadRawVersion(LPCSTR fileName, std::string& raw) {
    if (fileName == nullptr) return ERROR_INVALID_PARAMETER;
    // Reached beneath drive C: without a link; non-blocking, so that a FIFO planted under an
    // executable's name cannot hang the caller.
    const FileDescriptor fd(OpenMachineFile(fileName, O_RDONLY | O_NONBLOCK));
    if (fd.Get() < 0) return GetLastError();
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return ERROR_BAD_EXE_FORMAT;
    return ReadRawVersion(fd, info, raw);
}

// LoadFileVersionInfo's block from what a load gave.
BOOL BlockOf(DWORD error, const std::string& raw, std::vector<BYTE>& block) {
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    block.resize(version::BlockSizeFor(raw.size()));
    version::BuildBlock(raw, block.data());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

DWORD GetFileVersionInfoSize(LPCSTR fileName, LPDWORD handle) {
    if (handle != nullptr) *handle = 0;
    std::string raw;
    const DWORD error = LoadRawVersion(fileName, raw);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(version::BlockSizeFor(raw.size()));
}

BOOL GetFileVersionInfo(LPCSTR fileName, DWORD, DWORD length, LPVOID data) {
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string raw;
    const DWORD error = LoadRawVersion(fileName, raw);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    // The file may have changed since its size was asked.
    if (version::BlockSizeFor(raw.size()) > length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    version::BuildBlock(raw, static_cast<BYTE*>(data));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL LoadFileVersionInfo(LPCSTR fileName, std::vector<BYTE>& block) {
    block.clear();
    std::string raw;
    return BlockOf(LoadRawVersion(fileName, raw), raw, block);
}

BOOL LoadFileVersionInfo(const MachineFolder& folder, std::string_view name, std::vector<BYTE>& block, bool listedPlain,
                         struct stat* opened) {
    block.clear();
    std::string raw;
    struct stat info {};
    const FileDescriptor fd(folder.OpenListedFile(name, O_RDONLY | O_NONBLOCK, &info, listedPlain));
    if (opened != nullptr) {
        *opened = info;
        if (fd.Get() < 0) opened->st_mode = 0;
    }
    return BlockOf(fd.Get() < 0 ? GetLastError() : ReadRawVersion(fd, info, raw), raw, block);
}

BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    if (buffer == nullptr || subBlock == nullptr) return FALSE;
    const void* value = nullptr;
    UINT size = 0;
    if (!version::QueryBlock(static_cast<const BYTE*>(block), subBlock, &value, &size)) {
        if (length != nullptr) *length = 0;
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // The interface hands out writable pointers into the caller's own block.
    *buffer = const_cast<void*>(value);
    if (length != nullptr) *length = size;
    return TRUE;
}

}  // namespace win
