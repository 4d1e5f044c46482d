/*
 * Tests CRegister's save, get and delete calls against the registry of a fresh TestMachine built
 * in each test, then check the raw type and bytes that land in the key through the test helpers.
 * Saves are expected to store text as REG_SZ with its NUL, with "*" naming the default value.
 * Reads turn every value type into text and fall back to the caller's default when the value or
 * key is missing or holds no data. Deletes take a named value, the default value or a whole key
 * without sub-keys.
 */
#include "program/modules/CRegister.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/processes/KernelObject.h"
#include "os/registry/Registry.h"
#include "tests/program/modules/RawValue.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::CRegister;
using vantrell::test::KeyThere;
using vantrell::test::MakeKey;
using vantrell::test::PutValue;
using vantrell::test::RawValue;
using vantrell::test::ReadRawValue;
using vantrell::test::TestMachine;
using vantrell::test::ValueThere;
using Bytes = std::vector<win::BYTE>;

// The full path of kSection under HKEY_CURRENT_USER: the raw helpers take this form, while
// CRegister takes a root handle and the section.
constexpr const char* kFull = "HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\General Settings";
constexpr const char* kSection = "Software\\Vantrell\\Settings\\General Settings";

// Each case saves and then reads back with "default" as the fallback, so the empty case proves an
// empty text reads back as "" and not as the fallback.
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
        EXPECT_TRUE(CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, c.section, c.name, c.text)) << c.name;
        EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, c.section, c.name, "default"), c.text) << c.name;
    }
    // Stored with its NUL, so that the empty text is a value with data.
    EXPECT_EQ(ReadRawValue(kFull, "Empty"), (RawValue{win::REG_SZ, Bytes{0}}));
    // The "*" name lands in the unnamed default value: 17 characters of text plus the NUL, 18
    // bytes in all.
    EXPECT_EQ(ReadRawValue(kFull, ""), (RawValue{win::REG_SZ, Bytes{'t', 'h', 'e', ' ', 'd', 'e', 'f', 'a', 'u', 'l',
                                                                  't', ' ', 'v', 'a', 'l', 'u', 'e', 0}}));
}

// Saving a value that already holds the text writes nothing; any other save writes it as text.
TEST(CRegister, SavingAnUnchangedTextLeavesTheValueUntouched) {
    TestMachine m;
    // "Same" starts as the text "1", so the first case matches exactly; the other two values are
    // put in raw with non-text types.
    ASSERT_TRUE(CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, kSection, "Same", "1"));
    // These bytes read as the DWORD 55 (0x37), not 7, and a save of "7" over it is expected to
    // become REG_SZ.
    PutValue(kFull, "Number", win::REG_DWORD, Bytes{'7', 0, 0, 0});
    // Same text as the save but a different type; the case expects a rewrite, so a match must take
    // the type into account.
    PutValue(kFull, "Expand", win::REG_EXPAND_SZ, Bytes{'1', 0});
    const struct {
        const char* name;
        const char* text;
        bool written;
        RawValue after;
    } cases[] = {
        {"Same", "1", false, RawValue{win::REG_SZ, Bytes{'1', 0}}},
        {"Same", "2", true, RawValue{win::REG_SZ, Bytes{'2', 0}}},
        {"Same", "22", true, RawValue{win::REG_SZ, Bytes{'2', '2', 0}}},
        {"Expand", "1", true, RawValue{win::REG_SZ, Bytes{'1', 0}}},
        {"Number", "7", true, RawValue{win::REG_SZ, Bytes{'7', 0}}},
        {"New", "", true, RawValue{win::REG_SZ, Bytes{0}}},
    };
    for (const auto& c : cases) {
        // A watch for set values is armed on the key before each save, so its event signals only
        // if the save wrote something.
        win::HKEY watched = nullptr;
        ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, kSection, 0, win::KEY_NOTIFY, &watched), 0);
        win::HANDLE event = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
        ASSERT_EQ(win::RegNotifyChangeKeyValue(watched, win::FALSE, win::REG_NOTIFY_CHANGE_LAST_SET, event, win::TRUE), 0);
        EXPECT_TRUE(CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, kSection, c.name, c.text)) << c.name;
        // A written case waits up to 2000 ms for the signal; an unwritten one waits 100 ms and
        // must time out.
        EXPECT_EQ(win::WaitForSingleObject(event, c.written ? 2000 : 100) == win::WAIT_OBJECT_0, c.written)
            << c.name << " " << c.text;
        // "22" over "2" shows the old data length is not kept.
        EXPECT_EQ(ReadRawValue(kFull, c.name), c.after) << c.name;
        win::CloseHandle(event);
        win::RegCloseKey(watched);
    }
}

// Worked reads: bytes 0x39 0x30 0 0 are little-endian 0x3039, printed as "12345"; four 255 bytes
// give "4294967295", so the DWORD is printed unsigned. An inner NUL ends the text, a missing final
// NUL loses nothing.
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
    // Every value is written before any read, so each read runs with all the others present in the
    // key.
    for (const auto& c : cases) PutValue(kFull, c.name, c.type, c.data);
    for (const auto& c : cases) {
        EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, kSection, c.name, "default"), c.expected) << c.name;
    }
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, kSection, "Missing", "default"), "default");
    // A missing key gives the default just as a missing value does.
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\Nowhere", "x", "default"), "default");
}

// With the key read-only for the user, reads still succeed while save and delete return false and
// leave the value as it was.
TEST(CRegister, AKeyTheUserMayOnlyReadIsStillRead) {
    TestMachine m;
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrell";
    vantrell::test::PutText(key, "Version", "1.0");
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
    // An empty value name with a section deletes the section's key itself; its parent stays.
    EXPECT_TRUE(reg.REGDeleteSetting(win::HKEY_CURRENT_USER, kSection, ""));
    EXPECT_FALSE(KeyThere(kFull));
    EXPECT_TRUE(KeyThere("HKEY_CURRENT_USER\\Software\\Vantrell\\Settings"));
}

TEST(CRegister, RefusesToDeleteWithNeitherValueNorSection) {
    TestMachine m;
    MakeKey("HKEY_CURRENT_USER\\Software\\Vantrell");
    // A lone backslash counts as no section, like the empty string.
    for (const char* section : {"", "\\"}) {
        EXPECT_FALSE(CRegister().REGDeleteSetting(win::HKEY_CURRENT_USER, section, "")) << section;
    }
    EXPECT_TRUE(KeyThere("HKEY_CURRENT_USER\\Software\\Vantrell"));
}

}  // namespace
