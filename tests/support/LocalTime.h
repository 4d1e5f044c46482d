#pragma once
// A local time of the virtual clock the schedule and the shell's timers are ticked with.
#include "os/types/WinTypes.h"

namespace vantrell::test {

inline win::SYSTEMTIME LocalTime(int y, int mo, int d, int h = 10, int mi = 0) {
    win::SYSTEMTIME t;
    t.wYear = static_cast<win::WORD>(y);
    t.wMonth = static_cast<win::WORD>(mo);
    t.wDay = static_cast<win::WORD>(d);
    t.wHour = static_cast<win::WORD>(h);
    t.wMinute = static_cast<win::WORD>(mi);
    return t;
}

}  // namespace vantrell::test
