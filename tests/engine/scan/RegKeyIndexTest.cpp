#include "engine/scan/RegKeyIndex.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "common/modReg.h"
#include "os/registry/Registry.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::MakeKey;

// Every path the key pass may be handed, probed through one index (its listings shared across the
// cases, as in a pass) and through a plain open: both give the same answer and the same rewritten
// text.
TEST(RegKeyIndexTest, AnswersAndRewritesAsAnOpenWould) {
    vantrell::test::TestMachine m;
    MakeKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil");
    MakeKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil\\Inner");
    MakeKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Star*Key");
    MakeKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\EvilClass");
    MakeKey("HKEY_USERS\\" + win::CurrentUserSid() + "\\Software\\Toolbar");
    MakeKey("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EvilSvc");
    const std::string longName(win::MAX_KEY_NAME + 1, 'x');
    const struct {
        std::string path;
        bool exists;
        std::string rewritten;  // empty: as given
    } cases[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil", true, ""},
        {"hkey_local_machine\\software\\eVIL", true, ""},
        {"HKLM\\SOFTWARE\\Evil\\Inner", true, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil\\Inner"},
        {"hklm\\SOFTWARE\\Missing", false, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Nowhere\\Evil", false, ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil\\Missing", false, ""},
        // Wildcards are plain characters to an open.
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Ev*", false, ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Star*Key", true, ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Star?Key", false, ""},
        // Empty parts and a trailing "\" are skipped by the registry.
        {"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Evil\\", true, ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing\\", false, ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Evil\\\\Inner", true, ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil\\\\Missing", false, ""},
        // Roots alone, and roots that are never opened or not known.
        {"HKLM", true, "HKEY_LOCAL_MACHINE"},
        {"HKEY_USERS\\", true, ""},
        {"HKPD\\SOFTWARE\\Evil", false, "HKEY_PERFORMANCE_DATA\\SOFTWARE\\Evil"},
        {"HKXX\\SOFTWARE\\Evil", false, ""},
        {"", false, ""},
        // The roots that stand for a key elsewhere, and the same keys by that path.
        {"HKCR\\EvilClass", true, "HKEY_CLASSES_ROOT\\EvilClass"},
        {"HKEY_CLASSES_ROOT\\evilclass", true, ""},
        {"HKEY_CLASSES_ROOT\\Evil", false, ""},
        {"HKCU\\Software\\Toolbar", true, "HKEY_CURRENT_USER\\Software\\Toolbar"},
        {"HKEY_USERS\\" + win::CurrentUserSid() + "\\SOFTWARE\\TOOLBAR", true, ""},
        {"HKEY_CURRENT_USER\\Software\\Evil", false, ""},
        // The control set link, listed by its parent, and the keys through it.
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet", true, ""},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EvilSvc", true, ""},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\EvilSvc", true, ""},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Missing", false, ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\" + longName, false, ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\" + longName + "\\Evil", false, ""},
    };
    // Forwards and backwards: each root's form follows others, and itself in another case.
    RegKeyIndex index;
    const size_t count = std::size(cases);
    for (size_t n = 0; n < 2 * count; ++n) {
        const auto& c = cases[n < count ? n : 2 * count - 1 - n];
        std::string viaIndex = c.path;
        std::string viaOpen = c.path;
        EXPECT_EQ(index.KeyExists(viaIndex), c.exists) << c.path;
        EXPECT_EQ(modReg::IsRegKey_ValueExist(viaOpen, "") == 0, c.exists) << c.path;
        EXPECT_EQ(viaIndex, c.rewritten.empty() ? c.path : c.rewritten) << c.path;
        EXPECT_EQ(viaIndex, viaOpen) << c.path;
    }
}

// A parent listed before a key under it was removed still finds only what an open finds.
TEST(RegKeyIndexTest, AKeyTheListingHoldsIsOpenedItself) {
    vantrell::test::TestMachine m;
    MakeKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone");
    RegKeyIndex index;
    std::string path = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone";
    ASSERT_TRUE(index.KeyExists(path));
    vantrell::test::DeleteKeyTree("HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone");
    EXPECT_FALSE(index.KeyExists(path));
}

}  // namespace
