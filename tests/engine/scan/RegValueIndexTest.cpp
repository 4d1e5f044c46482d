#include "engine/scan/RegValueIndex.h"

#include <gtest/gtest.h>

#include <string>

#include "common/modReg.h"
#include "os/registry/Registry.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::PutText;

// Every key and value name the value passes may be handed, probed through one index (its listings
// shared across the cases, as in a pass) and through the value routines' own opens: a value the
// index calls missing is one neither routine finds, the caller's text is rewritten alike, and every
// missing value of a key that opens or not is told without an open.
TEST(RegValueIndexTest, AMissingValueIsOneTheValueRoutinesNeverFind) {
    vantrell::test::TestMachine m;
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", "Run", "c:\\evil.exe");
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", "", "default");
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil\\Inner", "Other", "x");
    PutText("HKEY_USERS\\" + win::CurrentUserSid() + "\\Software\\Toolbar", "Keep", "yes");
    PutText("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EvilSvc", "ImagePath", "evil.sys");
    vantrell::test::MakeKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty");
    const std::string longName(win::MAX_VALUE_NAME + 1, 'x');
    const struct {
        std::string key;
        std::string name;
        bool missing;  // told without an open
    } cases[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", "Run", false},
        {"hkey_local_machine\\software\\EVIL", "rUN", false},
        {"HKLM\\SOFTWARE\\Evil", "Run", false},
        {"HKLM\\SOFTWARE\\Evil", "Missing", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", "Run ", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", "R*", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", "Other", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", longName, true},
        // The key alone (its default value when read), and a name cut at a NUL: left to the open.
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", "", false},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty", "", false},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", std::string("Run\0x", 5), false},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil\\Inner", "Other", false},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Evil\\", "Run", false},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty", "Run", true},
        // Keys that do not open: every name is missing, the key alone too.
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing", "Run", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Nowhere\\Evil", "", true},
        {"HKPD\\SOFTWARE\\Evil", "Run", true},
        {"HKXX\\SOFTWARE\\Evil", "Run", true},
        {"", "Run", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\" + std::string(win::MAX_KEY_NAME + 1, 'k'), "Run", true},
        // The roots that stand for a key elsewhere, and the control set link.
        {"HKCU\\Software\\Toolbar", "KEEP", false},
        {"HKEY_USERS\\" + win::CurrentUserSid() + "\\SOFTWARE\\TOOLBAR", "Keep", false},
        {"HKEY_CURRENT_USER\\Software\\Toolbar", "Run", true},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EvilSvc", "ImagePath", false},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\EvilSvc", "imagepath", false},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EvilSvc", "Start", true},
    };
    RegValueIndex index;
    for (const auto& c : cases) {
        std::string viaIndex = c.key, viaExists = c.key, viaRead = c.key;
        const bool missing = index.ValueMissing(viaIndex, c.name);
        const bool exists = modReg::IsRegKey_ValueExist(viaExists, c.name) == 0;
        win::LONG type = 0;
        const std::string data = modReg::GetRegValue(viaRead, c.name, type);
        EXPECT_EQ(missing, c.missing) << c.key << " : " << c.name;
        if (missing) {
            EXPECT_FALSE(exists) << c.key << " : " << c.name;
            EXPECT_EQ(data, "") << c.key << " : " << c.name;
        }
        EXPECT_EQ(viaIndex, viaExists) << c.key;
        EXPECT_EQ(viaIndex, viaRead) << c.key;
    }
}

// A value the listing holds but that was removed since is left to the open, which misses it.
TEST(RegValueIndexTest, AValueTheListingHoldsIsAskedOfTheKeyItself) {
    vantrell::test::TestMachine m;
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", "Gone", "x");
    RegValueIndex index;
    std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil";
    ASSERT_FALSE(index.ValueMissing(key, "Gone"));
    vantrell::test::DeleteValue(key, "Gone");
    EXPECT_FALSE(index.ValueMissing(key, "Gone"));
    EXPECT_NE(modReg::IsRegKey_ValueExist(key, "Gone"), 0);
}

}  // namespace
