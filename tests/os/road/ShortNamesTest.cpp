#include "os/road/ShortNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "os/types/Text.h"

#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::TestMachine;

// Lists a folder of exactly `table` (on the host itself: the machine's own paths would take a name
// alike but for case for the one already there) and expects the names in listing order: their bytes
// in upper case (ASCII letters only), then their own bytes, each compared as unsigned.
// With `limits`, a listing of only the first so many names hands out the first of those.
void ExpectListedInOrder(const std::vector<std::string>& table, const std::vector<size_t>& limits = {}) {
    TestMachine m;
    m.WriteFile("C:\\Order\\seed", "");
    const auto folder = m.Host("C:\\Order");
    for (const std::string& name : table) std::ofstream(folder / name).put('x');
    auto expected = table;
    expected.push_back("seed");
    const win::FolderNames names(folder);
    const auto key = [](const std::string& name) {
        std::string upper = name;
        for (char& c : upper) c = win::ToUpperAscii(c);
        return std::pair(std::vector<unsigned char>(upper.begin(), upper.end()),
                         std::vector<unsigned char>(name.begin(), name.end()));
    };
    std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    std::vector<std::string> listed;
    for (size_t i = 0; i < names.size(); ++i) listed.emplace_back(names[i]);
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < listed.size(); ++i) ASSERT_EQ(listed[i], expected[i]) << "at " << i;
    for (const size_t limit : limits) {
        const win::FolderNames first(folder, limit);
        ASSERT_EQ(first.size(), std::min(limit, expected.size())) << limit;
        for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], expected[i]) << "at " << i << " of " << limit;
    }
}

// A listing hands names out without regard to case, a name before the longer names it begins, and
// names alike but for case by their bytes; names alike in their first sixteen bytes or more, and
// bytes past ASCII letters, as well.
std::vector<std::string> OrderTable() {
    std::vector<std::string> table = {
        "abc", "ABC", "aBc", "ab", "abcd", "_under", "[bracket", "`tick", "Zed", "zed2",
        "sixteen-bytes-aa", "SIXTEEN-BYTES-AA", "sixteen-bytes-a", "sixteen-bytes-aaa", "sixteen-bytes-aab",
        "sixteen-bytes-AAB", "sixteen-bytes-ab", "a-much-longer-name-sharing-its-start-1.dll",
        "A-much-longer-name-sharing-its-start-1.dll", "a-much-longer-name-sharing-its-start-10.dll",
        "a-much-longer-name-sharing-its-start-2.dll", "other00009.dll", "OTHER00010.DLL", "other00100.dll",
        "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", "~tilde", "0zero", "9nine"};
    // Every byte around the letters, and bytes whose low seven bits are a letter's, in every
    // place of the sixteen-byte key and just past it: only ASCII letters take upper case.
    for (const size_t at : {0, 1, 6, 7, 8, 9, 14, 15, 16})
        for (const char byte : {'@', 'A', 'Z', '[', '`', 'a', 'q', 'z', '{', '\x7f', '\x80', '\xc1', '\xda', '\xe1', '\xfa', '\xfb'})
            table.push_back(std::string(at, 'm') + byte + "n");
    return table;
}

TEST(FolderNamesOrder, ByUpperCaseThenByBytes) { ExpectListedInOrder(OrderTable()); }

// A folder of tens of thousands of names is put in order a part at a time, and a listing of its first
// names keeps them over many blocks of text as it reads: names alike but for case, and names sharing
// long starts, read far apart, still meet in their places.
TEST(FolderNamesOrder, AFolderOfManyNamesInTheSameOrder) {
    const std::vector<std::string> table = OrderTable();
    std::vector<std::string> many;
    for (int copy = 0; copy < 150; ++copy) {
        const std::string number = std::to_string(copy / 2);
        for (const std::string& name : table) many.push_back((copy % 2 ? "K" : "k") + number + name);
    }
    ExpectListedInOrder(many, {1, 3000, 9000, 25000});
}

// The listing's one-pass short names must be the ones every path lookup derives, and lead back to
// their names; names differing in case only share one.
TEST(ShortNamesOfFolder, AgreeWithTheNameByNameDerivation) {
    TestMachine m;
    for (const char* name : {"Program Files", "Programs Old", "program data", "PROGRA~9", "readme.txt", "Read Me.txt",
                             "Read Me Too.txt", "a.b.c.d", ".hidden", "..."})
        m.WriteFile(std::string("C:\\Mix\\") + name + "\\f", "");
    const auto folder = m.Host("C:\\Mix");
    std::filesystem::create_directory(folder / "READ ME.TXT");
    std::filesystem::create_directory(folder / "README.TXT");
    const win::FolderNames names(folder);
    ASSERT_EQ(names.size(), 12u);
    win::ShortNameRanks ranks;
    std::map<std::string, std::string> shortNames;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name(names[i]);
        if (i > 0) {
            EXPECT_FALSE(win::LessNoCase(name, names[i - 1])) << "sorted: " << name;
        }
        const std::string shortName = win::ShortNameWithRank(name, ranks.Next(name));
        EXPECT_EQ(shortName, win::ShortNameOf(folder, name)) << name;
        shortNames[name] = shortName;
        const auto back = win::FindByShortName(folder, shortName);
        ASSERT_TRUE(back.has_value()) << shortName;
        EXPECT_TRUE(win::EqualsNoCase(*back, name)) << shortName;
    }
    EXPECT_EQ(shortNames["program data"], "PROGRA~1");
    EXPECT_EQ(shortNames["Program Files"], "PROGRA~2");
    EXPECT_EQ(shortNames["Programs Old"], "PROGRA~3");
    EXPECT_EQ(shortNames["PROGRA~9"], "PROGRA~9");
    EXPECT_EQ(shortNames["READ ME.TXT"], shortNames["Read Me.txt"]);
    EXPECT_EQ(shortNames["README.TXT"], "README.TXT");
    EXPECT_EQ(win::ShortNameOf(folder, "Program Zero"), "PROGRA~4") << "a name not there ranks last";
}

// Only what ShortNameWithRank can give has a short name's form, without regard to case.
TEST(ShortForm, IsAStemATildeDigitsAndAShortExtension) {
    const struct {
        const char* name;
        bool isShort;
    } cases[] = {
        {"KEYNOT~1.EXE", true}, {"keynot~1.exe", true}, {"PROGRA~1", true}, {"PROG~123", true},
        {"A~B~1.X", true},      {"_~1.TXT", true},      {"~1", true},       {"~12345678.TXT", true},
        {"~DF1234.tmp", false}, {"~x.exe", false},      {"~", false},       {"KEYNOT~", false},
        {"KEYNOT~1.HTML", false}, {"KEYNOTE~1.EXE", false}, {"KEYNOT~1A.EXE", false}, {"KEY NO~1.EXE", false},
        {"KEYNOT~1.E.X", false}, {"~$thesis.doc", false}, {"report~final.txt", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(win::IsShortForm(c.name), c.isShort) << c.name;
    win::ShortNameRanks ranks;
    for (const char* name : {"keynote alpha.exe", "keynote beta.exe", "Program Files", "~DF1234.tmp", "~x.exe"}) {
        const std::string shortName = win::ShortNameWithRank(name, ranks.Next(name));
        EXPECT_TRUE(win::IsShortForm(shortName)) << name << " -> " << shortName;
    }
}

}  // namespace
