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
TEST_F(RemovalGuardTest, KeysRefuseRootsAndTheSystemsOwnFirstLevelKeys) {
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
        {"HKEY_CLASSES_ROOT\\txtfile", true},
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

// The system's own deeper keys, and every key above one, are refused whole in every profile; a
// value inside them, and a threat's own subkey below them, may go.
TEST_F(RemovalGuardTest, DeepSystemKeysAreRefusedWholeButTheirValuesAndAThreatsSubkeysMayGo) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CLASSES_ROOT, ".vbad", 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
              0);
    ASSERT_EQ(win::RegSetValueEx(key, "", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>("vbadfile"), 9), 0);
    win::RegCloseKey(key);
    const std::string sid = win::CurrentUserSid();
    const std::string hklm = "HKEY_LOCAL_MACHINE\\";
    const std::string cv = "Microsoft\\Windows\\CurrentVersion";
    const std::string catalog =
        "SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\Catalog_Entries";
    const struct {
        std::string refused;  // removed whole
        std::string allowed;  // beside it
    } cases[] = {
        {hklm + "SYSTEM\\ControlSet001", hklm + "SYSTEM\\ControlSet001\\Services\\BadSvc"},
        {hklm + "SYSTEM\\ControlSet002\\Control", hklm + "SYSTEM\\ControlSet002\\Control\\BadKey"},
        {hklm + "SYSTEM\\CurrentControlSet", hklm + "SYSTEM\\CurrentControlSet\\Services\\BadSvc\\Parameters"},
        {hklm + "SYSTEM\\CurrentControlSet\\Services", hklm + "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\BadKey"},
        {hklm + "SYSTEM\\CurrentControlSet\\Enum", hklm + "SYSTEM\\BadKey"},
        {hklm + catalog, hklm + catalog + "\\000000000012"},
        {hklm + "SYSTEM\\Select", hklm + "SYSTEM\\ControlSet"},
        {hklm + "SOFTWARE\\Microsoft", hklm + "SOFTWARE\\Microsoft\\BadKey"},
        {hklm + "SOFTWARE\\Microsoft\\Windows", hklm + "SOFTWARE\\Microsoft\\Windows\\BadKey"},
        {hklm + "SOFTWARE\\" + cv, hklm + "SOFTWARE\\" + cv + "\\BadKey"},
        {hklm + "SOFTWARE\\" + cv + "\\Run", hklm + "SOFTWARE\\" + cv + "\\Run\\BadSub"},
        {hklm + "SOFTWARE\\" + cv + "\\RunOnce", hklm + "SOFTWARE\\" + cv + "\\RunOnce\\BadSub"},
        {hklm + "SOFTWARE\\" + cv + "\\Policies", hklm + "SOFTWARE\\" + cv + "\\Policies\\BadKey"},
        {hklm + "SOFTWARE\\" + cv + "\\Explorer\\Browser Helper Objects",
         hklm + "SOFTWARE\\" + cv + "\\Explorer\\Browser Helper Objects\\{BAD00000-0000-0000-0000-000000000000}"},
        {hklm + "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
         hklm + "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\BadKey"},
        {hklm + "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
         hklm + "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify\\BadHook"},
        {"HKEY_CURRENT_USER\\Software\\Microsoft", "HKEY_CURRENT_USER\\Software\\Microsoft\\BadKey"},
        {"HKEY_CURRENT_USER\\Software\\" + cv + "\\Run", "HKEY_CURRENT_USER\\Software\\" + cv + "\\Run\\BadSub"},
        {"HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main",
         "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Toolbar\\BadBand"},
        {"HKEY_USERS\\.DEFAULT\\Software\\" + cv + "\\RunOnce", "HKEY_USERS\\.DEFAULT\\Software\\BadVendor"},
        {"HKEY_USERS\\" + sid + "\\Software\\Microsoft\\Windows", "HKEY_USERS\\" + sid + "\\Software\\Bad\\Microsoft"},
        {"HKEY_CLASSES_ROOT\\.txt", "HKEY_CLASSES_ROOT\\.txt\\BadHandler"},
        {"HKEY_CLASSES_ROOT\\.vbad", "HKEY_CLASSES_ROOT\\BadBar.Toolbar"},
        {"HKEY_CLASSES_ROOT\\vbadfile", "HKEY_CLASSES_ROOT\\vbadfile\\shell\\BadVerb"},
        {"HKEY_CURRENT_USER\\Software\\Classes\\.txt", "HKEY_CURRENT_USER\\Software\\Classes\\BadBar.Toolbar"},
        {"HKEY_USERS\\" + sid + "_Classes\\vbadfile",
         "HKEY_USERS\\" + sid + "_Classes\\CLSID\\{BAD00000-0000-0000-0000-000000000000}"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(guard.KeyRefusal(c.refused).has_value()) << c.refused;
        EXPECT_FALSE(guard.KeyRefusal(c.allowed).has_value()) << c.allowed;
        EXPECT_FALSE(guard.ValueRefusal(c.refused).has_value()) << c.refused;
        EXPECT_FALSE(guard.ValueRefusal(c.allowed).has_value()) << c.allowed;
    }
    // A root and the first-level keys keep their values too.
    for (const char* first : {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE\\SOFTWARE", "HKEY_CURRENT_USER\\Software",
                                     "HKEY_CLASSES_ROOT\\CLSID", "NOTAROOT\\Software"})
        EXPECT_TRUE(guard.ValueRefusal(first).has_value()) << first;
}

// The system's own files in the Windows and system folders are refused under any name; the same
// names elsewhere, and other files there, are not.
TEST_F(RemovalGuardTest, TheSystemsOwnFilesAreRefused) {
    const struct {
        std::string path;
        bool refused;
    } cases[] = {
        {"C:\\WINDOWS\\system32\\regsvr32.exe", true},
        {"c:\\windows\\SYSTEM32\\REGSVR32.EXE", true},
        {"C:\\WINDOWS\\system32\\kernel32.dll", true},
        {"C:\\WINDOWS\\system32\\drivers\\etc\\hosts", true},
        {"C:\\WINDOWS\\explorer.exe", true},
        {"C:\\WINDOWS\\regsvr32.exe", false},
        {"C:\\WINDOWS\\svchost.exe", false},
        {"C:\\WINDOWS\\system32\\explorer.exe", false},
        {"C:\\WINDOWS\\system32\\bad.dll", false},
        {"C:\\WINDOWS\\system32\\Bad\\regsvr32.exe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(guard.FileRefusal(c.path).has_value(), c.refused) << c.path;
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
