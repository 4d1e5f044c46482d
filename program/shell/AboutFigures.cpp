/*
 * Gathers the About page's figures: it reads the definitions' version from the database folder's
 * INI file, builds a readable Windows version text from GetVersionEx, and sets both as variables
 * of the main movie. WindowsVersionName gets the family name from FamilyName and adds the numbers
 * and the service pack itself. ShowAboutFigures runs each figure as its own trapped step.
 */
#include "program/shell/AboutFigures.h"

#include "common/ErrorTrap.h"
#include "os/files/PrivateProfile.h"
#include "os/processes/SystemInfo.h"
#include "program/shell/MovieContract.h"

namespace vantrell::shell {

namespace {

// The dwPlatformId values that FamilyName and the build masking test against; any other platform
// falls through to the plain "Windows".
constexpr win::DWORD kPlatform9x = 1;
constexpr win::DWORD kPlatformNt = 2;

// Picks the family by platform and then by version numbers. On the 9x platform it splits on a
// minor below 10, exactly 10 (where a build low word of 1998 gives "Windows 98") or above 10. On
// NT, major 4 or less is spelled out, so 4.0 gives "Windows NT 4.0", and major 5 splits on the
// minor. Major 6 or more, or another platform, yields "Windows".
std::string FamilyName(const win::OSVERSIONINFO& info) {
    const win::DWORD major = info.dwMajorVersion;
    const win::DWORD minor = info.dwMinorVersion;
    if (info.dwPlatformId == kPlatform9x) {
        if (minor < 10) return "Windows 95";
        if (minor == 10) return (info.dwBuildNumber & 0xFFFF) == 1998 ? "Windows 98" : "Windows 98 Second Edition";
        return "Windows Me";
    }
    if (info.dwPlatformId == kPlatformNt) {
        if (major <= 4) return "Windows NT " + std::to_string(major) + "." + std::to_string(minor);
        if (major == 5 && minor == 0) return "Windows 2000";
        if (major == 5 && minor == 1) return "Windows XP";
        if (major == 5) return "Windows Server 2003";
    }
    return "Windows";
}

}  // namespace

std::string WindowsVersionName() {
    win::OSVERSIONINFO info;
    // GetVersionEx needs the size field set before the call, because that field tells it which
    // structure it is filling.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!win::GetVersionEx(&info)) return "Windows (unknown version)";
    // The 9x family keeps other numbers in the high word of the build.
    const win::DWORD build = info.dwPlatformId == kPlatform9x ? info.dwBuildNumber & 0xFFFF : info.dwBuildNumber;
    std::string name = FamilyName(info) + " (" + std::to_string(info.dwMajorVersion) + "." +
                       std::to_string(info.dwMinorVersion) + ", build " + std::to_string(build) + ")";
    // szCSDVersion may be empty or may start with spaces. Leading spaces are skipped, and an empty
    // or all-space text adds nothing, so no dangling ", " is appended.
    const std::string pack(info.szCSDVersion);
    const auto first = pack.find_first_not_of(' ');
    if (first != std::string::npos) name += ", " + pack.substr(first);
    return name;
}

std::string DefinitionsVersion(const std::string& sFolder) {
    char buffer[256] = {};
    // The default "" makes a missing file or key return length 0, which gives an empty string. The
    // returned length excludes the terminating null, and a longer value is cut to fit the 256-byte
    // buffer.
    const win::DWORD length = win::GetPrivateProfileString("Database", "DB_Version", "", buffer, sizeof buffer,
                                                           (sFolder + "\\db.ini").c_str());
    return std::string(buffer, length);
}

void ShowAboutFigures(player::MoviePlayer& flash, const std::string& sFolder) {
    // Each figure is a separate step, so a failure while setting the definitions' version still
    // lets the Windows version be set.
    ErrorTrap trap("ShowAboutFigures");
    trap.step([&] { flash.SetVariable(movie::variable::DefVersion_N, DefinitionsVersion(sFolder)); });
    trap.step([&] { flash.SetVariable(movie::variable::WindowsVersion, WindowsVersionName()); });
}

}  // namespace vantrell::shell
