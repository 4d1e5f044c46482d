/*
 * Tests translation between Windows paths and host paths. The tests normalize Windows path text,
 * resolve it to a host file under the TestMachine folder with case-insensitive matching, map host
 * paths back, derive short names, and flag names Windows forbids. Only drive C maps into the
 * machine, under its drive_c folder.
 */
#include "os/machine/Paths.h"

#include <gtest/gtest.h>

#include "os/files/ShortNames.h"
#include "tests/support/TestMachine.h"
#include "os/machine/internal/HostPaths.h"

namespace {

using vantrell::test::TestMachine;

TEST(NormalizeWindowsPath, FoldsSeparatorsDotsAndDriveCase) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"c:/windows", "C:\\windows"},
        {"C:\\A\\\\B", "C:\\A\\B"},
        {"C:", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:\\a\\.\\b\\..\\c\\", "C:\\a\\c"},
        {"C:\\..\\..\\x", "C:\\x"},
    };
    for (const auto& c : cases) {
        auto out = win::NormalizeWindowsPath(c.in);
        ASSERT_TRUE(out.has_value()) << c.in;
        EXPECT_EQ(*out, c.out) << c.in;
    }
    // Rejected inputs: no drive, empty text, a digit as the drive letter, and an embedded NUL,
    // which the string_view length keeps.
    EXPECT_FALSE(win::NormalizeWindowsPath("relative\\path"));
    EXPECT_FALSE(win::NormalizeWindowsPath(""));
    EXPECT_FALSE(win::NormalizeWindowsPath("1:\\x"));
    EXPECT_FALSE(win::NormalizeWindowsPath(std::string_view("C:\\a\0b", 6)));
}

TEST(HostPath, MatchesExistingNamesWithoutCaseAndKeepsTheirCase) {
    TestMachine m;
    const auto host = win::HostPath("c:/windows/SYSTEM32/drivers//etc\\HOSTS");
    ASSERT_TRUE(host);
    // Existing parts take the case stored on the host. Parts that do not exist yet keep the
    // caller's case, as the next line shows.
    EXPECT_EQ(*host, m.Folder() / "drive_c/WINDOWS/system32/drivers/etc/hosts");
    EXPECT_EQ(*win::HostPath("C:\\Windows\\NewFolder\\New.txt"), m.Folder() / "drive_c/WINDOWS/NewFolder/New.txt");
    EXPECT_FALSE(win::HostPath("D:\\x"));
    // What a library is handed is the file the machine's own calls find.
    EXPECT_EQ(*win::PathForLibrary("c:/windows/SYSTEM32/drivers//etc\\HOSTS"), *host);
    EXPECT_FALSE(win::PathForLibrary("D:\\x"));
}

TEST(WindowsPath, MapsBackInsideTheMachineOnly) {
    TestMachine m;
    EXPECT_EQ(*win::WindowsPath(m.Folder() / "drive_c/WINDOWS/system32"), "C:\\WINDOWS\\system32");
    EXPECT_EQ(*win::WindowsPath(m.Folder() / "drive_c"), "C:\\");
    EXPECT_FALSE(win::WindowsPath("/usr/bin/env"));
    // Only the drive folder maps back. A file elsewhere in the machine folder has no Windows path.
    EXPECT_FALSE(win::WindowsPath(m.Folder() / "registry.db"));
}

TEST(ShortNames, AreDerivedDeterministicallyAndResolve) {
    TestMachine m;
    m.WriteFile("C:\\Program Files\\x.txt", "");
    m.WriteFile("C:\\Programs Old\\y.txt", "");
    const auto c = m.Folder() / "drive_c";
    // Two names sharing the PROGRA prefix get ~1 and ~2, and a name that is already short stays as
    // it is.
    EXPECT_EQ(win::ShortNameOf(c, "Program Files"), "PROGRA~1");
    EXPECT_EQ(win::ShortNameOf(c, "Programs Old"), "PROGRA~2");
    EXPECT_EQ(win::ShortNameOf(c, "WINDOWS"), "WINDOWS");
    // The ~2 short name resolves back to the folder it was derived for.
    EXPECT_EQ(*win::HostPath("C:\\PROGRA~2\\y.txt"), c / "Programs Old/y.txt");
}

TEST(IsForbiddenName, FlagsReservedCharactersAndControlCodes) {
    for (const char* bad : {"a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a\\b", "a\x01", "\x1f"})
        EXPECT_TRUE(win::IsForbiddenName(bad)) << bad;
    for (const char* good : {"a b", "Program Files", "x.y.z", "~$tmp"}) EXPECT_FALSE(win::IsForbiddenName(good)) << good;
}

}  // namespace
