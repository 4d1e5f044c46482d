#pragma once
// Folder change notification. The handle is a waitable kernel object: it is signalled once a
// matching change has happened in the folder (or below it, with the subtree flag) and stays
// signalled until FindNextChangeNotification asks for the next one. Changes that arrive after a
// wait was satisfied are kept, so the wait after FindNextChangeNotification returns at once.
// A burst of file-system events (create, write, close of one file) counts as one change.
// With the subtree flag, folders made or moved into the tree later are watched as well; what a
// just-made folder already holds when its watch arrives counts as changed, and a folder moved out
// of the tree is no longer watched.
#include "os/types/WinTypes.h"

namespace win {

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;
constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x100;

// INVALID_HANDLE_VALUE with ERROR_PATH_NOT_FOUND for a folder that does not exist,
// ERROR_INVALID_PARAMETER for an empty filter.
HANDLE FindFirstChangeNotification(LPCSTR pathName, BOOL watchSubtree, DWORD notifyFilter);
// FALSE with ERROR_PATH_NOT_FOUND once the watched folder itself was deleted or moved away
// (that change still signals the handle once).
BOOL FindNextChangeNotification(HANDLE changeHandle);
BOOL FindCloseChangeNotification(HANDLE changeHandle);

}  // namespace win
