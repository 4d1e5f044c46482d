#pragma once
// Open files behind HANDLEs: CreateFile, ReadFile, WriteFile and the file's size.
#include <cstddef>
#include <memory>
#include <string>

#include "os/processes/LargeBlocks.h"
#include "os/types/WinTypes.h"

namespace win {

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
// Every write goes to the end of the file, whatever else appends to it meanwhile.
constexpr DWORD FILE_APPEND_DATA = 0x0004;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
// The name is taken exactly as written, case and all (a long path as LongPathOf gives it): a file
// whose name differs from it only in case is another file, and once the named one is gone
// OPEN_EXISTING gives ERROR_FILE_NOT_FOUND.
constexpr DWORD FILE_FLAG_POSIX_SEMANTICS = 0x01000000;

// Opening for writing is refused on a read-only file (ERROR_ACCESS_DENIED) and on the image of
// a running process (ERROR_SHARING_VIOLATION). CREATE_ALWAYS and OPEN_ALWAYS on an existing file
// succeed with the last error ERROR_ALREADY_EXISTS; CREATE_NEW fails with ERROR_FILE_EXISTS.
// Sharing modes are taken but not enforced. Close with CloseHandle.
HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, void* overlapped);
// The low half of the size; the high half in *sizeHigh when given. Without `sizeHigh` a size of
// 4 GB or more cannot be told apart from a failure (INVALID_FILE_SIZE with the last error).
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);

// The whole of a file read into memory through CreateFile and ReadFile, so a link or a name the
// machine refuses is refused here too. A file larger than `maxSize` is not read
// (ERROR_NOT_ENOUGH_MEMORY); `content` is empty on failure.
BOOL ReadWholeFile(LPCSTR fileName, std::string& content, ULONGLONG maxSize);
// The same into a large block that is not zero-filled first: `size` bytes of `bytes`; none on
// failure.
BOOL ReadWholeFile(LPCSTR fileName, LargeBytes& bytes, std::size_t& size, ULONGLONG maxSize);

}  // namespace win
