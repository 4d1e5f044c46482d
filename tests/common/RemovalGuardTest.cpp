// The one rule of what may be removed, as the engine and the program both ask it.
#include "common/RemovalGuard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "os/registry/Registry.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;

const std::string kOwnClsid = "{709323C0-A178-4528-973E-0211E9A58B3E}";

class RemovalGuardTest : public ::testing::Test {
protected:
    vantrell::test::TestMachine m;
    RemovalGuard guard{"C:\\Program Files\\Vantrell",
                       {"HKEY_CLASSES_ROOT\\CLSID\\" + kOwnClsid, "HKEY_CLASSES_ROOT\\Engine.RemoveEngine"}};
};

// Roots under every name and the system's own first-level keys are refused; any other first-level
// key (a threat's ProgID, a vendor's key) may go.
TEST_F(RemovalGuardTest, KeysRefuseRootsAndTheSystemsOwnFirstLevelOnly) {
    const std::string sid = win::CurrentUserSid();
    const struct {
        std::string key;
        bool refused;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE", true},
        {"HKLM\\", true},
        {"HKEY_CLASSES_ROOT", true},
        {"HKEY_CURRENT_USER", true},
        {"HKEY_USERS", true},
        {"HKEY_CURRENT_CONFIG", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE", true},
        {"HKEY_LOCAL_MACHINE\\system", true},
        {"HKEY_LOCAL_MACHINE\\SAM", true},
        {"HKEY_LOCAL_MACHINE\\SECURITY", true},
        {"HKEY_LOCAL_MACHINE\\HARDWARE", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes", true},
        {"HKEY_CLASSES_ROOT\\CLSID", true},
        {"HKEY_CLASSES_ROOT\\Interface", true},
        {"HKEY_CLASSES_ROOT\\TypeLib", true},
        {"HKEY_CLASSES_ROOT\\AppID", true},
        {"HKEY_CLASSES_ROOT\\*", true},
        {"HKEY_CLASSES_ROOT\\Directory", true},
        {"HKEY_CLASSES_ROOT\\Folder", true},
        {"HKEY_CLASSES_ROOT\\Drive", true},
        {"HKEY_CLASSES_ROOT\\exefile", true},
        {"HKEY_CLASSES_ROOT\\.exe", true},
        {"HKEY_LOCAL_MACHINE\\software\\classes\\clsid\\", true},
        {"HKEY_CURRENT_USER\\Software", true},
        {"HKEY_CURRENT_USER\\Control Panel", true},
        {"HKEY_CURRENT_USER\\Environment", true},
        {"HKEY_USERS\\" + sid, true},
        {"HKEY_USERS\\" + sid + "\\Software", true},
        {"HKEY_USERS\\.DEFAULT", true},
        {"HKEY_USERS\\.DEFAULT\\Control Panel", true},
        {"HKEY_CURRENT_USER\\Software\\Classes", true},
        {"HKEY_CURRENT_USER\\Software\\Classes\\CLSID", true},
        {"HKEY_USERS\\" + sid + "_Classes\\Interface", true},
        {"HKEY_CURRENT_CONFIG\\Software", true},
        {"NOTAROOT\\Software\\A", true},
        {"HKEY_CLASSES_ROOT\\CLSID\\" + kOwnClsid + "\\InprocServer32", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\engine.removeengine", true},
        {"HKEY_CLASSES_ROOT\\BadBar.Toolbar", false},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\BadBar.Toolbar", false},
        {"HKEY_CURRENT_USER\\Software\\Classes\\BadBar.Toolbar", false},
        {"HKEY_USERS\\" + sid + "_Classes\\BadBar.Toolbar", false},
        {"HKEY_CLASSES_ROOT\\CLSID\\{BAD00000-0000-0000-0000-000000000000}", false},
        {"HKEY_LOCAL_MACHINE\\BadKey", false},
        {"HKEY_CURRENT_USER\\BadVendor", false},
        {"HKEY_CURRENT_USER\\Software\\BadVendor", false},
        {"HKEY_USERS\\.DEFAULT\\Software\\Bad", false},
        {"HKEY_CURRENT_USER\\Software\\Dots\x01Key", false},
    };
    for (const auto& c : cases) EXPECT_EQ(guard.KeyRefusal(c.key).has_value(), c.refused) << c.key;
}

TEST_F(RemovalGuardTest, PathsRefuseWhatIsNoPlainPathAndTheSystemsAndProductsFolders) {
    m.WriteFile("C:\\Keep\\precious.txt", "keep");
    m.WriteFile("C:\\Program Files\\Bad\\bad.exe", "bad");
    m.WriteFile("C:\\Program Files\\Vantrell\\Engine.dll", "engine");
    fs::create_directories(m.Host("C:\\Bad"));
    fs::create_directory_symlink(m.Host("C:\\Keep"), m.Host("C:\\Bad") / "link");
    const struct {
        std::string path;
        bool refused;
    } cases[] = {
        {"", true},
        {"C:\\", true},
        {"relative\\a.exe", true},
        {"C:\\Dir\\..\\WINDOWS\\a.exe", true},
        {"C:\\a\x01.exe", true},
        {"C:\\a*.exe", true},
        {"C:\\" + std::string(300, 'a'), true},
        {"C:\\WINDOWS", true},
        {"c:\\windows\\system32\\", true},
        {"C:\\Program Files", true},
        {"C:\\Documents and Settings", true},
        {"C:\\Program Files\\Vantrell", true},
        {"C:\\PROGRA~1\\Vantrell\\Engine.dll", true},
        {"C:\\Bad\\link\\precious.txt", true},
        {"C:\\Program Files\\Bad", false},
        {"C:\\Program Files\\Bad\\bad.exe", false},
        {"C:\\WINDOWS\\system32\\bad.dll", false},
        {"C:\\Bad\\100% free.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(guard.FileRefusal(c.path).has_value(), c.refused) << c.path;
        EXPECT_EQ(guard.FolderRefusal(c.path).has_value(), c.refused) << c.path;
    }
}

}  // namespace
