/*
 * Checks that version data, the Windows, system and temp folders, and environment variables follow
 * the OS kind and the user a TestMachine is built with. A table-driven test walks five OS kinds
 * and builds a fresh machine for each row. Other tests cover buffer refusals, the %VAR% expansion
 * rules and the lack of profiles on Windows 9x. Results are checked both as strings and as the
 * counts the calls return, since some counts include the NUL and others do not.
 */
#include "os/processes/SystemInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "os/processes/Environment.h"
#include "os/shell/UserProfile.h"
#include "os/types/WinError.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::TestMachine;

TEST(SystemInfo, VersionAndFoldersFollowTheKindOfWindows) {
    // Each row holds one OS kind with the version numbers and the three folders expected for it.
    // Temp paths end in a backslash.
    struct Case {
        win::OsKind os;
        win::DWORD major, minor, build, platform;
        const char* windows;
        const char* system;
        const char* temp;
    } cases[] = {
        {win::OsKind::Xp, 5, 1, 2600, win::VER_PLATFORM_WIN32_NT, "C:\\WINDOWS", "C:\\WINDOWS\\system32",
         "C:\\Documents and Settings\\User\\Local Settings\\Temp\\"},
        {win::OsKind::Win2000, 5, 0, 2195, win::VER_PLATFORM_WIN32_NT, "C:\\WINNT", "C:\\WINNT\\system32",
         "C:\\Documents and Settings\\User\\Local Settings\\Temp\\"},
        {win::OsKind::Nt4, 4, 0, 1381, win::VER_PLATFORM_WIN32_NT, "C:\\WINNT", "C:\\WINNT\\system32", "C:\\TEMP\\"},
        {win::OsKind::Win98, 4, 10, 0x040A07CE, win::VER_PLATFORM_WIN32_WINDOWS, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM",
         "C:\\WINDOWS\\TEMP\\"},
        {win::OsKind::Me, 4, 90, 0x045A0BB8, win::VER_PLATFORM_WIN32_WINDOWS, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM",
         "C:\\WINDOWS\\TEMP\\"},
    };
    for (const auto& c : cases) {
        // A fresh machine is built for each kind so that the folders and version of one row cannot
        // leak into the next.
        TestMachine m(c.os);
        win::OSVERSIONINFO info;
        ASSERT_TRUE(win::GetVersionEx(&info));
        EXPECT_EQ(info.dwMajorVersion, c.major) << win::OsKindName(c.os);
        EXPECT_EQ(info.dwMinorVersion, c.minor) << win::OsKindName(c.os);
        EXPECT_EQ(info.dwPlatformId, c.platform) << win::OsKindName(c.os);
        EXPECT_EQ(info.dwBuildNumber, c.build) << win::OsKindName(c.os);
        char buffer[260];
        // GetWindowsDirectory returns the length without the NUL when the path fits.
        EXPECT_EQ(win::GetWindowsDirectory(buffer, sizeof buffer), std::string(c.windows).size());
        EXPECT_STREQ(buffer, c.windows);
        win::GetSystemDirectory(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.system);
        // GetTempPath takes the size first and the buffer second, the reverse of the two calls
        // above.
        win::GetTempPath(sizeof buffer, buffer);
        EXPECT_STREQ(buffer, c.temp);
        // The temp folder must also exist on the host side, not just be reported.
        EXPECT_TRUE(std::filesystem::is_directory(m.Host(c.temp))) << c.temp;
    }
}

TEST(SystemInfo, BuffersTooSmallAndBadRecordsAreRefused) {
    TestMachine m;
    char small[4] = "abc";
    // The ten characters of "C:\WINDOWS" plus the NUL give 11. The buffer is left untouched when
    // it is too small.
    EXPECT_EQ(win::GetWindowsDirectory(small, sizeof small), 11u) << "the size needed, NUL included";
    EXPECT_STREQ(small, "abc");
    win::OSVERSIONINFO info;
    // A record size that does not match the structure is refused rather than filled.
    info.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(win::GetVersionEx(&info));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
}

TEST(Environment, ComesFromTheMachineAndExpands) {
    win::MachineOptions options;
    // The user name set here appears in every profile path below.
    options.user = "Ann";
    TestMachine m(options);
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%WinDir%\\system32", "C:\\WINDOWS\\system32"},
        {"%SYSTEMROOT%", "C:\\WINDOWS"},
        {"%USERPROFILE%\\x", "C:\\Documents and Settings\\Ann\\x"},
        {"%ProgramFiles%", "C:\\Program Files"},
        {"%HOMEDRIVE%%HOMEPATH%", "C:\\Documents and Settings\\Ann"},
        {"%APPDATA%", "C:\\Documents and Settings\\Ann\\Application Data"},
        {"%ALLUSERSPROFILE%", "C:\\Documents and Settings\\All Users"},
        {"%NoSuchVariable%\\x", "%NoSuchVariable%\\x"},
        {"100%", "100%"},
        {"50% of %SystemDrive%", "50% of C:"},
        {"%%TEMP%", "%C:\\Documents and Settings\\Ann\\Local Settings\\Temp"},
    };
    // ExpandEnvironmentStrings returns the count including the NUL. Names match without regard to
    // case. An unknown name or a lone % is copied as it stands, and in "%%TEMP%" the first % stays
    // literal while %TEMP% still expands.
    for (const auto& c : cases) {
        char buffer[512];
        const win::DWORD needed = win::ExpandEnvironmentStrings(c.in, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
        EXPECT_EQ(needed, std::string(c.out).size() + 1) << c.in;
    }
    char buffer[64];
    // Lookup ignores case ("tmp" finds the temp variable). Unlike expansion, the count returned
    // leaves out the NUL.
    EXPECT_EQ(win::GetEnvironmentVariable("tmp", buffer, sizeof buffer),
              std::string("C:\\Documents and Settings\\Ann\\Local Settings\\Temp").size());
    EXPECT_EQ(win::GetEnvironmentVariable("Missing", buffer, sizeof buffer), 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_ENVVAR_NOT_FOUND);
    win::DWORD size = sizeof buffer;
    // A null token means the current user. size is passed in as the buffer's capacity.
    ASSERT_TRUE(win::GetUserProfileDirectory(nullptr, buffer, &size));
    EXPECT_STREQ(buffer, "C:\\Documents and Settings\\Ann");
}

// A Windows 98 machine still defines WINDIR but has no USERPROFILE, and the profile call fails
// with ERROR_MOD_NOT_FOUND.
TEST(Environment, Windows9xHasItsOwnAndNoProfiles) {
    TestMachine m(win::OsKind::Win98);
    char buffer[64];
    ASSERT_GT(win::GetEnvironmentVariable("WINDIR", buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "C:\\WINDOWS");
    EXPECT_EQ(win::GetEnvironmentVariable("USERPROFILE", buffer, sizeof buffer), 0u);
    win::DWORD size = sizeof buffer;
    EXPECT_FALSE(win::GetUserProfileDirectory(nullptr, buffer, &size));
    EXPECT_EQ(win::GetLastError(), win::ERROR_MOD_NOT_FOUND);
}

}  // namespace
