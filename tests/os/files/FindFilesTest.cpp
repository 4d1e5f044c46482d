#include "os/files/FindFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "os/files/FileAttributes.h"
#include "os/machine/Machine.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "tests/os/ChildProcess.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::BuiltProgram;
using vantrell::test::Child;
using vantrell::test::TestMachine;

struct Found {
    std::string name;
    std::string shortName;
    win::DWORD attributes;
};

// Every entry of a search that `find` started, or none when it did not start.
std::vector<Found> Drain(win::HANDLE find, win::WIN32_FIND_DATA& data) {
    std::vector<Found> out;
    if (find == win::INVALID_HANDLE_VALUE) return out;
    do {
        out.push_back({data.cFileName, data.cAlternateFileName, data.dwFileAttributes});
    } while (win::FindNextFile(find, &data));
    EXPECT_EQ(win::GetLastError(), win::ERROR_NO_MORE_FILES);
    EXPECT_TRUE(win::FindClose(find));
    return out;
}

// A FindFirstFile search, or with `level` a FindFirstFileEx one; `error` is the last error when it
// does not start, else 0.
std::vector<Found> Search(const std::string& pattern, win::DWORD& error,
                          std::optional<win::FINDEX_INFO_LEVELS> level = std::nullopt) {
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = level ? win::FindFirstFileEx(pattern.c_str(), *level, &data, win::FindExSearchNameMatch,
                                                          nullptr, win::FIND_FIRST_EX_LARGE_FETCH)
                                   : win::FindFirstFile(pattern.c_str(), &data);
    error = find == win::INVALID_HANDLE_VALUE ? win::GetLastError() : 0;
    return Drain(find, data);
}

std::vector<Found> Find(const std::string& pattern) {
    win::DWORD error = 0;
    return Search(pattern, error);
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
        tree = m.Host("C:\\Tree");
    }
    TestMachine m;
    fs::path tree;
};

TEST_F(FindFilesTest, ListsDotsThenEntriesWithTheirShortNames) {
    const auto all = Find("C:\\TREE\\*");
    EXPECT_EQ(Names(all), (std::vector<std::string>{".", "..", "Long File Name.html", "notes.txt.bak", "README.TXT", "Sub"}));
    EXPECT_EQ(all[2].shortName, "LONGFI~1.HTM");
    EXPECT_EQ(all[4].shortName, "") << "a name that is already short has no other";
    EXPECT_NE(all[0].attributes & win::FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(all[5].attributes & win::FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(all[4].attributes & win::FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// A cursor on a search hands out what FindNextFile would, entry for entry and to the same end,
// whichever of the two takes an entry; one made of a handle that names no search answers as
// FindNextFile does.
TEST_F(FindFilesTest, ACursorTakesTheEntriesFindNextFileWould) {
    const auto all = Find("C:\\Tree\\*");
    ASSERT_EQ(all.size(), 6u);
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = win::FindFirstFile("C:\\Tree\\*", &data);
    ASSERT_NE(find, win::INVALID_HANDLE_VALUE);
    std::vector<Found> taken{{data.cFileName, data.cAlternateFileName, data.dwFileAttributes}};
    win::FindCursor cursor(find);
    for (size_t i = 1;; ++i) {
        const bool more = i % 2 != 0 ? cursor.Next(&data) != 0 : win::FindNextFile(find, &data) != 0;
        if (!more) break;
        taken.push_back({data.cFileName, data.cAlternateFileName, data.dwFileAttributes});
    }
    EXPECT_EQ(win::GetLastError(), win::ERROR_NO_MORE_FILES);
    EXPECT_FALSE(cursor.Next(&data));
    EXPECT_EQ(win::GetLastError(), win::ERROR_NO_MORE_FILES);
    EXPECT_TRUE(win::FindClose(find));
    ASSERT_EQ(taken.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(taken[i].name, all[i].name);
        EXPECT_EQ(taken[i].shortName, all[i].shortName) << all[i].name;
        EXPECT_EQ(taken[i].attributes, all[i].attributes) << all[i].name;
    }
    win::FindCursor none(win::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(none.Next(&data));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

TEST_F(FindFilesTest, MatchesLongAndShortNamesWithoutCase) {
    EXPECT_EQ(Names(Find("c:\\tree\\*.txt")), (std::vector<std::string>{"README.TXT"}));
    EXPECT_EQ(Names(Find("C:\\Tree\\*.HTM")), (std::vector<std::string>{"Long File Name.html"})) << "through the short name";
    EXPECT_EQ(Names(Find("C:\\Tree\\longfi~1.htm")), (std::vector<std::string>{"Long File Name.html"}));
    EXPECT_EQ(Names(Find("C:\\Tree\\sub")), (std::vector<std::string>{"Sub"}));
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
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, 7u);
    win::FindClose(big);
}

TEST_F(FindFilesTest, RootHasNoDotsAndMissingThingsFail) {
    const auto root = Names(Find("C:\\*"));
    ASSERT_FALSE(root.empty());
    EXPECT_NE(root[0], ".");
    win::WIN32_FIND_DATA data;
    EXPECT_EQ(win::FindFirstFile("C:\\Tree\\*.zip", &data), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(win::FindFirstFile("C:\\NoSuchFolder\\*", &data), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(win::FindNextFile(reinterpret_cast<win::HANDLE>(0x7777), &data));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

TEST_F(FindFilesTest, HidesForbiddenNamesAndDoesNotFollowSymlinks) {
    std::ofstream(tree / "what?.txt") << "x";
    std::ofstream(tree / "tab\there") << "x";
    fs::create_directory_symlink(tree, tree / "Sub" / "Loop");
    const auto sub = Find("C:\\Tree\\Sub\\*");
    EXPECT_EQ(Names(sub), (std::vector<std::string>{".", "..", "inner.dll", "Loop"}));
    EXPECT_EQ(sub[3].attributes, win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(Find("C:\\Tree\\*").size(), 6u) << "the forbidden names are not listed";
    // The loop is listed but never entered.
    win::WIN32_FIND_DATA data;
    EXPECT_EQ(win::FindFirstFile("C:\\Tree\\Sub\\Loop\\*", &data), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    EXPECT_EQ(win::GetFileAttributes("C:\\Tree\\Sub\\Loop\\Readme.txt"), win::INVALID_FILE_ATTRIBUTES);
}

// A listing reads the stored flags of a whole folder at once: each entry must still get its own,
// as set just before, and none of a deeper or a neighbouring folder's.
TEST_F(FindFilesTest, FlagsSetJustBeforeAListingAreTheEntriesOwn) {
    using win::FILE_ATTRIBUTE_ARCHIVE, win::FILE_ATTRIBUTE_DIRECTORY, win::FILE_ATTRIBUTE_HIDDEN,
        win::FILE_ATTRIBUTE_NORMAL, win::FILE_ATTRIBUTE_READONLY, win::FILE_ATTRIBUTE_SYSTEM;
    m.WriteFile("C:\\Tree2\\README.TXT", "");
    m.WriteFile("C:\\Tree\\Sub\\Deeper\\x.txt", "");
    const struct {
        const char* path;
        win::DWORD set;
    } sets[] = {
        {"C:\\Tree\\README.TXT", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"C:\\Tree\\notes.txt.bak", FILE_ATTRIBUTE_NORMAL},
        {"C:\\Tree\\Sub", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
        {"C:\\Tree\\Sub\\inner.dll", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY},
        {"C:\\Tree\\Sub\\Deeper", FILE_ATTRIBUTE_SYSTEM},
        {"C:\\Tree2\\README.TXT", FILE_ATTRIBUTE_READONLY},  // no archive flag once flags are set
        {"C:\\Tree", FILE_ATTRIBUTE_SYSTEM},
    };
    for (const auto& set : sets) ASSERT_TRUE(win::SetFileAttributes(set.path, set.set)) << set.path;
    const std::map<std::string, win::DWORD> tree = {
        {".", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM},
        {"..", FILE_ATTRIBUTE_DIRECTORY},
        {"Long File Name.html", FILE_ATTRIBUTE_ARCHIVE},
        {"notes.txt.bak", FILE_ATTRIBUTE_NORMAL},
        {"README.TXT", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"Sub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
    };
    const std::map<std::string, win::DWORD> sub = {
        {".", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
        {"..", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM},
        {"Deeper", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM},
        {"inner.dll", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY},
    };
    const std::map<std::string, win::DWORD> tree2 = {
        {".", FILE_ATTRIBUTE_DIRECTORY}, {"..", FILE_ATTRIBUTE_DIRECTORY}, {"README.TXT", FILE_ATTRIBUTE_READONLY}};
    const struct {
        const char* pattern;
        const std::map<std::string, win::DWORD>& expected;
    } listings[] = {{"C:\\Tree\\*", tree}, {"C:\\Tree\\Sub\\*", sub}, {"C:\\Tree2\\*", tree2}};
    for (const auto& listing : listings) {
        std::map<std::string, win::DWORD> got;
        for (const auto& f : Find(listing.pattern)) {
            got[f.name] = f.attributes;
            EXPECT_EQ(f.attributes, win::GetFileAttributes((std::string(listing.pattern, std::string(listing.pattern).size() - 1) + f.name).c_str()))
                << listing.pattern << " " << f.name;
        }
        EXPECT_EQ(got, listing.expected) << listing.pattern;
    }
}

// Another process sets and clears the flags between two listings of this one, whose connection
// to the machine database is already open.
TEST_F(FindFilesTest, FlagsSetByAnotherProcessShowInTheNextListing) {
    ASSERT_EQ(Find("C:\\Tree\\readme.txt").at(0).attributes, win::FILE_ATTRIBUTE_ARCHIVE);
    const auto setFromOutside = [&](const char* path, win::DWORD attributes) {
        Child child(BuiltProgram("os_setattributes"),
                    {win::CurrentMachine().Folder().string(), path, std::to_string(attributes)});
        const int status = child.Reap();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(setFromOutside("C:\\Tree\\README.TXT", win::FILE_ATTRIBUTE_HIDDEN), 0);
    EXPECT_EQ(Find("C:\\Tree\\*").at(4).attributes, win::FILE_ATTRIBUTE_HIDDEN);
    ASSERT_EQ(setFromOutside("C:\\Tree\\README.TXT", win::FILE_ATTRIBUTE_ARCHIVE), 0);
    EXPECT_EQ(Find("C:\\Tree\\*").at(4).attributes, win::FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(setFromOutside("C:\\Tree\\missing.txt", win::FILE_ATTRIBUTE_HIDDEN), 2);
}

// A folder of thousands of entries, every seventh hidden: all listed once, in name order, each
// with its own flags, size and short name.
TEST_F(FindFilesTest, AFolderOfThousandsOfEntries) {
    constexpr int kEntries = 3000;
    for (int i = 0; i < kEntries; ++i) {
        const std::string name = "Entry number " + std::to_string(i) + ".data";
        std::ofstream(tree / "Sub" / name) << std::string(static_cast<size_t>(i % 50), 'x');
        if (i % 7 == 0) {
            ASSERT_TRUE(win::SetFileAttributes(("C:\\Tree\\Sub\\" + name).c_str(), win::FILE_ATTRIBUTE_HIDDEN));
        }
    }
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = win::FindFirstFile("C:\\Tree\\Sub\\Entry*", &data);
    ASSERT_NE(find, win::INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    std::vector<std::string> shortNames;
    do {
        const std::string name = data.cFileName;
        const int i = std::stoi(name.substr(std::string("Entry number ").size()));
        EXPECT_EQ(data.dwFileAttributes, i % 7 == 0 ? win::FILE_ATTRIBUTE_HIDDEN : win::FILE_ATTRIBUTE_ARCHIVE) << name;
        EXPECT_EQ(data.nFileSizeLow, static_cast<win::DWORD>(i % 50)) << name;
        names.push_back(name);
        shortNames.push_back(data.cAlternateFileName);
    } while (win::FindNextFile(find, &data));
    win::FindClose(find);
    ASSERT_EQ(names.size(), static_cast<size_t>(kEntries));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), win::LessNoCase));
    EXPECT_EQ(std::set<std::string>(shortNames.begin(), shortNames.end()).size(), static_cast<size_t>(kEntries))
        << "short names stay unique";
    EXPECT_EQ(Find("C:\\Tree\\Sub\\*").size(), static_cast<size_t>(kEntries) + 3) << "., .. and inner.dll";
}

// The bulk listing keeps every rule of FindFirstFile: the same entries, in the same order, with the
// same flags and failures; the basic level only leaves the short names out.
TEST_F(FindFilesTest, FindFirstFileExListsWhatFindFirstFileLists) {
    std::ofstream(tree / "what?.txt") << "x";
    std::ofstream(tree / "Sub" / "tab\there") << "x";
    fs::create_directory_symlink(tree, tree / "Sub" / "Loop");
    fs::create_symlink(tree / "README.TXT", tree / "Sub" / "readme link");
    fs::create_symlink(tree / "gone", tree / "Sub" / "dangling");
    ASSERT_TRUE(win::SetFileAttributes("C:\\Tree\\notes.txt.bak", win::FILE_ATTRIBUTE_HIDDEN));
    const std::vector<std::string> patterns = {
        "C:\\Tree\\*",      "c:\\tree\\*.*",      "C:\\Tree\\*.HTM", "C:\\Tree\\longfi~1.htm",
        "C:\\Tree\\Sub\\*", "C:\\Tree\\Sub\\Loop\\*", "C:\\NoSuchFolder\\*", "C:\\Tree\\*.zip",
        "C:\\*",           "C:\\Tree\\",         "C:\\Tree\\what?.txt"};
    for (const std::string& pattern : patterns) {
        win::DWORD expectedError = 0;
        const auto expected = Search(pattern, expectedError);
        for (const auto level : {win::FindExInfoStandard, win::FindExInfoBasic}) {
            win::DWORD error = 0;
            const auto got = Search(pattern, error, level);
            EXPECT_EQ(error, expectedError) << pattern;
            ASSERT_EQ(got.size(), expected.size()) << pattern;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].name, expected[i].name) << pattern;
                EXPECT_EQ(got[i].attributes, expected[i].attributes) << pattern << " " << got[i].name;
                EXPECT_EQ(got[i].shortName, level == win::FindExInfoBasic ? "" : expected[i].shortName) << pattern;
            }
        }
    }
    // What it does not do is refused.
    win::WIN32_FIND_DATA data;
    int filter = 0;
    EXPECT_EQ(win::FindFirstFileEx("C:\\Tree\\*", win::FindExInfoBasic, &data, win::FindExSearchNameMatch, &filter, 0),
              win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(win::FindFirstFileEx("C:\\Tree\\*", win::FindExInfoBasic, &data, win::FindExSearchNameMatch, nullptr,
                                   win::FIND_FIRST_EX_CASE_SENSITIVE),
              win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(win::FindFirstFileEx("C:\\Tree\\*", static_cast<win::FINDEX_INFO_LEVELS>(7), &data,
                                   win::FindExSearchNameMatch, nullptr, 0),
              win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

// A search of some entries hands out, of those, just what the whole basic listing hands out: the
// same entries in the same order with the same flags, the dots as ever. A count below the folder's
// names is kept while the folder is read, however the names come.
TEST_F(FindFilesTest, ASearchOfSomeEntriesListsWhatTheWholeListingListsOfThem) {
    std::ofstream(tree / "what?.txt") << "x";
    std::ofstream(tree / "readme.txt") << "differs in case only";
    fs::create_directory_symlink(tree, tree / "Sub" / "Loop");
    for (int i = 0; i < 60; ++i) std::ofstream(tree / "Sub" / ("Entry" + std::to_string((i * 37) % 60) + (i % 2 ? ".A" : ".b"))) << "";
    ASSERT_TRUE(win::SetFileAttributes("C:\\Tree\\notes.txt.bak", win::FILE_ATTRIBUTE_HIDDEN));
    const auto dots = [](const std::vector<Found>& found) {
        return static_cast<size_t>(std::count_if(found.begin(), found.end(), [](const Found& f) { return f.name == "." || f.name == ".."; }));
    };
    const auto wantedOf = [](const std::string& name) { return name.size() > 5 && (name[5] == '1' || name[0] == 'r' || name[0] == 'R'); };
    for (const std::string pattern : {"C:\\Tree\\*", "C:\\Tree\\Sub\\*.*", "C:\\*", "C:\\NoSuchFolder\\*"}) {
        win::DWORD wholeError = 0;
        const auto whole = Search(pattern, wholeError, win::FindExInfoBasic);
        for (const win::DWORD count : {0u, 1u, 2u, 7u, 1000u}) {
            std::vector<Found> expected(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(std::min(whole.size(), dots(whole) + count)));
            win::WIN32_FIND_DATA data;
            const win::HANDLE find = win::FindFirstFileFirstEntries(pattern.c_str(), &data, count);
            const win::DWORD error = find == win::INVALID_HANDLE_VALUE ? win::GetLastError() : 0;
            EXPECT_EQ(error, expected.empty() ? (wholeError != 0 ? wholeError : win::ERROR_FILE_NOT_FOUND) : 0) << pattern << " " << count;
            const auto got = Drain(find, data);
            ASSERT_EQ(Names(got), Names(expected)) << pattern << " " << count;
            for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].attributes, expected[i].attributes) << pattern << " " << got[i].name;
        }
        std::vector<Found> expected;
        for (const Found& f : whole)
            if (f.name == "." || f.name == ".." || wantedOf(f.name)) expected.push_back(f);
        win::WIN32_FIND_DATA data;
        const win::HANDLE find = win::FindFirstFileWanted(pattern.c_str(), &data, [&](std::string_view name) { return wantedOf(std::string(name)); });
        EXPECT_EQ(find == win::INVALID_HANDLE_VALUE ? win::GetLastError() : 0,
                  expected.empty() ? (wholeError != 0 ? wholeError : win::ERROR_FILE_NOT_FOUND) : 0) << pattern;
        const auto got = Drain(find, data);
        ASSERT_EQ(Names(got), Names(expected)) << pattern;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].attributes, expected[i].attributes) << pattern << " " << got[i].name;
    }
    // Only a search of every name can be cut so.
    win::WIN32_FIND_DATA data;
    EXPECT_EQ(win::FindFirstFileFirstEntries("C:\\Tree\\*.txt", &data, 5), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(win::FindFirstFileWanted("C:\\Tree\\README.TXT", &data, [](std::string_view) { return true; }), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

// A basic search limited to folders hands out, of what the whole listing gives, the dots, the
// folders and the links (whatever they lead to), each with the same flags, and leaves the plain
// files out; a search that works out short names ranks them over every name, so it leaves nothing
// out.
TEST_F(FindFilesTest, ABasicSearchLimitedToFoldersLeavesThePlainFilesOut) {
    fs::create_directory(tree / "Empty");
    fs::create_directory_symlink(tree / "Sub", tree / "Folder Link");
    fs::create_symlink(tree / "README.TXT", tree / "file link");
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
    ASSERT_TRUE(win::SetFileAttributes("C:\\Tree\\Empty", win::FILE_ATTRIBUTE_HIDDEN));
    const auto limited = [](const std::string& pattern, win::FINDEX_INFO_LEVELS level, win::DWORD& error) {
        win::WIN32_FIND_DATA data;
        const win::HANDLE find =
            win::FindFirstFileEx(pattern.c_str(), level, &data, win::FindExSearchLimitToDirectories, nullptr, 0);
        error = find == win::INVALID_HANDLE_VALUE ? win::GetLastError() : 0;
        return Drain(find, data);
    };
    struct Case {
        const char* pattern;
        std::vector<std::string> basic;  // what the basic search limited to folders hands out
        win::DWORD error;                // its error when it hands out nothing
    };
    const Case cases[] = {
        {"C:\\Tree\\*", {".", "..", "Empty", "file link", "Folder Link", "Sub"}, 0},
        {"C:\\Tree\\*.*", {".", "..", "Empty", "file link", "Folder Link", "Sub"}, 0},
        {"C:\\Tree\\Sub\\*", {".", ".."}, 0},
        {"C:\\NoSuchFolder\\*", {}, win::ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        win::DWORD wholeError = 0;
        const auto whole = Search(c.pattern, wholeError, win::FindExInfoBasic);
        std::map<std::string, win::DWORD> flags;
        for (const Found& f : whole) flags[f.name] = f.attributes;
        win::DWORD error = 0;
        const auto got = limited(c.pattern, win::FindExInfoBasic, error);
        EXPECT_EQ(Names(got), c.basic) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
        for (const Found& f : got) EXPECT_EQ(f.attributes, flags[f.name]) << c.pattern << " " << f.name;
        // With short names: everything, as FindFirstFile lists it.
        win::DWORD standardError = 0;
        const auto standard = limited(c.pattern, win::FindExInfoStandard, standardError);
        win::DWORD expectedError = 0;
        const auto expected = Search(c.pattern, expectedError);
        EXPECT_EQ(Names(standard), Names(expected)) << c.pattern;
        EXPECT_EQ(standardError, expectedError) << c.pattern;
    }
}

// Each kind of search says which entries its own look-up found to be plain files, empty or not:
// not a folder, a link (even to a plain file), a pipe or the dots. A reader then tells an empty
// file from a pipe without asking again.
TEST_F(FindFilesTest, EverySearchSaysWhichEntriesArePlainFiles) {
    fs::create_symlink(tree / "README.TXT", tree / "file link");
    fs::create_symlink(tree / "notes.txt.bak", tree / "empty link");
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
    const std::map<std::string, bool> plain = {
        {".", false},          {"..", false},         {"README.TXT", true}, {"notes.txt.bak", true},
        {"Long File Name.html", true}, {"Sub", false}, {"file link", false}, {"empty link", false},
        {"pipe", false}};
    const auto drain = [](win::HANDLE find, win::WIN32_FIND_DATA& data) {
        std::map<std::string, bool> out;
        if (find == win::INVALID_HANDLE_VALUE) return out;
        do {
            out[data.cFileName] = data.bPlainFile;
        } while (win::FindNextFile(find, &data));
        EXPECT_TRUE(win::FindClose(find));
        return out;
    };
    const char* pattern = "C:\\Tree\\*";
    win::WIN32_FIND_DATA data;
    EXPECT_EQ(drain(win::FindFirstFile(pattern, &data), data), plain) << "FindFirstFile";
    for (const win::FINDEX_INFO_LEVELS level : {win::FindExInfoStandard, win::FindExInfoBasic}) {
        const win::HANDLE find =
            win::FindFirstFileEx(pattern, level, &data, win::FindExSearchNameMatch, nullptr, win::FIND_FIRST_EX_LARGE_FETCH);
        EXPECT_EQ(drain(find, data), plain) << "FindFirstFileEx " << level;
    }
    EXPECT_EQ(drain(win::FindFirstFileWanted(pattern, &data, [](std::string_view) { return true; }), data), plain)
        << "FindFirstFileWanted";
}


// A search of kinds tells each entry's kind as the whole basic listing does (folder, link, plain
// file or not) and lists the same names, but hands plain files and folders out as the folder's read
// typed them, unlooked-up: no size or time, where links and pipes still carry their look-up's.
TEST_F(FindFilesTest, ASearchOfKindsTellsEveryEntrysKindWithoutLookingUpFilesAndFolders) {
    fs::create_directory_symlink(tree / "Sub", tree / "Folder Link");
    fs::create_symlink(tree / "README.TXT", tree / "file link");
    fs::create_symlink(tree / "gone", tree / "dangling");
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
    const auto drain = [](win::HANDLE find, win::WIN32_FIND_DATA& data) {
        std::map<std::string, win::WIN32_FIND_DATA> out;
        if (find == win::INVALID_HANDLE_VALUE) return out;
        do {
            out[data.cFileName] = data;
        } while (win::FindNextFile(find, &data));
        EXPECT_TRUE(win::FindClose(find));
        return out;
    };
    const auto kind = [](const win::WIN32_FIND_DATA& d) {
        return std::make_pair(d.dwFileAttributes & (win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_REPARSE_POINT),
                              d.bPlainFile);
    };
    struct Case {
        const char* name;
        bool lookedUp;  // a link or pipe: filled as the basic listing fills it
    } const cases[] = {
        {".", true},           {"..", true},       {"README.TXT", false}, {"notes.txt.bak", false},
        {"Sub", false},        {"Folder Link", true}, {"file link", true}, {"dangling", true},
        {"pipe", true},        {"Long File Name.html", false},
    };
    win::WIN32_FIND_DATA data;
    const auto basic = drain(win::FindFirstFileEx("C:\\Tree\\*", win::FindExInfoBasic, &data, win::FindExSearchNameMatch,
                                                  nullptr, 0), data);
    const auto kinds = drain(win::FindFirstFileKinds("C:\\Tree\\*", &data), data);
    ASSERT_EQ(kinds.size(), std::size(cases));
    ASSERT_EQ(basic.size(), kinds.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kinds.count(c.name), 1u);
        const win::WIN32_FIND_DATA& got = kinds.at(c.name);
        const win::WIN32_FIND_DATA& whole = basic.at(c.name);
        EXPECT_EQ(kind(got), kind(whole));
        EXPECT_EQ(std::string(got.cAlternateFileName), "");
        if (c.lookedUp) {
            EXPECT_EQ(got.dwFileAttributes, whole.dwFileAttributes);
            EXPECT_EQ(got.ftLastWriteTime.dwLowDateTime, whole.ftLastWriteTime.dwLowDateTime);
            EXPECT_EQ(got.nFileSizeLow, whole.nFileSizeLow);
        } else {
            EXPECT_EQ(got.ftLastWriteTime.dwLowDateTime | got.ftLastWriteTime.dwHighDateTime, 0u);
            EXPECT_EQ(got.nFileSizeLow, 0u);
        }
    }
    EXPECT_EQ(kinds.at("README.TXT").dwFileAttributes, win::FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(basic.at("README.TXT").nFileSizeLow, 5u);
    // Only every name: a pattern would need the short names.
    EXPECT_EQ(win::FindFirstFileKinds("C:\\Tree\\*.txt", &data), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(win::FindFirstFileKinds("C:\\NoSuchFolder\\*", &data), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

}  // namespace

namespace {

// An unordered search of kinds hands out what the search of kinds does, entry for entry and field
// for field, with "." and ".." first; only the order of the rest may differ. Each entry is written
// over the last where it lies: a plain file after a looked-up link keeps none of the link's.
TEST_F(FindFilesTest, AnUnorderedSearchOfKindsHandsOutWhatTheSearchOfKindsDoes) {
    fs::create_directory_symlink(tree / "Sub", tree / "Sub" / "Back Link");
    fs::create_symlink(tree / "README.TXT", tree / "Sub" / "a file link with a long name that is looked up");
    ASSERT_EQ(::mkfifo((tree / "Sub" / "pipe").c_str(), 0600), 0);
    for (int i = 0; i < 1500; ++i) {
        std::ofstream(tree / "Sub" / ("f" + std::to_string(i))) << "xyz";
        if (i % 100 == 0) fs::create_directory(tree / "Sub" / ("Folder " + std::to_string(i)));
    }
    using Entry = std::tuple<std::string, std::string, win::DWORD, bool, win::DWORD, win::DWORD, win::DWORD>;
    const auto drain = [](win::HANDLE find, win::WIN32_FIND_DATA& data) {
        std::vector<Entry> out;
        if (find == win::INVALID_HANDLE_VALUE) return out;
        do {
            const std::string name = data.cFileName;
            // Nothing of a longer name before it is left past its end.
            EXPECT_TRUE(std::all_of(data.cFileName + name.size(), std::end(data.cFileName), [](char c) { return c == 0; }))
                << name;
            out.emplace_back(name, data.cAlternateFileName, data.dwFileAttributes, data.bPlainFile, data.nFileSizeLow,
                             data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime);
        } while (win::FindNextFile(find, &data));
        EXPECT_EQ(win::GetLastError(), win::ERROR_NO_MORE_FILES);
        EXPECT_TRUE(win::FindClose(find));
        return out;
    };
    win::WIN32_FIND_DATA data;
    const auto ordered = drain(win::FindFirstFileKinds("C:\\Tree\\Sub\\*", &data), data);
    auto unordered = drain(win::FindFirstFileKindsUnordered("C:\\Tree\\Sub\\*", &data), data);
    ASSERT_EQ(ordered.size(), 1500u + 15u + 3u + 1u + 2u) << "the files, folders, links, pipe, inner.dll and the dots";
    ASSERT_EQ(unordered.size(), ordered.size());
    EXPECT_EQ(std::get<0>(unordered[0]), ".");
    EXPECT_EQ(std::get<0>(unordered[1]), "..");
    std::sort(unordered.begin() + 2, unordered.end(),
              [](const Entry& a, const Entry& b) { return win::LessNoCase(std::get<0>(a), std::get<0>(b)); });
    EXPECT_EQ(unordered, ordered);
    EXPECT_EQ(win::FindFirstFileKindsUnordered("C:\\Tree\\NoSuchFolder\\*", &data), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

}  // namespace
