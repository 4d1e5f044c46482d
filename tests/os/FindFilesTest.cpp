/*
 * Tests FindFirstFile, FindNextFile and FindClose over a small tree built in a TestMachine. The
 * tests cover entry order, derived short names, matching of patterns against long and short names
 * without case, the file size split across two 32-bit fields, errors for missing paths and bad
 * handles, and the handling of symlinks and of names Windows cannot hold. The Find helper drains a
 * search into Found records. It checks that each listing ended with ERROR_NO_MORE_FILES and that
 * the handle closed. The fixture writes the same four files before each test.
 */
#include "os/FindFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/FileAttributes.h"
#include "os/WinError.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

struct Found {
    std::string name;
    std::string shortName;
    win::DWORD attributes;
};

// Returns an empty vector when FindFirstFile fails, leaving GetLastError for the caller to check.
// Otherwise it collects the first entry and then each entry from FindNextFile until that call
// returns false.
std::vector<Found> Find(const std::string& pattern) {
    std::vector<Found> out;
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = win::FindFirstFile(pattern.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) return out;
    do {
        out.push_back({data.cFileName, data.cAlternateFileName, data.dwFileAttributes});
    } while (win::FindNextFile(find, &data));
    // The listing counts as complete only if FindNextFile stopped with ERROR_NO_MORE_FILES rather
    // than some other error.
    EXPECT_EQ(win::GetLastError(), win::ERROR_NO_MORE_FILES);
    EXPECT_TRUE(win::FindClose(find));
    return out;
}

std::vector<std::string> Names(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.name);
    return names;
}

class FindFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m.WriteFile("C:\\Tree\\README.TXT", "hello");
        m.WriteFile("C:\\Tree\\notes.txt.bak", "");
        m.WriteFile("C:\\Tree\\Long File Name.html", "");
        m.WriteFile("C:\\Tree\\Sub\\inner.dll", "");
        // Host folder of C:\Tree, for tests that change files behind the machine's back.
        tree = m.Host("C:\\Tree");
    }
    TestMachine m;
    fs::path tree;
};

TEST_F(FindFilesTest, ListsDotsThenEntriesWithTheirShortNames) {
    const auto all = Find("C:\\TREE\\*");
    // The dot entries come first, then the names in order without regard to case (L, n, R, S).
    EXPECT_EQ(Names(all), (std::vector<std::string>{".", "..", "Long File Name.html", "notes.txt.bak", "README.TXT", "Sub"}));
    // all[2] is the long HTML name, which gets a derived short name. all[4] is README.TXT, already
    // short, so its alternate name is empty.
    EXPECT_EQ(all[2].shortName, "LONGFI~1.HTM");
    EXPECT_EQ(all[4].shortName, "") << "a name that is already short has no other";
    EXPECT_NE(all[0].attributes & win::FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(all[5].attributes & win::FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(all[4].attributes & win::FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(FindFilesTest, MatchesLongAndShortNamesWithoutCase) {
    EXPECT_EQ(Names(Find("c:\\tree\\*.txt")), (std::vector<std::string>{"README.TXT"}));
    // *.HTM matches no long name, but it matches the short name LONGFI~1.HTM, and the entry is
    // reported under its long name.
    EXPECT_EQ(Names(Find("C:\\Tree\\*.HTM")), (std::vector<std::string>{"Long File Name.html"})) << "through the short name";
    EXPECT_EQ(Names(Find("C:\\Tree\\longfi~1.htm")), (std::vector<std::string>{"Long File Name.html"}));
    EXPECT_EQ(Names(Find("C:\\Tree\\sub")), (std::vector<std::string>{"Sub"}));
    // A fresh machine's C:\PROGRA~1 resolves to a folder that lists three entries.
    EXPECT_EQ(Names(Find("C:\\PROGRA~1\\*")).size(), 3u) << "., .. and Common Files";
}

TEST_F(FindFilesTest, ReportsSizeInTwoHalves) {
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = win::FindFirstFile("C:\\Tree\\readme.txt", &data);
    ASSERT_NE(find, win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    win::FindClose(find);
    // A sparse file past 4 GB puts the rest in the high half.
    fs::resize_file(tree / "notes.txt.bak", (std::uintmax_t{1} << 32) + 7);
    const win::HANDLE big = win::FindFirstFile("C:\\Tree\\notes.txt.bak", &data);
    ASSERT_NE(big, win::INVALID_HANDLE_VALUE);
    // A size of 2^32 + 7 splits into a high half of 1 and a low half of 7.
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, 7u);
    win::FindClose(big);
}

TEST_F(FindFilesTest, RootHasNoDotsAndMissingThingsFail) {
    const auto root = Names(Find("C:\\*"));
    ASSERT_FALSE(root.empty());
    // A drive root lists no "." or ".." entries, so its first name is something else.
    EXPECT_NE(root[0], ".");
    win::WIN32_FIND_DATA data;
    EXPECT_EQ(win::FindFirstFile("C:\\Tree\\*.zip", &data), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(win::FindFirstFile("C:\\NoSuchFolder\\*", &data), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
    // A made-up handle value that no FindFirstFile call returned.
    EXPECT_FALSE(win::FindNextFile(reinterpret_cast<win::HANDLE>(0x7777), &data));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

TEST_F(FindFilesTest, HidesForbiddenNamesAndDoesNotFollowSymlinks) {
    // Names with ? and with a tab are legal on the host but forbidden in Windows names, so the
    // listing skips them, and Tree still shows 6 entries.
    std::ofstream(tree / "what?.txt") << "x";
    std::ofstream(tree / "tab\there") << "x";
    // Loop points back at Tree and makes a cycle.
    fs::create_directory_symlink(tree, tree / "Sub" / "Loop");
    const auto sub = Find("C:\\Tree\\Sub\\*");
    EXPECT_EQ(Names(sub), (std::vector<std::string>{".", "..", "inner.dll", "Loop"}));
    // The symlink shows exactly as a directory plus a reparse point, with no other attribute bits.
    EXPECT_EQ(sub[3].attributes, win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(Find("C:\\Tree\\*").size(), 6u) << "the forbidden names are not listed";
    // The loop is listed but never entered.
    win::WIN32_FIND_DATA data;
    EXPECT_EQ(win::FindFirstFile("C:\\Tree\\Sub\\Loop\\*", &data), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(win::GetFileAttributes("C:\\Tree\\Sub\\Loop\\Readme.txt"), win::INVALID_FILE_ATTRIBUTES);
}

}  // namespace
