/*
 * Holds one read-only handle to a file, opened by the constructor with read and write sharing and
 * closed by the destructor only when valid. Size and Md5 both use that handle, and Md5 reads from
 * the handle's current position to the end. The static helpers check a path without keeping a
 * handle.
 */
#include "engine/scan/ScannedFile.h"

#include "components/Md5.h"
#include "os/files/FileAttributes.h"
#include "os/files/FileHandles.h"
#include "os/processes/KernelObject.h"
#include "os/types/RuntimeError.h"

ScannedFile::ScannedFile(const std::string& sPath)
    : handle_(win::CreateFile(sPath.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                              win::OPEN_EXISTING, 0, nullptr)) {}

ScannedFile::~ScannedFile() {
    if (IsOpen()) win::CloseHandle(handle_);
}

bool ScannedFile::IsOpen() const { return handle_ != win::INVALID_HANDLE_VALUE && handle_ != nullptr; }

std::int64_t ScannedFile::Size() const {
    win::LARGE_INTEGER size{};
    if (!IsOpen() || !win::GetFileSizeEx(handle_, &size)) return -1;
    return static_cast<std::int64_t>(size.QuadPart);
}

std::string ScannedFile::Md5(std::vector<char>& buffer) {
    if (!IsOpen()) return {};
    // The buffer only grows to kReadSize and never shrinks, and a larger one is read into whole.
    if (buffer.size() < kReadSize) buffer.resize(kReadSize);
    // One digest per thread, started again by each Final.
    thread_local vantrell::Md5Digest digest;
    for (;;) {
        win::DWORD got = 0;
        if (!win::ReadFile(handle_, buffer.data(), static_cast<win::DWORD>(buffer.size()), &got, nullptr) ||
            (got > 0 && !digest.Update(buffer.data(), got))) {
            // Final is called even on failure so that the thread's digest starts clean for the
            // next file.
            digest.Final();
            return {};
        }
        // A short read is the end of the file: ReadFile fills the buffer while there is more.
        if (got < buffer.size()) break;
    }
    return digest.Final();
}

std::int64_t ScannedFile::LengthOf(const std::string& sPath, const char* sProcedure) {
    // The temporary closes its handle at the end of this statement, and a size of -1 means it
    // failed to open or be sized.
    const std::int64_t size = ScannedFile(sPath).Size();
    if (size < 0) win::Raise(win::vbErrFileNotFound, sProcedure, "File not found");
    return size;
}

bool ScannedFile::IsPlainFile(const std::string& sPath) {
    const win::DWORD attributes = win::GetFileAttributes(sPath.c_str());
    // A missing path gives INVALID_FILE_ATTRIBUTES and returns false.
    return attributes != win::INVALID_FILE_ATTRIBUTES &&
           (attributes & (win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}
