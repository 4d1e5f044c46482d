/*
 * Tests the modReg registry helpers: splitting and rewriting key paths, writing typed values,
 * checking, deleting and listing keys, and reading binary values as text. Each ProgramRegTest gets
 * a new TestMachine and a TrappedReports whose list collects every error report as number, method
 * and extra text, reached through `reported`. Stored values are read back with ReadRawValue, so
 * type and bytes are compared exactly. Several tests make a key read-only with
 * SetKeyReadOnlyForUser to reach the access-denied paths.
 */
#include "program/modules/modReg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "os/registry/Registry.h"
#include "os/types/RuntimeError.h"
#include "os/types/WinError.h"
#include "tests/program/modules/RawValue.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"
#include "tests/support/TrappedReports.h"

namespace {

using vantrell::test::KeyThere;
using vantrell::test::MakeKey;
using vantrell::test::PutText;
using vantrell::test::PutValue;
using vantrell::test::RawValue;
using vantrell::test::ReadRawValue;
using vantrell::test::Report;
using vantrell::test::TestMachine;
using vantrell::test::ValueThere;
using Bytes = std::vector<win::BYTE>;

class ProgramRegTest : public ::testing::Test {
protected:
    static constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\Vantrell\\Test";
    TestMachine m;
    vantrell::test::TrappedReports trapped;
    // Declared after `trapped`, so the reference binds to a member that is already built.
    std::vector<Report>& reported = trapped.list;
    // Declared before `lang`, so it exists when `lang` is built from it; it stays empty.
    std::string language;
    const vantrell::LangMessages lang{language};
};

// SplitRegPath returns the root handle and writes the part after the first backslash to subKey. It
// rewrites a leading full root name, matched in any case, to its four-letter short form, so
// "hkey_local_machine\Software\A" becomes "HKLM\Software\A". A short form is kept as written, even
// in lower case. A name that only begins like a root, such as "HKEY_USERSX" or "HKCUX", or the
// three-letter "HKU", gives no root but still yields the subkey after it.
TEST_F(ProgramRegTest, SplitRegPathShortensOnlyALeadingRootName) {
    const struct {
        std::string path;
        std::string rewritten;
        win::HKEY root;
        std::string subKey;
    } cases[] = {
        {"hkey_local_machine\\Software\\A", "HKLM\\Software\\A", win::HKEY_LOCAL_MACHINE, "Software\\A"},
        {"HKEY_CURRENT_USER\\Software", "HKCU\\Software", win::HKEY_CURRENT_USER, "Software"},
        {"HKEY_CLASSES_ROOT\\.txt", "HKCR\\.txt", win::HKEY_CLASSES_ROOT, ".txt"},
        {"HKEY_USERS\\.Default", "HKUS\\.Default", win::HKEY_USERS, ".Default"},
        {"HKEY_PERFORMANCE_DATA", "HKPD", win::HKEY_PERFORMANCE_DATA, ""},
        {"HKEY_DYN_DATA\\x", "HKDD\\x", win::HKEY_DYN_DATA, "x"},
        {"HKEY_CURRENT_CONFIG\\System", "HKCC\\System", win::HKEY_CURRENT_CONFIG, "System"},
        {"HKCU", "HKCU", win::HKEY_CURRENT_USER, ""},
        {"hklm\\Software", "hklm\\Software", win::HKEY_LOCAL_MACHINE, "Software"},
        // A root name further in is a key name like any other and stays as it is.
        {"HKCU\\Software\\HKEY_LOCAL_MACHINE\\x", "HKCU\\Software\\HKEY_LOCAL_MACHINE\\x", win::HKEY_CURRENT_USER,
         "Software\\HKEY_LOCAL_MACHINE\\x"},
        {"HKEY_USERSX\\A", "HKEY_USERSX\\A", nullptr, "A"},
        {"HKXX\\A", "HKXX\\A", nullptr, "A"},
        {"HKCUX\\A", "HKCUX\\A", nullptr, "A"},
        // The three-letter form that other tools write is no root here.
        {"HKU\\A", "HKU\\A", nullptr, "A"},
        {"", "", nullptr, ""},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        // Starting from "stale" shows subKey is overwritten every time, even when the result is
        // empty.
        std::string subKey = "stale";
        EXPECT_EQ(modReg::SplitRegPath(path, subKey), c.root) << c.path;
        EXPECT_EQ(path, c.rewritten) << c.path;
        EXPECT_EQ(subKey, c.subKey) << c.path;
    }
}

// Only full root names, in any case, are known; short forms, unknown names and a leading backslash
// give nullptr. A root name with no backslash after it throws a RuntimeError instead.
TEST_F(ProgramRegTest, RootKeyFromPathKnowsOnlyFullRootNames) {
    const struct {
        const char* path;
        win::HKEY root;
    } cases[] = {
        {"hkey_users\\.Default", win::HKEY_USERS},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE", win::HKEY_LOCAL_MACHINE},
        {"HKEY_CURRENT_CONFIG\\x", win::HKEY_CURRENT_CONFIG},
        {"HKEY_ALL\\x", nullptr},
        {"HKLM\\SOFTWARE", nullptr},
        {"\\SOFTWARE", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(modReg::RootKeyFromPath(c.path), c.root) << c.path;
    EXPECT_THROW(modReg::RootKeyFromPath("HKEY_LOCAL_MACHINE"), win::RuntimeError);
}

// Code 1 writes REG_SZ with a terminating zero byte, so even "" stores one byte. Code 3 writes
// REG_BINARY: "1" gives one byte, while "0002" and "000255" give four bytes holding the number low
// byte first. Code 4 writes a little-endian REG_DWORD, where "-1" comes out as four 255 bytes.
TEST_F(ProgramRegTest, SetKeyNameValueWritesTheTypeItsCodeNames) {
    const struct {
        const char* name;
        const char* data;
        win::LONG type;
        RawValue stored;
    } cases[] = {
        {"Text", "hello", 1, {win::REG_SZ, Bytes{'h', 'e', 'l', 'l', 'o', 0}}},
        {"EmptyText", "", 1, {win::REG_SZ, Bytes{0}}},
        {"OneByte", "1", 3, {win::REG_BINARY, Bytes{1}}},
        {"FourBytes", "0002", 3, {win::REG_BINARY, Bytes{2, 0, 0, 0}}},
        {"LongText", "000255", 3, {win::REG_BINARY, Bytes{255, 0, 0, 0}}},
        {"Dword", "00000001", 4, {win::REG_DWORD, Bytes{1, 0, 0, 0}}},
        {"Ten", "10", 4, {win::REG_DWORD, Bytes{10, 0, 0, 0}}},
        {"Negative", "-1", 4, {win::REG_DWORD, Bytes{255, 255, 255, 255}}},
    };
    MakeKey(kKey);
    for (const auto& c : cases) {
        std::string key = kKey;
        // A fresh copy of the path each time, since SetKeyNameValue takes it by reference and can
        // rewrite it.
        EXPECT_EQ(modReg::SetKeyNameValue(lang, key, c.name, c.data, c.type), 0) << c.name;
        EXPECT_EQ(ReadRawValue(kKey, c.name), c.stored) << c.name;
    }
    EXPECT_TRUE(reported.empty());
}

// Refused data writes nothing, returns ERROR_INVALID_DATA and makes one report with a fixed method
// and text. The number tells why: text that is no whole number is a type mismatch; 256 or -1 as
// binary, or 4294967296 as a DWORD, is an overflow; and type code 7 is an invalid procedure call.
TEST_F(ProgramRegTest, SetKeyNameValueRefusesDataThatIsNotItsNumber) {
    const struct {
        const char* data;
        win::LONG type;
        long error;
    } cases[] = {
        {"abc", 4, win::vbErrTypeMismatch},       {"", 3, win::vbErrTypeMismatch},
        {"256", 3, win::vbErrOverflow},           {"-1", 3, win::vbErrOverflow},
        {"4294967296", 4, win::vbErrOverflow},    {"1.5", 4, win::vbErrTypeMismatch},
        {"1", 7, win::vbErrInvalidProcedureCall},
    };
    MakeKey(kKey);
    for (const auto& c : cases) {
        // Cleared for each case, so the size check sees only this case's report.
        reported.clear();
        std::string key = kKey;
        EXPECT_EQ(modReg::SetKeyNameValue(lang, key, "Refused", c.data, c.type), static_cast<win::LONG>(win::ERROR_INVALID_DATA))
            << c.data;
        EXPECT_FALSE(ValueThere(kKey, "Refused")) << c.data;
        ASSERT_EQ(reported.size(), 1u) << c.data;
        EXPECT_EQ(reported[0].number, c.error) << c.data;
        EXPECT_EQ(reported[0].method, "SetKeyNameValue");
        EXPECT_EQ(reported[0].extra, "Unable to set a key value");
    }
}

// A missing key is not created, and its error code comes back with no report. The short "HKCU"
// path is written back in full through the reference. A key the user can only read gives
// ERROR_ACCESS_DENIED, also without a report.
TEST_F(ProgramRegTest, SetKeyNameValueNeverCreatesItsKeyAndNeedsWriteRights) {
    std::string missing = "HKCU\\Software\\Vantrell\\Missing";
    EXPECT_EQ(modReg::SetKeyNameValue(lang, missing, "v", "1", 4), static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(missing, "HKEY_CURRENT_USER\\Software\\Vantrell\\Missing") << "the short form is written out";
    EXPECT_FALSE(KeyThere(missing));

    MakeKey(kKey);
    ASSERT_EQ(win::SetKeyReadOnlyForUser(kKey, true), 0);
    std::string locked = kKey;
    EXPECT_EQ(modReg::SetKeyNameValue(lang, locked, "v", "1", 4), static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ValueThere(kKey, "v"));
    EXPECT_TRUE(reported.empty());
}

// Plain Windows error codes come back: 0 when the key opens for writing and the named value exists
// or no name is given, 2 (ERROR_FILE_NOT_FOUND) for a missing key or value, and 5
// (ERROR_ACCESS_DENIED) for a key the user can only read.
TEST_F(ProgramRegTest, IsRegKeyExistNeedsWriteRightsAndTheValue) {
    PutText(kKey, "There", "x");
    const std::string locked = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrell Locked";
    MakeKey(locked);
    ASSERT_EQ(win::SetKeyReadOnlyForUser(locked, true), 0);
    const struct {
        std::string key;
        const char* value;
        win::LONG expected;
    } cases[] = {
        {kKey, "", 0},
        {kKey, "There", 0},
        {kKey, "Missing", 2},
        {"HKCU\\Software\\Vantrell\\Test", "There", 0},
        {"HKEY_CURRENT_USER\\Software\\Nowhere", "", 2},
        {locked, "", 5},
    };
    for (const auto& c : cases) {
        std::string key = c.key;
        EXPECT_EQ(modReg::IsRegKeyExist(key, c.value), c.expected) << c.key << " " << c.value;
    }
}

// The whole nested tree goes, a value inside it included, while its parent stays. A second delete
// finds nothing and gives ERROR_FILE_NOT_FOUND.
TEST_F(ProgramRegTest, DeleteKeyDeletesAWholeTreeDeepestFirst) {
    const std::string top = std::string(kKey) + "\\Tree";
    for (const char* sub : {"\\A\\A1\\A11", "\\A\\A2", "\\B", "\\C\\C1"}) MakeKey(top + sub);
    PutText(top + "\\A\\A1", "v", "x");
    EXPECT_EQ(modReg::DeleteKey(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Test\\Tree"), 0);
    EXPECT_FALSE(KeyThere(top));
    EXPECT_TRUE(KeyThere(kKey));
    EXPECT_EQ(modReg::DeleteKey(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Test\\Tree"),
              static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(reported.empty());
}

// The read-only subkey keeps its child, yet A and Z, named before and after it, are still deleted.
// The result is the refusal's code, with one report.
TEST_F(ProgramRegTest, DeleteKeyAnswersTheFirstFailureAndStillDeletesTheRest) {
    const std::string top = std::string(kKey) + "\\Tree";
    for (const char* sub : {"\\A", "\\Locked\\Inner", "\\Z"}) MakeKey(top + sub);
    ASSERT_EQ(win::SetKeyReadOnlyForUser(top + "\\Locked", true), 0);
    EXPECT_EQ(modReg::DeleteKey(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Test\\Tree"),
              static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
    EXPECT_FALSE(KeyThere(top + "\\A"));
    EXPECT_FALSE(KeyThere(top + "\\Z"));
    EXPECT_TRUE(KeyThere(top + "\\Locked\\Inner"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].method, "DeleteKey");
    EXPECT_EQ(reported[0].extra, "Access denied to delete registry key.");
    EXPECT_NE(reported[0].number, 0) << "a line is written for the refusal";
}

// When the top key itself is locked, nothing below it is deleted and one report is made.
TEST_F(ProgramRegTest, DeleteKeyOfAKeyItCanNeitherDeleteNorOpenDeletesNothing) {
    const std::string locked = std::string(kKey) + "\\Locked";
    MakeKey(locked + "\\Inner");
    ASSERT_EQ(win::SetKeyReadOnlyForUser(locked, true), 0);
    EXPECT_EQ(modReg::DeleteKey(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Test\\Locked"),
              static_cast<win::LONG>(win::ERROR_ACCESS_DENIED));
    EXPECT_TRUE(KeyThere(locked + "\\Inner"));
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(ProgramRegTest, DeleteKeyNeverEmptiesARoot) {
    MakeKey(kKey);
    // An empty name and names made only of backslashes would name the root itself, so each is
    // refused with ERROR_INVALID_PARAMETER and the test key survives.
    for (const char* empty : {"", "\\", "\\\\"}) {
        EXPECT_EQ(modReg::DeleteKey(win::HKEY_CURRENT_USER, empty), static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER))
            << empty;
    }
    EXPECT_TRUE(KeyThere(kKey));
}

// On Windows 98 a tree with subkeys goes in one call as well.
TEST(ProgramRegOn98, DeleteKeyDeletesATreeAtOnce) {
    TestMachine m(win::OsKind::Win98);
    const std::string top = "HKEY_CURRENT_USER\\Software\\Vantrell\\Tree";
    MakeKey(top + "\\A\\B");
    EXPECT_EQ(modReg::DeleteKey(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Tree"), 0);
    EXPECT_FALSE(KeyThere(top));
}

// An empty name targets the key's default value and leaves named values alone. subKey is not
// changed. Deleting a value that is already gone, or one under a missing key, returns false
// without a report.
TEST_F(ProgramRegTest, DeleteRegValueWithAnEmptyNameDeletesTheDefaultValue) {
    PutText(kKey, "", "default");
    PutText(kKey, "Named", "x");
    const std::string subKey = "Software\\Vantrell\\Test";
    EXPECT_TRUE(modReg::DeleteRegValue(win::HKEY_CURRENT_USER, subKey, ""));
    EXPECT_FALSE(ValueThere(kKey, ""));
    EXPECT_TRUE(ValueThere(kKey, "Named"));
    EXPECT_EQ(subKey, "Software\\Vantrell\\Test");
    EXPECT_TRUE(modReg::DeleteRegValue(win::HKEY_CURRENT_USER, subKey, "Named"));
    EXPECT_FALSE(ValueThere(kKey, "Named"));
    EXPECT_FALSE(modReg::DeleteRegValue(win::HKEY_CURRENT_USER, subKey, "Named"));
    EXPECT_FALSE(modReg::DeleteRegValue(win::HKEY_CURRENT_USER, "Software\\Nowhere", "x"));
    EXPECT_TRUE(reported.empty());
}

// Each path's direct subkey names come out in name order, each with an empty second item and match
// index 0. "Deeper", below Alpha, is not listed, and the missing key adds nothing. A second call
// appends three more, because the vector is never cleared.
TEST_F(ProgramRegTest, EnumerateRegKeyAppendsBareSubKeyNames) {
    for (const char* sub : {"\\Gamma", "\\Alpha\\Deeper", "\\Beta"}) MakeKey(kKey + std::string(sub));
    std::vector<std::string> keys{"HKCU\\Software\\Vantrell\\Test", "HKEY_CURRENT_USER\\Software\\Nowhere"};
    modReg::REG_ENTRIES entries;
    modReg::EnumerateRegKey(keys, entries);
    ASSERT_EQ(entries.size(), 3u);
    const char* expected[] = {"Alpha", "Beta", "Gamma"};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].sItem[0], expected[i]);
        EXPECT_EQ(entries[i].sItem[1], "");
        EXPECT_EQ(entries[i].iMatchIndex, 0);
    }
    modReg::EnumerateRegKey(keys, entries);
    EXPECT_EQ(entries.size(), 6u) << "entries already there stay";
}

// MaxValueLen is 6 for "12345": five characters and a terminating zero. EnumKeyAt trims the
// 500-character buffer to the name it fills in. An index past the last subkey returns
// ERROR_NO_MORE_ITEMS and leaves the buffer as it was.
TEST_F(ProgramRegTest, KeyCountsAndSubKeyNamesByIndex) {
    for (const char* sub : {"\\One", "\\Two"}) MakeKey(kKey + std::string(sub));
    PutText(kKey, "Value", "12345");
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Test", 0, win::KEY_READ, &key), 0);
    modReg::KEY_COUNTS counts;
    EXPECT_EQ(modReg::QueryKeyInfo(key, counts), 0);
    EXPECT_EQ(counts.SubKeys, 2u);
    EXPECT_EQ(counts.Values, 1u);
    EXPECT_EQ(counts.MaxValueLen, 6u);
    std::string name(500, '\0');
    EXPECT_EQ(modReg::EnumKeyAt(key, 1, name), 0);
    EXPECT_EQ(name, "Two");
    std::string unchanged(10, '\0');
    EXPECT_EQ(modReg::EnumKeyAt(key, 2, unchanged), static_cast<win::LONG>(win::ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(unchanged, std::string(10, '\0'));
    win::RegCloseKey(key);
}

TEST_F(ProgramRegTest, GetBinaryValueTextGivesTheBytesAndNothingMore) {
    const std::string path = "C:\\WINDOWS\\system32\\mswsock.dll";
    Bytes packed(path.begin(), path.end());
    // Eight zero bytes after the path check that embedded zeros survive in the text.
    packed.resize(packed.size() + 8, 0);
    const std::string lsp = "HKEY_LOCAL_MACHINE\\SYSTEM\\Catalog_Entries\\000000000001";
    PutValue(lsp, "PackedCatalogItem", win::REG_BINARY, packed);
    PutValue(kKey, "Blanks", win::REG_BINARY, Bytes{' ', 'a', 'b', ' '});
    PutValue(kKey, "High", win::REG_BINARY, Bytes{0xE9, 0x80});
    PutValue(kKey, "Empty", win::REG_BINARY, Bytes{});
    PutText(kKey, "Text", "abc");
    // With the catalog key read-only, the reads below show that reading needs no write rights, in
    // both the full and the short root form.
    ASSERT_EQ(win::SetKeyReadOnlyForUser("HKEY_LOCAL_MACHINE\\SYSTEM\\Catalog_Entries", true), 0);
    const struct {
        std::string key;
        const char* value;
        std::string expected;
    } cases[] = {
        {lsp, "PackedCatalogItem", path + std::string(8, '\0')},
        {"HKLM\\SYSTEM\\Catalog_Entries\\000000000001", "PackedCatalogItem", path + std::string(8, '\0')},
        {kKey, "Blanks", "ab"},
        {kKey, "High", "\xE9\x80"},
        {kKey, "Empty", ""},
        {kKey, "Text", std::string("abc\0", 4)},
        {kKey, "Missing", "default"},
        {"HKEY_CURRENT_USER\\Software\\Nowhere", "x", "default"},
        {"HKXX\\Software", "x", "default"},
    };
    // Bytes come back unchanged, including those above 127 and a text value's terminator, and only
    // blanks at the ends are trimmed, so " ab " gives "ab". A missing value, a missing key or an
    // unknown root gives the default.
    for (const auto& c : cases) {
        EXPECT_EQ(modReg::GetBinaryValueText(c.key, c.value, "default"), c.expected) << c.key << " " << c.value;
    }
}

}  // namespace
