#pragma once
// INI files ("profile" files) on Windows paths of the machine: sections in brackets, key=value
// lines, section and key names matched without regard to case.
#include "os/types/WinTypes.h"

namespace win {

// Copies the value of `key` in `section` (or `defaultValue` when the file, section or key is
// missing) into `buffer`: at most size-1 characters and a NUL; returns the characters copied.
// A null `key` lists the section's keys, a null `section` the file's sections, each name ended by
// a NUL and the list by a second NUL (a list cut short returns size-2).
// A file name without a folder is looked up in the Windows folder.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName);

// The value's leading decimal number (negative numbers come back as their 32-bit pattern), 0 for a
// value that does not start with one, `defaultValue` when the key is missing.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// Sets `key` in `section` to `value`, creating the file, the section and the key as needed.
// A null `value` deletes the key, a null `key` the whole section. The file is rewritten through a
// temporary file and a rename, with CR LF line ends. FALSE with the last error on failure.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

}  // namespace win
