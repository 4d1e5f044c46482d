#include "os/machine/Paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "os/road/ShortNames.h"
#include "tests/support/TestMachine.h"
#include "os/road/internal/Road.h"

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
    EXPECT_FALSE(win::NormalizeWindowsPath("relative\\path"));
    EXPECT_FALSE(win::NormalizeWindowsPath(""));
    EXPECT_FALSE(win::NormalizeWindowsPath("1:\\x"));
    EXPECT_FALSE(win::NormalizeWindowsPath(std::string_view("C:\\a\0b", 6)));
}

TEST(HostPath, MatchesExistingNamesWithoutCaseAndKeepsTheirCase) {
    TestMachine m;
    const auto host = win::HostPath("c:/windows/SYSTEM32/drivers//etc\\HOSTS");
    ASSERT_TRUE(host);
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
    EXPECT_FALSE(win::WindowsPath(m.Folder() / "registry.db"));
}

TEST(ShortNames, AreDerivedDeterministicallyAndResolve) {
    TestMachine m;
    m.WriteFile("C:\\Program Files\\x.txt", "");
    m.WriteFile("C:\\Programs Old\\y.txt", "");
    const auto c = m.Folder() / "drive_c";
    EXPECT_EQ(win::ShortNameOf(c, "Program Files"), "PROGRA~1");
    EXPECT_EQ(win::ShortNameOf(c, "Programs Old"), "PROGRA~2");
    EXPECT_EQ(win::ShortNameOf(c, "WINDOWS"), "WINDOWS");
    EXPECT_EQ(*win::HostPath("C:\\PROGRA~2\\y.txt"), c / "Programs Old/y.txt");
}

TEST(IsForbiddenName, FlagsReservedCharactersAndControlCodes) {
    for (const char* bad : {"a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a\\b", "a\x01", "\x1f"})
        EXPECT_TRUE(win::IsForbiddenName(bad)) << bad;
    for (const char* good : {"a b", "Program Files", "x.y.z", "~$tmp"}) EXPECT_FALSE(win::IsForbiddenName(good)) << good;
}

}  // namespace

namespace {

// Sets a host path's modification time `seconds` back, as a folder long unchanged has it.
void Age(const std::filesystem::path& host, int seconds) {
    const auto when = std::filesystem::last_write_time(host) - std::chrono::seconds(seconds);
    std::filesystem::last_write_time(host, when);
}

}  // namespace

// Names of a folder unchanged for a while are looked up from what it held when first read; every
// change of the folder is seen at the next look-up all the same.
TEST(HostPath, AnUnchangedFolderIsReadOnceAndEveryChangeIsSeenAtOnce) {
    TestMachine m;
    m.WriteFile("C:\\Old\\Kept.txt", "x");
    const auto folder = m.Host("C:\\Old");
    Age(folder, 60);
    EXPECT_EQ(*win::HostPath("C:\\OLD\\KEPT.TXT"), folder / "Kept.txt");
    EXPECT_EQ(*win::HostPath("C:\\OLD\\NEW.TXT"), folder / "NEW.TXT");  // missing: kept as given

    m.WriteFile("C:\\Old\\new.txt", "x");
    EXPECT_EQ(*win::HostPath("C:\\OLD\\NEW.TXT"), folder / "new.txt");
    Age(folder, 60);
    std::filesystem::rename(folder / "new.txt", folder / "renamed.txt");
    EXPECT_EQ(*win::HostPath("C:\\OLD\\NEW.TXT"), folder / "NEW.TXT");
    EXPECT_EQ(*win::HostPath("C:\\OLD\\RENAMED.TXT"), folder / "renamed.txt");
    Age(folder, 60);
    std::filesystem::remove(folder / "renamed.txt");
    EXPECT_EQ(*win::HostPath("C:\\OLD\\RENAMED.TXT"), folder / "RENAMED.TXT");

    // Of names that differ only in case, the one spelt as asked is taken.
    std::ofstream(folder / "Twin.txt") << "x";
    std::ofstream(folder / "TWIN.txt") << "x";
    Age(folder, 60);
    EXPECT_EQ(*win::HostPath("C:\\OLD\\Twin.txt"), folder / "Twin.txt");
    EXPECT_EQ(*win::HostPath("C:\\OLD\\TWIN.txt"), folder / "TWIN.txt");
    const auto either = win::HostPath("C:\\OLD\\twin.TXT")->filename();
    EXPECT_TRUE(either == "Twin.txt" || either == "TWIN.txt") << either;

    // A folder of the same name put in its place is read afresh, whatever its time stamp.
    std::filesystem::remove_all(folder);
    m.WriteFile("C:\\Old\\Other.txt", "x");
    Age(folder, 60);
    EXPECT_EQ(*win::HostPath("C:\\OLD\\OTHER.TXT"), folder / "Other.txt");
    EXPECT_EQ(*win::HostPath("C:\\OLD\\KEPT.TXT"), folder / "KEPT.TXT");
}
