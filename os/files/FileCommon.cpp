/*
 * Shared helpers for the file functions: failing with a last error, turning a Unix time into a
 * FILETIME, and copying text into a caller's buffer.
 */
#include "os/files/internal/FileCommon.h"

#include <cstdint>
#include <cstring>

#include "os/types/WinError.h"

namespace win {

BOOL FailWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

FILETIME FileTimeFromUnix(const struct timespec& time) {
    // 100-nanosecond ticks since 1601-01-01.
    constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;
    // Nanoseconds are cut to whole ticks: tv_sec 0 and tv_nsec 150 give exactly the epoch
    // difference plus 1.
    const std::uint64_t ticks = kEpochDifference + static_cast<std::uint64_t>(time.tv_sec) * 10000000ULL +
                                static_cast<std::uint64_t>(time.tv_nsec) / 100;
    FILETIME out;
    out.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFULL);
    out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return out;
}

DWORD CopyToBuffer(const std::string& text, LPSTR buffer, DWORD size) {
    // For "abc", a size of 3 or less returns 4, the room needed with the terminator; a size of 4
    // copies it and returns 3.
    if (buffer == nullptr || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

}  // namespace win
