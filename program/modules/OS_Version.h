#pragma once
// A number for the Windows version the program runs on; the main window's close tells Windows ME
// by it.
#include "os/types/WinTypes.h"

namespace OS_Version {

// 9x family: 0 (95), 1 (98), 2 (98 SE), 4 (ME); NT family: 5 (NT 3 and 4), 6 (2000), 7 (XP and
// other 5.x), 0 for any other major version; 8 Windows CE; 9 anything else, or a failed query.
win::LONG OSVersionCode();

}  // namespace OS_Version
