#pragma once
// File attributes. Read-only is the owner's write bit of a file; hidden, system and archive are
// kept in the machine database; the directory flag comes from the file system.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "os/machine/Machine.h"
#include "os/types/WinTypes.h"

namespace win {

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// INVALID_FILE_ATTRIBUTES and the last error when the path cannot be read.
DWORD GetFileAttributes(LPCSTR fileName);
// Takes READONLY, HIDDEN, SYSTEM, ARCHIVE and NORMAL (which clears them); others are ignored.
BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes);

// The attributes of an existing host path of `machine` (a symlink is a reparse point and is
// not followed); INVALID_FILE_ATTRIBUTES when it cannot be read.
DWORD HostFileAttributes(const Machine& machine, const std::filesystem::path& hostPath);
// The same, from what lstat gave for the path, whether a symbolic link there leads to a folder,
// and the flags stored for it: a folder listing reads each entry once.
DWORD AttributesFromStat(const struct stat& st, bool linkToFolder, std::optional<std::uint32_t> stored);
// Whether a host file is read-only for Windows.
bool IsReadOnlyHostFile(const Machine& machine, const std::filesystem::path& hostPath);

}  // namespace win
