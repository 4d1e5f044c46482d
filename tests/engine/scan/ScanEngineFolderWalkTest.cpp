#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/modFileFolder.h"
#include "tests/engine/scan/ScanEngineFixture.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using vantrell::test::ScanPhaseTest;
using vantrell::test::Threat;

// C:\Walk holds a folder named like a threat, a file the threat leaves in folders, a plain file,
// a link to one of its folders and a folder whose own sub-folder is named like the threat.
class FolderWalkTest : public ScanPhaseTest {
protected:
    void SetUp() override {
        ScanPhaseTest::SetUp();
        modFileFolder::InitDirPaths();
        m.WriteFile("C:\\Walk\\file.txt", "x");
        m.WriteFile("C:\\Walk\\Bad\\x.exe", "x");
        m.WriteFile("C:\\Walk\\sub\\x.exe", "x");
        fs::create_directories(m.Host("C:\\Walk\\sub\\BAD"));
        fs::create_directory_symlink(m.Host("C:\\Walk\\sub"), m.Host("C:\\Walk") / "link");
        Define({Threat("Walk", {{2, "bad"}, {4, "su"}, {6, "sub\\BAD"}, {1, "x.exe"}, {3, "sub"}})});
    }
    void Walk(const std::string& path, bool bSubDirs, bool bCheckFolderSize = false) {
        engine().SearchPathForThreats(path, Infected, bSubDirs, false, bCheckFolderSize);
    }
};

TEST_F(FolderWalkTest, FoldersAreCheckedByNameAndContentAndEachWalkedFolderAgain) {
    Walk("C:\\Walk", true);
    EXPECT_EQ(Found("Walk", 2), (Strings{"bad|#|C:\\Walk\\Bad\\", "bad|#|C:\\Walk\\sub\\BAD\\"}));
    EXPECT_TRUE(Found("Walk", 4).empty());
    EXPECT_TRUE(Found("Walk", 6).empty());
    // Found from the parent's listing, and not again by the sub-folder's own walk; never through
    // the link. Bad\x.exe was recorded already, as an entry of the found folder Bad.
    EXPECT_EQ(Found("Walk", 1), (Strings{"x.exe|#|C:\\Walk\\sub\\x.exe"}));
    EXPECT_TRUE(Found("Walk", 3).empty());
    EXPECT_EQ(Scanned(), (Strings{"C:\\Walk\\Bad", "C:\\Walk\\file.txt", "C:\\Walk\\link", "C:\\Walk\\sub",
                                  "C:\\Walk\\Bad\\x.exe", "C:\\Walk\\sub\\BAD", "C:\\Walk\\sub\\x.exe"}));
    EXPECT_TRUE(reported.empty()) << reported.front();
}

TEST_F(FolderWalkTest, WithoutSubFoldersEachSubFolderIsCheckedOnceAndNotWalked) {
    Walk("C:\\Walk\\", false);
    EXPECT_EQ(Found("Walk", 2), (Strings{"bad|#|C:\\Walk\\Bad\\"}));
    EXPECT_EQ(Found("Walk", 1), (Strings{"x.exe|#|C:\\Walk\\sub\\x.exe"}));
    EXPECT_EQ(Scanned(), (Strings{"C:\\Walk\\Bad", "C:\\Walk\\file.txt", "C:\\Walk\\link", "C:\\Walk\\sub"}));
}

TEST_F(FolderWalkTest, AnEmptyPathOrAStopBeforeTheCallWalksNothing) {
    Walk("", true);
    engine().StopScan();
    Walk("C:\\Walk", true);
    EXPECT_TRUE(sink->events.empty());
    EXPECT_TRUE(Infected.empty());
}

struct WalkStopCase {
    const char* name;
    std::string stopEvent;
    Strings foundFiles;
};

class FolderWalkStopTest : public FolderWalkTest, public ::testing::WithParamInterface<WalkStopCase> {};

// A stop ends the check at its next value and the listing at its next sub-folder; no sub-folder is
// walked afterwards.
TEST_P(FolderWalkStopTest, AStopEndsTheWalkAtItsNextSubFolder) {
    StopAt(GetParam().stopEvent);
    Walk("C:\\Walk", true);
    EXPECT_EQ(Found("Walk", 1), GetParam().foundFiles);
    EXPECT_EQ(Scanned(), (Strings{"C:\\Walk\\Bad", "C:\\Walk\\file.txt", "C:\\Walk\\link", "C:\\Walk\\sub"}));
}

INSTANTIATE_TEST_SUITE_P(
    Points, FolderWalkStopTest,
    ::testing::Values(WalkStopCase{"InTheListing", "CurrentScannedFileFolder C:\\Walk\\file.txt", {}},
                      WalkStopCase{"InTheCheck", "SpyFileFolderFound 0 2 0", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanPhaseTest, TheFolderSizeLimitSkipsOnlyLargerSubFolders) {
    m.WriteFile("C:\\Sz\\ok\\x.exe", "12345");
    m.WriteFile("C:\\Sz\\big\\x.exe", "12345");
    fs::resize_file(m.Host("C:\\Sz\\ok") / "x.exe", 5000000);
    fs::resize_file(m.Host("C:\\Sz\\big") / "x.exe", 5000001);
    Define({Threat("Size", {{1, "x.exe"}})});
    engine().SearchPathForThreats("C:\\Sz", Infected, true, true, true);
    // Both are checked while listed; only the one of 5,000,000 bytes is walked (and its file, found
    // already, is not recorded again).
    EXPECT_EQ(Found("Size", 1), (Strings{"x.exe|#|C:\\Sz\\big\\x.exe", "x.exe|#|C:\\Sz\\ok\\x.exe"}));
}

TEST_F(ScanPhaseTest, WildcardPathsAreExpandedUnderEachCheckedFolder) {
    m.WriteFile("C:\\Walk2\\a.dat", "x");
    m.WriteFile("C:\\Walk2\\b.dat", "x");
    m.WriteFile("C:\\Walk2\\c.txt", "x");
    fs::create_directories(m.Host("C:\\Walk2\\cache1"));
    fs::create_directories(m.Host("C:\\Walk2\\other"));
    Define({Threat("Wild", {{39, "*.dat"}, {40, "cache*"}, {39, "cache*"}})});
    engine().SearchPathForThreats("C:\\Walk2", Infected, false, false, false);
    EXPECT_EQ(Found("Wild", 39), (Strings{"C:\\Walk2\\a.dat", "C:\\Walk2\\b.dat"}));
    EXPECT_EQ(Found("Wild", 40), (Strings{"C:\\Walk2\\cache1"}));
}

}  // namespace
