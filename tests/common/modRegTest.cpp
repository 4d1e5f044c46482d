/*
 * Exercises the modReg registry helpers on a TestMachine. GetRegValue turns each value type into
 * text, RegGetKeyHandle rewrites a short root name in the caller's string, IsRegKey_ValueExist
 * returns status codes, and RegDataToString formats raw bytes by type number. The fixture installs
 * an error reporter that collects the name of each reporting method, so a test can assert that
 * nothing was reported.
 */
#include "common/modReg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "os/registry/Registry.h"
#include "os/types/WinError.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::PutValue;
using vantrell::test::TestMachine;
using Bytes = std::vector<win::BYTE>;

// Copies the bytes one to one. Built from a string with an explicit length, it keeps embedded and
// trailing NULs, so std::string("abc\0", 4) gives four bytes.
Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

class ModRegTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reporter captures this, so it is valid only while the fixture lives; TearDown
        // removes it before the fixture goes away.
        vantrell::SetErrorReporter([this](const win::RuntimeError&, const std::string& method, const std::string&) {
            reported.push_back(method);
        });
    }
    void TearDown() override { vantrell::SetErrorReporter(nullptr); }

    static constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\Vantrell\\Test";
    TestMachine m;
    std::vector<std::string> reported;
};

// Text stops at the first NUL, with or without a terminator, and a multi-string gives only its
// first item. A DWORD, or binary data of at most four bytes, reads as a little-endian signed
// integer: {1,2} gives 1 + 2*256 = 513, and {0,0,0,0x80} gives -2147483648. Five bytes give empty
// text.
TEST_F(ModRegTest, GetRegValueGivesEveryTypeAsText) {
    const struct {
        const char* name;
        win::DWORD type;
        Bytes data;
        std::string expected;
    } cases[] = {
        {"Sz", win::REG_SZ, B(std::string("abc\0", 4)), "abc"},
        {"SzNoNul", win::REG_SZ, B("abc"), "abc"},
        {"SzInnerNul", win::REG_SZ, B(std::string("ab\0cd\0", 6)), "ab"},
        {"SzEmpty", win::REG_SZ, Bytes{}, ""},
        {"Expand", win::REG_EXPAND_SZ, B(std::string("%SystemRoot%\\x.dll\0", 19)), "%SystemRoot%\\x.dll"},
        {"Multi", win::REG_MULTI_SZ, B(std::string("one\0two\0\0", 9)), "one"},
        {"Dword", win::REG_DWORD, Bytes{16, 0, 0, 0}, "16"},
        {"DwordAllBits", win::REG_DWORD, Bytes{255, 255, 255, 255}, "-1"},
        {"ShortBinary", win::REG_BINARY, Bytes{1, 2}, "513"},
        {"FourBinary", win::REG_BINARY, Bytes{0, 0, 0, 0x80}, "-2147483648"},
        // Does not fit the four-byte integer.
        {"LongBinary", win::REG_BINARY, Bytes{1, 2, 3, 4, 5}, ""},
        {"", win::REG_SZ, B("default value"), "default value"},
    };
    // Every value is written before any is read, so each read must pick its own name among the
    // others. The empty name is the key's default value.
    for (const auto& c : cases) PutValue(kKey, c.name, c.type, c.data);
    for (const auto& c : cases) {
        // The -7 must be replaced by the value's type, which proves GetRegValue sets it.
        win::LONG type = -7;
        EXPECT_EQ(modReg::GetRegValue(kKey, c.name, type), c.expected) << c.name;
        EXPECT_EQ(type, static_cast<win::LONG>(c.type)) << c.name;
    }
    EXPECT_TRUE(reported.empty());
}

// Every cause of failure gives the same result: empty text, and type 0 written over the 99 placed
// before the call.
TEST_F(ModRegTest, GetRegValueOfWhatCannotBeReadIsEmptyWithTypeZero) {
    PutValue(kKey, "Here", win::REG_SZ, B("x"));
    PutValue("HKLM\\SOFTWARE\\ReadOnly", "Here", win::REG_SZ, B("x"));
    ASSERT_EQ(win::SetKeyReadOnlyForUser("HKLM\\SOFTWARE\\ReadOnly", true), 0);
    const struct {
        std::string key;
        std::string value;
    } cases[] = {
        {kKey, "Missing"},
        {std::string(kKey) + "\\Missing", "Here"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\ReadOnly", "Here"},  // readable, but not with mask 63
        {"HKEY_CURRENT_CONFIG\\Software", "Here"},
        {"", "Here"},
    };
    for (const auto& c : cases) {
        win::LONG type = 99;
        EXPECT_EQ(modReg::GetRegValue(c.key, c.value, type), "") << c.key;
        EXPECT_EQ(type, 0) << c.key;
    }
    EXPECT_TRUE(reported.empty()) << "a missing key or value is no error";
}

// Only the root is rewritten in place, case-insensitively, to its long form, so "HKLM Tools" later
// in the path stays as it is. A rewritten root can still fail with 6, as HKCC and hkpd do. A path
// with no known root comes back unchanged.
TEST_F(ModRegTest, RegGetKeyHandleExpandsTheShortRootInTheCallersText) {
    PutValue("HKEY_CURRENT_USER\\Software\\HKLM Tools", "v", win::REG_SZ, B("x"));
    const struct {
        std::string path;
        std::string rewritten;
        win::LONG expected;
    } cases[] = {
        {"hkcu\\Software\\HKLM Tools", "HKEY_CURRENT_USER\\Software\\HKLM Tools", 0},
        {"HKCU", "HKEY_CURRENT_USER", 0},
        {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE", 0},
        {"HKEY_CURRENT_USER\\Software\\Missing", "HKEY_CURRENT_USER\\Software\\Missing", 2},
        {"HKCC\\System", "HKEY_CURRENT_CONFIG\\System", 6},
        {"HKEY_DYN_DATA", "HKEY_DYN_DATA", 6},
        {"hkpd\\x", "HKEY_PERFORMANCE_DATA\\x", 6},
        {"HKEY_NOWHERE\\Software", "HKEY_NOWHERE\\Software", 6},
        {"", "", 6},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        win::HKEY key = nullptr;
        EXPECT_EQ(modReg::RegGetKeyHandle(path, modReg::KEY_MASK_VALUES, key), c.expected) << c.path;
        EXPECT_EQ(path, c.rewritten);
        // A handle is expected only with a zero result, and it is closed so that no key stays
        // open.
        if (c.expected == 0) {
            EXPECT_NE(key, nullptr);
            win::RegCloseKey(key);
        }
    }
}

// An empty value name asks only about the key. 2 means either the key or the value is absent, 5
// comes with the read-only key, and 6 with a root that cannot be opened.
TEST_F(ModRegTest, IsRegKey_ValueExistCountsAReadOnlyKeyAsMissing) {
    PutValue(kKey, "Here", win::REG_DWORD, Bytes{1, 0, 0, 0});
    PutValue("HKLM\\SOFTWARE\\ReadOnly", "Here", win::REG_SZ, B("x"));
    ASSERT_EQ(win::SetKeyReadOnlyForUser("HKLM\\SOFTWARE\\ReadOnly", true), 0);
    const struct {
        std::string key;
        std::string value;
        win::LONG expected;
    } cases[] = {
        {kKey, "", 0},
        {kKey, "Here", 0},
        {kKey, "Missing", 2},
        {std::string(kKey) + "\\Missing", "", 2},
        {std::string(kKey) + "\\Missing", "Here", 2},
        {"HKLM\\SOFTWARE\\ReadOnly", "", 5},
        {"HKLM\\SOFTWARE\\ReadOnly", "Here", 5},
        {"HKCC\\Software", "", 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modReg::IsRegKey_ValueExist(c.key, c.value), c.expected) << c.key << " " << c.value;
    }
    // With only a path, the check still rewrites the caller's short root, as RegGetKeyHandle does.
    std::string path = "hklm\\SOFTWARE\\ReadOnly";
    modReg::IsRegKey_ValueExist(path);
    EXPECT_EQ(path, "HKEY_LOCAL_MACHINE\\SOFTWARE\\ReadOnly");
}

// Type 3 gives each byte as two upper-case hex digits separated by spaces. Type 4 gives 0x and
// eight digits from the first four bytes, little-endian, zero-padded when shorter:
// {0x78,0x56,0x34,0x12,0x99} gives 0x12345678. Types 1, 2 and 7 give text up to the first NUL, and
// other types give the fixed text.
TEST(RegDataToString, FormatsEachType) {
    const struct {
        win::LONG type;
        Bytes data;
        std::string expected;
    } cases[] = {
        {3, Bytes{10, 255, 0}, "0A FF 00"},
        {3, Bytes{0}, "00"},
        {4, Bytes{255, 0, 0, 0}, "0x000000FF"},
        {4, Bytes{16, 0, 0, 0}, "0x00000010"},
        {4, Bytes{0x78, 0x56, 0x34, 0x12, 0x99}, "0x12345678"},
        {4, Bytes{1, 2}, "0x00000201"},  // short data reads as padded, never past its end
        {4, Bytes{}, "0x00000000"},
        {1, B(std::string("ab\0cd", 5)), "ab"},
        {2, B("%WINDIR%\\x"), "%WINDIR%\\x"},
        {7, B(std::string("one\0two\0\0", 9)), "one"},
        {0, Bytes{0}, "Temporary unsupported"},
        {11, Bytes{1, 2, 3, 4, 5, 6, 7, 8}, "Temporary unsupported"},
    };
    for (const auto& c : cases) EXPECT_EQ(modReg::RegDataToString(c.type, c.data), c.expected) << c.type;
}

}  // namespace
