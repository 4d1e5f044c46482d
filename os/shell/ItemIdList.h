#pragma once
// Item id lists stand for one folder of the machine, named by its Windows path. A list is one
// malloc'd block, so ILFree (or the COM task allocator's free) releases it.
#include "os/types/WinTypes.h"

namespace win {

struct ITEMIDLIST {
    USHORT cb;  // bytes of the path that follows the header, NUL included
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

LPITEMIDLIST ILCreateFromPath(LPCSTR windowsPath);
void ILFree(LPITEMIDLIST list);
BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path);
// The Windows path a list names.
inline const char* ItemIdListPath(LPCITEMIDLIST list) { return reinterpret_cast<const char*>(list + 1); }

}  // namespace win
