#pragma once
// Creating, deleting, copying and moving files and folders of the machine, and their short
// paths. A file that is the image of a running process is neither deleted nor overwritten
// (ERROR_SHARING_VIOLATION); a read-only file is neither (ERROR_ACCESS_DENIED).
#include <optional>
#include <string>

#include "os/types/WinTypes.h"

namespace win {

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

BOOL CreateDirectory(LPCSTR pathName, void* securityAttributes);
// Leaves the right to enter an existing folder to its owner alone, as an owner-only security
// descriptor does; what the folder holds keeps its own rights.
BOOL RestrictFolderToOwner(LPCSTR pathName);
// The folder must be empty (ERROR_DIR_NOT_EMPTY).
BOOL RemoveDirectory(LPCSTR pathName);
BOOL DeleteFile(LPCSTR fileName);
// DeleteFile of `fileName` spelt exactly as it stands on disk (a long path as LongPathOf gives it):
// once that file is gone, one whose name differs from it only in case is another file, and
// ERROR_FILE_NOT_FOUND is the answer.
BOOL DeleteFileAsNamed(LPCSTR fileName);
// SetFileAttributes of `fileName` spelt exactly as it stands on disk, in the same way: a file or
// folder that is gone gives ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND for a folder on the way),
// and its twin keeps its attributes.
BOOL SetFileAttributesAsNamed(LPCSTR fileName, DWORD attributes);
// Copies content, last write time and attributes (the copy gets the archive flag). With
// `failIfExists` an existing target gives ERROR_FILE_EXISTS. The target is written under a
// temporary name and renamed into place.
BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
// Renames a file or folder; an existing target gives ERROR_ALREADY_EXISTS.
BOOL MoveFile(LPCSTR existingFileName, LPCSTR newFileName);
// MOVEFILE_REPLACE_EXISTING lets a file replace another; MOVEFILE_DELAY_UNTIL_REBOOT only
// records the operation in the machine's pending list (a null target deletes the file at the
// next restart). Windows 9x has no MoveFileEx: ERROR_CALL_NOT_IMPLEMENTED.
BOOL MoveFileEx(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);

// The 8.3 form of an existing path ("C:\PROGRA~1\..."); the usual buffer rule.
DWORD GetShortPathName(LPCSTR longPath, LPSTR shortPath, DWORD size);
// The long form of an existing path, each name as the folder holds it ("C:\Program Files\...",
// whatever mix of short names and case it is given in); the usual buffer rule.
DWORD GetLongPathName(LPCSTR shortPath, LPSTR longPath, DWORD size);
// The same two forms as text: nothing when the path names nothing or its form does not fit in
// MAX_PATH.
std::optional<std::string> ShortPathOf(const std::string& path);
std::optional<std::string> LongPathOf(const std::string& path);

}  // namespace win
