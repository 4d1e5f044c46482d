/*
 * Builds, frees and reads item id lists, each a single malloc block: a USHORT header followed by
 * the normalized Windows path and its NUL, which ItemIdListPath reads right after the header.
 */
#include "os/shell/ItemIdList.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "os/machine/Paths.h"
#include "os/types/WinError.h"

namespace win {

LPITEMIDLIST ILCreateFromPath(LPCSTR windowsPath) {
    if (windowsPath == nullptr) return nullptr;
    const auto path = NormalizeWindowsPath(windowsPath);
    // cb is a USHORT, so the path plus its NUL must fit in 0xFFFF bytes.
    if (!path || path->size() + 1 > 0xFFFF) return nullptr;
    auto* made = static_cast<ITEMIDLIST*>(std::malloc(sizeof(ITEMIDLIST) + path->size() + 1));
    if (made == nullptr) return nullptr;
    made->cb = static_cast<USHORT>(path->size() + 1);
    std::memcpy(reinterpret_cast<char*>(made + 1), path->c_str(), path->size() + 1);
    return made;
}

void ILFree(LPITEMIDLIST list) { std::free(list); }

BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path) {
    if (list == nullptr || path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char* folder = ItemIdListPath(list);
    const size_t length = std::strlen(folder);
    // A path of MAX_PATH characters or more gives an empty string and FALSE, without setting the
    // last error.
    if (length >= MAX_PATH) {
        path[0] = '\0';
        return FALSE;
    }
    std::memcpy(path, folder, length + 1);
    return TRUE;
}

}  // namespace win
