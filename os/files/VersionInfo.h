#pragma once
// Version resources of executables on the machine, read from the PE file itself.
#include <sys/stat.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "os/types/WinTypes.h"

namespace win {

class MachineFolder;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// Bytes needed for GetFileVersionInfo; 0 with the last error when the file has no readable version
// resource (ERROR_FILE_NOT_FOUND, ERROR_BAD_EXE_FORMAT, ERROR_RESOURCE_TYPE_NOT_FOUND, ...).
// `handle` (may be null) is set to 0.
DWORD GetFileVersionInfoSize(LPCSTR fileName, LPDWORD handle);

// Loads the version resource into `data` (`length` bytes, as GetFileVersionInfoSize gave).
BOOL GetFileVersionInfo(LPCSTR fileName, DWORD handle, DWORD length, LPVOID data);

// A file shorter than this holds no version resource, whatever its bytes: the program header
// that leads to one is longer. Reading such a file gives no block, and no error of its own.
inline constexpr std::int64_t kShortestVersionedFile = 64;

// GetFileVersionInfoSize and GetFileVersionInfo in one read of the file: `block` gets the version
// block (empty on failure, with the last error those give).
BOOL LoadFileVersionInfo(LPCSTR fileName, std::vector<BYTE>& block);
// The same for the file `name` of a folder held open (a name its listing gave; `listedPlain`, as
// MachineFolder::OpenListedFile takes it). `opened`, when given, receives the fstat of the file read,
// or st_mode 0 when none was opened.
BOOL LoadFileVersionInfo(const MachineFolder& folder, std::string_view name, std::vector<BYTE>& block,
                         bool listedPlain = false, struct stat* opened = nullptr);

// "\" gives the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the language and code-page pairs
// (16-bit each), "\StringFileInfo\<lang+cp>\<name>" the text in Windows-1252 (length counts the
// NUL). FALSE when the block has no such value.
BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);

}  // namespace win
