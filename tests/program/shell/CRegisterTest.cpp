/*
 * Checks CRegister's save, read and delete of registry values against the test machine, both
 * through CRegister's own read-back and through helpers that read the raw type and bytes. A name
 * of "*" addresses the key's default value, and an empty name in a delete addresses the key
 * itself.
 */
#include "program/shell/CRegister.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/registry/Registry.h"
#include "tests/program/shell/RawValue.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::KeyThere;
using vantrell::test::MakeKey;
using vantrell::test::PutValue;
using vantrell::test::RawValue;
using vantrell::test::ReadRawValue;
using vantrell::test::TestMachine;
using vantrell::test::ValueThere;
using Bytes = std::vector<win::BYTE>;

// The same key as kSection, written with its root's name for the helpers that take a full path.
constexpr const char* kFull = "HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\General Settings";
// Relative to a root handle, which is the form CRegister's calls take.
constexpr const char* kSection = "Software\\Vantrell\\Settings\\General Settings";

TEST(CRegister, SavedTextsReadBackUnchangedTheEmptyOneToo) {
    TestMachine m;
    const struct {
        const char* section;
        const char* name;
        std::string text;
    } cases[] = {
        {kSection, "Log Files Path", "C:\\Logs"},
        {kSection, "Empty", ""},
        {"\\Software\\Vantrell\\Settings\\General Settings\\", "Slashes", "trimmed once each side"},
        {kSection, "*", "the default value"},
        {kSection, "Blanks", "  two blanks  "},
    };
    for (const auto& c : cases) {
        // A new CRegister for every call, so the read-back cannot come from state kept in the
        // object.
        EXPECT_TRUE(CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, c.section, c.name, c.text)) << c.name;
        EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, c.section, c.name, "default"), c.text) << c.name;
    }
    // Stored with its NUL, so that the empty text is a value with data.
    EXPECT_EQ(ReadRawValue(kFull, "Empty"), (RawValue{win::REG_SZ, Bytes{0}}));
    // The "*" case lands under the empty value name, stored with its trailing NUL like every other
    // text.
    EXPECT_EQ(ReadRawValue(kFull, ""), (RawValue{win::REG_SZ, Bytes{'t', 'h', 'e', ' ', 'd', 'e', 'f', 'a', 'u', 'l',
                                                                  't', ' ', 'v', 'a', 'l', 'u', 'e', 0}}));
}

// Every value type comes back as text, and a value with no data at all falls back to the default.
TEST(CRegister, ReadsEveryTypeAsTextAndNeverLosesACharacter) {
    TestMachine m;
    const struct {
        const char* name;
        win::DWORD type;
        Bytes data;
        std::string expected;
    } cases[] = {
        {"NoNul", win::REG_SZ, Bytes{'a', 'b', 'c'}, "abc"},
        {"InnerNul", win::REG_SZ, Bytes{'a', 0, 'b', 0}, "a"},
        {"Expand", win::REG_EXPAND_SZ, Bytes{'%', 'W', '%', 0}, "%W%"},
        {"Dword", win::REG_DWORD, Bytes{0x39, 0x30, 0, 0}, "12345"},
        {"DwordHigh", win::REG_DWORD, Bytes{255, 255, 255, 255}, "4294967295"},
        {"Binary", win::REG_BINARY, Bytes{'x', 'y'}, "xy"},
        {"NoData", win::REG_SZ, Bytes{}, "default"},
    };
    // Every value is written before any is read, so each read also shows that other values in the
    // key do not disturb it.
    for (const auto& c : cases) PutValue(kFull, c.name, c.type, c.data);
    for (const auto& c : cases) {
        EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, kSection, c.name, "default"), c.expected) << c.name;
    }
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, kSection, "Missing", "default"), "default");
    // A missing value and a missing key both give the default.
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\Nowhere", "x", "default"), "default");
}

// Once the key is read-only for the user, reads still succeed, while a save or a delete returns
// false and leaves the value at "1.0".
TEST(CRegister, AKeyTheUserMayOnlyReadIsStillRead) {
    TestMachine m;
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrell";
    vantrell::test::PutText(key, "Version", "1.0");
    // Zero is taken as success here; the test stops if the key cannot be made read-only.
    ASSERT_EQ(win::SetKeyReadOnlyForUser(key, true), 0);
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vantrell", "Version", "none"), "1.0");
    EXPECT_FALSE(CRegister().REGSaveSetting(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vantrell", "Version", "2.0"));
    EXPECT_FALSE(CRegister().REGDeleteSetting(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vantrell", "Version"));
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vantrell", "Version", "none"), "1.0");
}

TEST(CRegister, DeletesValuesTheDefaultValueAndKeysWithoutSubKeys) {
    TestMachine m;
    CRegister reg;
    ASSERT_TRUE(reg.REGSaveSetting(win::HKEY_CURRENT_USER, kSection, "Named", "x"));
    ASSERT_TRUE(reg.REGSaveSetting(win::HKEY_CURRENT_USER, kSection, "*", "d"));
    EXPECT_TRUE(reg.REGDeleteSetting(win::HKEY_CURRENT_USER, kSection, "Named"));
    EXPECT_FALSE(ValueThere(kFull, "Named"));
    // Deleting a value that is already gone returns false.
    EXPECT_FALSE(reg.REGDeleteSetting(win::HKEY_CURRENT_USER, kSection, "Named"));
    EXPECT_TRUE(reg.REGDeleteSetting(win::HKEY_CURRENT_USER, kSection, "*"));
    EXPECT_FALSE(ValueThere(kFull, ""));

    // On the NT family a key with sub-keys stays.
    EXPECT_FALSE(reg.REGDeleteSetting(win::HKEY_CURRENT_USER, "Software\\Vantrell\\Settings", ""));
    EXPECT_TRUE(KeyThere(kFull));
    // A key without sub-keys is removed, while its parent stays in place.
    EXPECT_TRUE(reg.REGDeleteSetting(win::HKEY_CURRENT_USER, kSection, ""));
    EXPECT_FALSE(KeyThere(kFull));
    EXPECT_TRUE(KeyThere("HKEY_CURRENT_USER\\Software\\Vantrell\\Settings"));
}

// Both an empty section and a lone backslash, together with an empty name, are refused, and the
// key under the root survives.
TEST(CRegister, RefusesToDeleteWithNeitherValueNorSection) {
    TestMachine m;
    MakeKey("HKEY_CURRENT_USER\\Software\\Vantrell");
    for (const char* section : {"", "\\"}) {
        EXPECT_FALSE(CRegister().REGDeleteSetting(win::HKEY_CURRENT_USER, section, "")) << section;
    }
    EXPECT_TRUE(KeyThere("HKEY_CURRENT_USER\\Software\\Vantrell"));
}

}  // namespace
