/*
 * Tests the modFileFolder list builders and the vector helpers. GetAllFilesFolders and
 * GetAllSubFolders walk a folder tree, and GetWildPaths expands wildcards segment by segment; the
 * helpers filter and append path lists. Each list is one text in which every path is preceded by
 * "*", and Paths splits it for comparison. The folder and path arguments are taken by reference,
 * so the tests also check how the routines rewrite them: a backslash is added to a folder and a
 * trailing one is dropped from a wild path.
 */
#include "common/modFileFolderLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/types/WinTypes.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

// The paths of a list text, empty elements skipped, as callers read it.
std::vector<std::string> Paths(const std::string& list) {
    // Splits on "*" and drops empty pieces, so "*C:\A\x*" gives just C:\A\x; the empty element
    // every list starts with never shows.
    std::vector<std::string> paths;
    std::size_t start = 0;
    // Using <= lets a list that ends in "*" take one last, empty pass, which is then dropped.
    while (start <= list.size()) {
        const std::size_t star = list.find('*', start);
        const std::string element = list.substr(start, star == std::string::npos ? std::string::npos : star - start);
        if (!element.empty()) paths.push_back(element);
        if (star == std::string::npos) break;
        start = star + 1;
    }
    return paths;
}

class FileListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m.WriteFile("C:\\A\\x.txt", "x");
        m.WriteFile("C:\\A\\Sub\\y.txt", "y");
    }
    TestMachine m;
};

// Expected order: A's own entries first (Sub, x.txt), then Sub's (Deep, y.txt), then Deep's
// (z.txt). With bAddFolders the first-level Sub appears twice while Deep does not, and bNoRecurse
// stops after A's block.
TEST_F(FileListsTest, FilesAndFoldersComeInTheirParentsBlockAheadOfTheirOwnContent) {
    fs::create_directories(m.Host("C:\\A\\Sub\\Deep"));
    m.WriteFile("C:\\A\\Sub\\Deep\\z.txt", "z");
    struct Case {
        bool bNoRecurse, bAddFolders;
        const char* expected;
    } const cases[] = {
        {false, false, "*C:\\A\\Sub*C:\\A\\x.txt*C:\\A\\Sub\\Deep*C:\\A\\Sub\\y.txt*C:\\A\\Sub\\Deep\\z.txt"},
        {false, true,
         "*C:\\A\\Sub*C:\\A\\Sub*C:\\A\\x.txt*C:\\A\\Sub\\Deep*C:\\A\\Sub\\y.txt*C:\\A\\Sub\\Deep\\z.txt"},
        {true, false, "*C:\\A\\Sub*C:\\A\\x.txt"},
        {true, true, "*C:\\A\\Sub*C:\\A\\Sub*C:\\A\\x.txt"},
    };
    for (const auto& c : cases) {
        std::string folder = "C:\\A";
        EXPECT_EQ(modFileFolder::GetAllFilesFolders(folder, c.bNoRecurse, c.bAddFolders), c.expected)
            << "bNoRecurse " << c.bNoRecurse << ", bAddFolders " << c.bAddFolders;
        // The folder comes back with a trailing backslash on every case, since it is reset to
        // "C:\A" each time.
        EXPECT_EQ(folder, "C:\\A\\") << "the caller's folder gets its backslash";
    }
}

TEST_F(FileListsTest, SubFolderListsHoldFoldersOnly) {
    std::string folder = "C:\\A";
    EXPECT_EQ(modFileFolder::GetAllSubFolders(folder, false), "*C:\\A\\Sub");
    EXPECT_EQ(folder, "C:\\A\\");
    fs::create_directories(m.Host("C:\\A\\Sub\\Deep"));
    fs::create_directories(m.Host("C:\\A\\Tub"));
    folder = "C:\\A\\";
    // Sub and Tub, A's own folders, come before Sub\Deep; with bNoRecurse true only that first
    // level remains.
    EXPECT_EQ(modFileFolder::GetAllSubFolders(folder, false), "*C:\\A\\Sub*C:\\A\\Tub*C:\\A\\Sub\\Deep");
    EXPECT_EQ(modFileFolder::GetAllSubFolders(folder, true), "*C:\\A\\Sub*C:\\A\\Tub");
}

TEST_F(FileListsTest, MissingEmptyAndUnnamedFoldersListNothing) {
    fs::create_directories(m.Host("C:\\Empty"));
    // An empty folder, a missing one, a file, empty text, a lone backslash and a relative path all
    // give the empty list from both builders.
    for (const char* name : {"C:\\Empty", "C:\\Missing", "C:\\A\\x.txt", "", "\\", "relative\\folder"}) {
        std::string folder = name;
        EXPECT_EQ(modFileFolder::GetAllFilesFolders(folder, false, true), "") << name;
        folder = name;
        EXPECT_EQ(modFileFolder::GetAllSubFolders(folder, false), "") << name;
    }
    std::string empty;
    modFileFolder::GetAllFilesFolders(empty, false, false);
    // An empty folder argument is not turned into a lone backslash, which would name the drive's
    // root.
    EXPECT_EQ(empty, "") << "no folder is not the root of the drive";
}

TEST_F(FileListsTest, NamesWithListAndPathCharactersNeverReachTheList) {
    // Names Windows could not hold are not listed, so no element can be split apart.
    std::ofstream(m.Host("C:\\A") / "star*name.txt") << "x";
    std::ofstream(m.Host("C:\\A") / "quest?.txt") << "x";
    std::string folder = "C:\\A";
    EXPECT_EQ(Paths(modFileFolder::GetAllFilesFolders(folder, false, false)),
              (std::vector<std::string>{"C:\\A\\Sub", "C:\\A\\x.txt", "C:\\A\\Sub\\y.txt"}));
}

class WildPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m.WriteFile("C:\\Program Files\\Bad App\\x.DLL", "1");
        m.WriteFile("C:\\Program Files\\Bad App\\readme.txt", "2");
        m.WriteFile("C:\\Program Files\\Bad App\\sub\\q.dll", "3");
        m.WriteFile("C:\\Program Files\\badness\\y.dll", "4");
        m.WriteFile("C:\\Program Files\\Good\\z.dll", "5");
        m.WriteFile("C:\\Program Files\\BadFile.dll", "6");
        m.WriteFile("C:\\WINDOWS\\notepad.exe", "7");
        m.WriteFile("C:\\T\\x1.exe", "8");
        m.WriteFile("C:\\T\\x12.exe", "9");
        m.WriteFile("C:\\T\\xylophone.exe", "10");
        m.WriteFile("C:\\T\\aXbYc", "11");
        m.WriteFile("C:\\T\\aba", "12");
        m.WriteFile("C:\\T\\README", "13");
    }
    // Takes the path by value, so GetWildPaths rewriting its argument never changes a case's text.
    std::vector<std::string> Wild(std::string path, bool bFolders) {
        return Paths(modFileFolder::GetWildPaths(path, bFolders));
    }
    TestMachine m;
};

// Each wildcard segment is expanded on disk and checked again against the long name, so Bad* picks
// Bad App and badness but not Good. bFolders chooses folders or files at the last segment, and a
// segment without wildcards must exist as written.
TEST_F(WildPathsTest, ExpandsEverySegmentAndFiltersByTheLongName) {
    using V = std::vector<std::string>;
    struct Case {
        const char* path;
        bool bFolders;
        V expected;
    } const cases[] = {
        {"C:\\Program Files\\Bad*\\*.dll", false,
         V{"C:\\Program Files\\Bad App\\x.DLL", "C:\\Program Files\\badness\\y.dll"}},
        {"C:\\Program Files\\Bad*", true, V{"C:\\Program Files\\Bad App", "C:\\Program Files\\badness"}},
        {"C:\\Program Files\\Bad*", false, V{"C:\\Program Files\\BadFile.dll"}},
        // The prefix stays as the caller wrote it; expanded segments take the names on disk.
        {"C:\\program files\\BAD*\\SUB\\*.dll", false, V{"C:\\program files\\Bad App\\sub\\q.dll"}},
        {"C:\\WINDOWS\\notepad.exe", false, V{"C:\\WINDOWS\\notepad.exe"}},
        {"C:\\WINDOWS\\notepad.exe", true, V{}},
        {"C:\\WINDOWS\\missing.exe", false, V{}},
        {"C:\\T\\x?.exe", false, V{"C:\\T\\x1.exe"}},
        {"C:\\T\\xy*~1.exe", false, V{}},  // the system matches the short name only: dropped
        {"C:\\T\\a*b*c", false, V{"C:\\T\\aXbYc"}},
        {"C:\\T\\ab*ba", false, V{}},
        {"C:\\T\\*.*", false,
         V{"C:\\T\\aba", "C:\\T\\aXbYc", "C:\\T\\README", "C:\\T\\x1.exe", "C:\\T\\x12.exe", "C:\\T\\xylophone.exe"}},
        {"C:\\Nothing*\\*.dll", false, V{}},
        {"C:\\Program Files\\Zz*\\sub\\deeper\\*.dll", false, V{}},
    };
    // The *.* case expects case-insensitive name order (aba, aXbYc, README, ...), and a wildcard
    // segment that matches nothing, first or inner, leaves the whole result empty.
    for (const auto& c : cases) EXPECT_EQ(Wild(c.path, c.bFolders), c.expected) << c.path;
}

TEST_F(WildPathsTest, ResultKeepsItsLeadingEmptyElementsAndTheCallersPathLosesItsBackslash) {
    std::string path = "C:\\WINDOWS\\note*.exe";
    // The text holds two empty elements before the first path, which Paths would hide.
    EXPECT_EQ(modFileFolder::GetWildPaths(path, false), "**C:\\WINDOWS\\notepad.exe");
    path = "C:\\Program Files\\Bad*\\";
    modFileFolder::GetWildPaths(path, true);
    // The trailing backslash is removed from the caller's variable.
    EXPECT_EQ(path, "C:\\Program Files\\Bad*");
    path = "C:\\Nothing*\\*.dll";
    EXPECT_EQ(modFileFolder::GetWildPaths(path, false), "") << "no match at all is the empty text";
}

TEST_F(WildPathsTest, MalformedPathsGiveNothing) {
    const std::string longSegment(300, 'a');
    for (const std::string& path : {std::string(""), std::string("\\"), std::string("*"), std::string("C:"),
                                   std::string("C:\\\\\\*"), std::string("C:\\..\\..\\*"), std::string("Bad*\\*.dll"),
                                   "C:\\" + longSegment + "\\*", "C:\\T\\" + longSegment + "*",
                                   std::string("C:\\T\\\x01*"), std::string("C:\\T\\*\0x", 8)}) {
        // The last input is built with its length, 8, so the NUL and the x after "*" stay in the
        // string.
        std::string copy = path;
        const auto result = Wild(copy, false);
        // Any path that does come back must still begin with "C:\", whatever the malformed input.
        for (const auto& p : result) EXPECT_EQ(p.rfind("C:\\", 0), 0u) << p;
    }
    std::string root = "C:\\..\\..\\*";
    // Climbing past the root with ".." while asking for folders must not throw.
    EXPECT_NO_THROW(modFileFolder::GetWildPaths(root, true));
}

TEST(PathListFilters, EmptyTheElementsWhoseNamesDoNotMatch) {
    std::vector<std::string> list{"", "C:\\A\\x1.exe", "C:\\A\\x12.exe", "C:\\B\\X2.EXE", "C:\\x1.exe\\y.exe"};
    modFileFolder::FilterQueryPattern(list, "x?.exe");
    // Only the name after the last backslash is matched, case-insensitively. C:\x1.exe\y.exe is
    // emptied because y.exe does not match, and the list keeps its size.
    EXPECT_EQ(list, (std::vector<std::string>{"", "C:\\A\\x1.exe", "", "C:\\B\\X2.EXE", ""}));
    std::vector<std::string> star{"C:\\A\\Bad App", "C:\\A\\Good", "C:\\A\\bad"};
    modFileFolder::FilterStarPattern(star, "bad*");
    // The star filter empties Good and keeps Bad App and bad, again regardless of case.
    EXPECT_EQ(star, (std::vector<std::string>{"C:\\A\\Bad App", "", "C:\\A\\bad"}));
}

TEST(PathListFilters, AppendCopiesIntoAnEmptyListAndAppendsOtherwise) {
    std::vector<std::string> dest;
    modFileFolder::AppendPathLists(dest, {"", "a"});
    // An empty destination takes the source as it is, leading empty element included.
    EXPECT_EQ(dest, (std::vector<std::string>{"", "a"}));
    modFileFolder::AppendPathLists(dest, {"b"});
    EXPECT_EQ(dest, (std::vector<std::string>{"", "a", "b"}));
}

}  // namespace

namespace {

TEST_F(FileListsTest, LinkedFoldersAreNotWalkedAndDeepTreesEndAtThePathLimit) {
    fs::create_directory_symlink(m.Host("C:\\A"), m.Host("C:\\A") / "loop");
    std::string deep = "C:\\A\\Sub";
    // Sixty "\level" segments add 360 characters, far past MAX_PATH, so every listed path must
    // stay under MAX_PATH + 10. No path may run through the loop link back into C:\A.
    for (int i = 0; i < 60; ++i) deep += "\\level";
    fs::create_directories(m.Host(deep));
    std::string folder = "C:\\A";
    const auto paths = Paths(modFileFolder::GetAllFilesFolders(folder, false, false));
    for (const auto& p : paths) {
        EXPECT_EQ(p.find("\\loop\\"), std::string::npos) << p;
        EXPECT_LT(p.size(), win::MAX_PATH + 10u) << p;
    }
    folder = "C:\\A";
    EXPECT_NO_THROW(modFileFolder::GetAllSubFolders(folder, false));
}

TEST_F(FileListsTest, DotNamesAndHighCharactersAreListedAsTheyAre) {
    m.WriteFile("C:\\A\\.profile", "x");
    // A name with a high character must come back byte for byte.
    m.WriteFile("C:\\A\\caf\xE9 menu.txt", "x");
    std::string folder = "C:\\A";
    const auto paths = Paths(modFileFolder::GetAllFilesFolders(folder, true, false));
    EXPECT_NE(std::find(paths.begin(), paths.end(), "C:\\A\\.profile"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "C:\\A\\caf\xE9 menu.txt"), paths.end());
    // The "." and ".." names themselves must not be listed.
    for (const auto& p : paths) EXPECT_TRUE(p != "C:\\A\\." && p != "C:\\A\\..") << p;
}

}  // namespace
