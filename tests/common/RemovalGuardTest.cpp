// The one rule of what may be removed, as the engine and the program both ask it.
#include "common/RemovalGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "os/registry/Registry.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;

// Passed to the fixture's guard inside a protected key path; the first test expects that key's
// InprocServer32 subkey refused as well, so everything below a protected key is covered.
const std::string kOwnClsid = "{709323C0-A178-4528-973E-0211E9A58B3E}";

// Each test gets a new machine m and a guard built from a folder and two key paths of its own. m
// is declared before guard, so by C++ member order the machine is constructed first and destroyed
// last. Tests set up files and keys through m before they ask the guard anything.
class RemovalGuardTest : public ::testing::Test {
protected:
    // Registers a file type: `extension`'s default value names `className`.
    static void SetClass(const char* extension, const char* className) {
        // RegCreateKeyEx opens the key if it exists and creates it otherwise, and 0 means success.
        // An ASSERT failing in this helper returns from SetClass only, so the calling test goes on
        // with the failure recorded.
        win::HKEY key = nullptr;
        ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CLASSES_ROOT, extension, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                                      &key, nullptr),
                  0);
        // The empty value name sets the key's default value. The size counts the terminating NUL,
        // as REG_SZ data does: for "txtedit" it is 7 + 1 = 8 bytes.
        ASSERT_EQ(win::RegSetValueEx(key, "", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(className),
                                     static_cast<win::DWORD>(std::strlen(className) + 1)),
                  0);
        // Only the handle is closed; the key stays in the machine's registry for the rest of the
        // test.
        win::RegCloseKey(key);
    }

    vantrell::test::TestMachine m;
    // The second list holds the key paths the guard treats as its own. They are spelled under
    // HKEY_CLASSES_ROOT, but one case reaches the second one through
    // HKEY_LOCAL_MACHINE\SOFTWARE\Classes in lower case and still expects it refused.
    RemovalGuard guard{"C:\\Program Files\\Vantrell",
                       {"HKEY_CLASSES_ROOT\\CLSID\\" + kOwnClsid, "HKEY_CLASSES_ROOT\\Engine.RemoveEngine"}};
};

// Roots under every name and the system's own first-level keys are refused; any other first-level
// key (a threat's ProgID, a vendor's key) may go.
TEST_F(RemovalGuardTest, KeysRefuseRootsAndTheSystemsOwnFirstLevelKeys) {
    // The current user's SID builds the profile names under HKEY_USERS, both the profile itself
    // and its "<sid>_Classes" key, so the cases follow whatever SID the machine reports.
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
    // A present result means refused, and streaming c.key names the failing case. A trailing "\"
    // and the short root name HKLM still refuse, and first-level names match in any case
    // ("system"). A path under an unknown root such as NOTAROOT is refused, not allowed.
    // BadBar.Toolbar is removable under all four class roots. A control byte inside a key name
    // does not refuse the key, unlike in file paths.
    for (const auto& c : cases) EXPECT_EQ(guard.KeyRefusal(c.key).has_value(), c.refused) << c.key;
}

// The system's own deeper keys, and every key above one, are refused whole in every profile; a
// value inside them, and a threat's own subkey below them, may go.
TEST_F(RemovalGuardTest, DeepSystemKeysAreRefusedWholeButTheirValuesAndAThreatsSubkeysMayGo) {
    // An editor took .txt over: its class now starts every .txt.
    SetClass(".txt", "txtedit");
    const std::string sid = win::CurrentUserSid();
    const std::string hklm = "HKEY_LOCAL_MACHINE\\";
    const std::string cv = "Microsoft\\Windows\\CurrentVersion";
    // The Winsock catalog path is kept whole, so one case can refuse the catalog key while
    // allowing an entry below it.
    const std::string catalog =
        "SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\Catalog_Entries";
    // Each case pairs a key that must be refused whole with one beside it or below it that may be
    // removed.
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
        {"HKEY_CLASSES_ROOT\\txtedit", "HKEY_CLASSES_ROOT\\BadBar.Toolbar"},
        {"HKEY_CLASSES_ROOT\\txtedit\\shell", "HKEY_CLASSES_ROOT\\txtedit\\shell\\BadVerb"},
        {"HKEY_CURRENT_USER\\Software\\Classes\\.txt", "HKEY_CURRENT_USER\\Software\\Classes\\BadBar.Toolbar"},
        {"HKEY_USERS\\" + sid + "_Classes\\txtedit",
         "HKEY_USERS\\" + sid + "_Classes\\CLSID\\{BAD00000-0000-0000-0000-000000000000}"},
    };
    // For each pair the key is checked first, then both paths as holders of a value. Names match
    // whole: SYSTEM\Select is refused but SYSTEM\ControlSet is not, and "Bad\Microsoft" under a
    // profile's Software is a vendor's key, not the system's. txtedit is refused because SetClass
    // made .txt name it, while BadBar.Toolbar beside it may go.
    for (const auto& c : cases) {
        EXPECT_TRUE(guard.KeyRefusal(c.refused).has_value()) << c.refused;
        EXPECT_FALSE(guard.KeyRefusal(c.allowed).has_value()) << c.allowed;
        // A value may be removed from any of these keys, refused or allowed, since refusing a key
        // here means refusing to remove the key whole.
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
    // Each path comes with whether FileRefusal must refuse it. This test writes no files of its
    // own, so the answer comes from the path.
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
    // Each name is protected in one folder only, in any case: regsvr32.exe and kernel32.dll in
    // system32, explorer.exe in the Windows folder. The same names in the other folder, or one
    // level deeper in system32\Bad, are allowed, so the folder must match exactly and not as a
    // prefix.
    for (const auto& c : cases) EXPECT_EQ(guard.FileRefusal(c.path).has_value(), c.refused) << c.path;
}

// Paths that are not plain absolute paths, drive roots, and the system, profile and guard folders
// are refused whether asked as a file or as a folder. A threat's folder and its files are not.
TEST_F(RemovalGuardTest, PathsRefuseWhatIsNoPlainPathAndTheSystemsAndProductsFolders) {
    // This is the kept file that the link made below lets a threat's folder reach.
    m.WriteFile("C:\\Keep\\precious.txt", "keep");
    m.WriteFile("C:\\Program Files\\Bad\\bad.exe", "bad");
    // The guard's own folder gets a real file, so its short-name case below names a file that
    // exists.
    m.WriteFile("C:\\Program Files\\Vantrell\\Engine.dll", "engine");
    // C:\Bad is made on the host side (m.Host gives the host path of a machine path), and
    // C:\Bad\link becomes a directory link to C:\Keep. The path C:\Bad\link\precious.txt therefore
    // reaches a kept file through a threat's folder, and the case below expects it refused.
    fs::create_directories(m.Host("C:\\Bad"));
    fs::create_directory_symlink(m.Host("C:\\Keep"), m.Host("C:\\Bad") / "link");
    // The same expectation holds for FileRefusal and FolderRefusal.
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
    // "" and "C:\" are refused, as are a relative path, a ".." step, a control byte, a "*" and a
    // name of 300 characters. "C:\Program Files" itself is refused, but "C:\Program Files\Bad"
    // below it is not. A name with "%" and blanks is an ordinary path and may go.
    for (const auto& c : cases) {
        EXPECT_EQ(guard.FileRefusal(c.path).has_value(), c.refused) << c.path;
        EXPECT_EQ(guard.FolderRefusal(c.path).has_value(), c.refused) << c.path;
    }
}

}  // namespace

namespace {

// Files are compared in their long form: a system file named by its short name, by its folder's
// or in any mix of them is refused as its long name is; a threat's file beside it goes under each
// name. A short name that names no file is refused, as it could name one made later.
TEST_F(RemovalGuardTest, FilesAreRefusedUnderTheirShortNamesAsUnderTheirLongOnes) {
    // The system files are written so that short names such as REGSVR~1.EXE resolve on the
    // machine. badmodule.dll and badtool.exe give a threat's file with a short name of the same
    // form beside them.
    m.WriteFile("C:\\WINDOWS\\system32\\regsvr32.exe", "system");
    m.WriteFile("C:\\WINDOWS\\system32\\kernel32.dll", "system");
    m.WriteFile("C:\\WINDOWS\\explorer.exe", "system");
    m.WriteFile("C:\\WINDOWS\\system32\\badmodule.dll", "bad");
    m.WriteFile("C:\\WINDOWS\\badtool.exe", "bad");
    m.WriteFile("C:\\Program Files\\Vantrell\\Engine.dll", "engine");
    // This is a threat's folder with a blank in its name, reached as BADTOO~1 in the cases.
    m.WriteFile("C:\\Bad Tools\\knote.exe", "bad");
    // Each case pairs a name that must be refused with one that may go.
    const struct {
        std::string refused;
        std::string allowed;
    } cases[] = {
        {"C:\\WINDOWS\\system32\\REGSVR~1.EXE", "C:\\WINDOWS\\system32\\BADMOD~1.DLL"},
        {"C:\\WINDOWS\\SYSTEM~1\\REGSVR~1.EXE", "C:\\WINDOWS\\SYSTEM~1\\BADMOD~1.DLL"},
        {"c:\\windows\\system~1\\regsvr~1.exe", "c:\\windows\\system~1\\badmod~1.dll"},
        {"C:/WINDOWS/SYSTEM~1/REGSVR~1.EXE", "C:/WINDOWS/SYSTEM~1/badmodule.dll"},
        {"C:\\WINDOWS\\SYSTEM~1\\regsvr32.exe", "C:\\WINDOWS\\system32\\badmodule.dll"},
        {"C:\\WINDOWS\\SYSTEM~1\\KERNEL~1.DLL", "C:\\WINDOWS\\SYSTEM~1\\BadModule.DLL"},
        {"C:\\WINDOWS\\EXPLOR~1.EXE", "C:\\WINDOWS\\BADTOO~1.EXE"},
        {"C:\\PROGRA~1\\Vantrell\\ENGINE~1.DLL", "C:\\BADTOO~1\\knote.exe"},
        {"C:\\WINDOWS\\SYSTEM~1\\", "C:\\BADTOO~1\\"},
        {"C:\\WINDOWS\\system32\\NOSUCH~1.EXE", "C:\\WINDOWS\\system32\\nosuch.exe"},
        {"C:\\BADTOO~1\\NOSUCH~1\\a.exe", "C:\\Bad Tools\\Gone\\a.exe"},
    };
    // C:\WINDOWS\SYSTEM~1\REGSVR~1.EXE resolves to system32\regsvr32.exe and is refused, also with
    // forward slashes or in lower case, while BADMOD~1.DLL in the same folder is badmodule.dll and
    // may go. NOSUCH~1.EXE names no file and is refused, but nosuch.exe, not in short form, may
    // go. An unresolved short folder part, NOSUCH~1 under BADTOO~1, refuses the whole path.
    for (const auto& c : cases) {
        EXPECT_TRUE(guard.FileRefusal(c.refused).has_value()) << c.refused;
        EXPECT_FALSE(guard.FileRefusal(c.allowed).has_value()) << c.allowed;
    }
    // As folders, SYSTEM~1\NOSUCH~1 names nothing and is refused, while BADTOO~1 resolves to
    // C:\Bad Tools and may go.
    EXPECT_TRUE(guard.FolderRefusal("C:\\WINDOWS\\SYSTEM~1\\NOSUCH~1").has_value());
    EXPECT_FALSE(guard.FolderRefusal("C:\\BADTOO~1").has_value());
}

// Only a name of a short name's form (a stem, "~", digits, an extension of at most three
// characters) can stand for another file: a missing one is refused, a missing name that merely
// holds a "~" is not, in a folder and as a folder.
TEST_F(RemovalGuardTest, AMissingNameIsRefusedOnlyInAShortNamesForm) {
    // C:\shared is made to exist, so each case below turns on its last name alone, apart from the
    // missing NOSHAR~3 folder.
    m.WriteFile("C:\\shared\\keep.txt", "keep");
    // The same expectation holds for FileRefusal and FolderRefusal.
    const struct {
        std::string path;
        bool refused;
    } cases[] = {
        {"C:\\WINDOWS\\Temp\\~DF1234.tmp", false},
        {"C:\\shared\\~x.exe", false},
        {"C:\\shared\\~$thesis.doc", false},
        {"C:\\shared\\report~final.html", false},
        {"C:\\shared\\~1~\\a.exe", false},
        {"C:\\shared\\~\\a.exe", false},
        {"C:\\shared\\NOSUCH~1.EXE", true},
        {"C:\\shared\\nosuc~12.exe", true},
        {"C:\\shared\\~1", true},
        {"C:\\shared\\NOSUCH~1\\a.exe", true},
        {"C:\\NOSHAR~3\\~x.exe", true},
    };
    // The form is an optional stem, "~", digits, then an optional extension. "~1" and
    // "nosuc~12.exe" fit it and are refused. "~DF1234.tmp" (letters after "~"),
    // "report~final.html", "~1~" and "~" do not fit, so they may go. In C:\NOSHAR~3\~x.exe the
    // missing folder has the form, so the path is refused even though its file name does not.
    for (const auto& c : cases) {
        EXPECT_EQ(guard.FileRefusal(c.path).has_value(), c.refused) << c.path;
        EXPECT_EQ(guard.FolderRefusal(c.path).has_value(), c.refused) << c.path;
    }
}

// The system's own keys one level and more below the first-level ones, under every name of their
// root, beside a threat's own key there.
TEST_F(RemovalGuardTest, TheSystemsOwnDeeperKeysAreRefusedUnderEveryNameAndAThreatsBesideThemGo) {
    // A threat's file type .evl is registered, naming class evlfile, as the counterpart of .txt
    // and exefile in the cases. Unlike .txt, naming a class does not make .evl's class refused:
    // evlfile below may go.
    SetClass(".evl", "evlfile");
    const std::string sid = win::CurrentUserSid();
    const std::string hklm = "HKEY_LOCAL_MACHINE\\";
    // This is the catalog path after the control set's name, ending in "\" so an entry name can be
    // appended.
    const std::string catalog = "\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\Catalog_Entries\\";
    // Each case pairs a system key refused under one root spelling with a threat's key that may
    // go.
    const struct {
        std::string refused;
        std::string allowed;
    } cases[] = {
        // The class keys of the system's file types, their verbs and their extensions.
        {hklm + "SOFTWARE\\Classes\\exefile\\shell\\open\\command", hklm + "SOFTWARE\\Classes\\exefile\\shell\\EvilVerb"},
        {"HKEY_CLASSES_ROOT\\exefile\\shell\\open", "HKEY_CLASSES_ROOT\\exefile\\shell\\open\\command\\EvilSub"},
        {"hkcr\\EXEFILE\\Shell\\", "HKCR\\evlfile\\shell\\open\\command"},
        {"HKEY_CURRENT_USER\\Software\\Classes\\exefile\\shell", "HKEY_CURRENT_USER\\Software\\Classes\\evlfile"},
        {"HKEY_USERS\\" + sid + "_Classes\\batfile\\shell\\open\\command", "HKEY_USERS\\" + sid + "_Classes\\evlfile\\"},
        {"HKEY_CLASSES_ROOT\\.txt", "HKEY_CLASSES_ROOT\\.evl"},
        {"HKCR\\.TXT\\", "HKCR\\.Evl\\"},
        {hklm + "SOFTWARE\\Classes\\.txt", hklm + "SOFTWARE\\Classes\\.evl"},
        {"HKEY_USERS\\" + sid + "\\Software\\Classes\\.txt", "HKEY_USERS\\" + sid + "\\Software\\Classes\\.evl"},
        // The system's services, in every control set.
        {hklm + "SYSTEM\\ControlSet001\\Services\\Schedule", hklm + "SYSTEM\\ControlSet001\\Services\\EvilSvc"},
        {hklm + "SYSTEM\\CurrentControlSet\\Services\\SharedAccess", hklm + "SYSTEM\\CurrentControlSet\\Services\\EvilSvc"},
        {"hklm\\system\\currentcontrolset\\services\\wuauserv\\", "hklm\\system\\currentcontrolset\\services\\evilsvc\\"},
        {hklm + "SYSTEM\\ControlSet002\\Services\\W32Time", hklm + "SYSTEM\\ControlSet002\\Services\\EvilSvc\\Parameters"},
        {hklm + "SYSTEM\\ControlSet001\\Services\\W32Time\\Parameters",
         hklm + "SYSTEM\\ControlSet001\\Services\\W32Time\\Parameters\\EvilSub"},
        {hklm + "SYSTEM\\CurrentControlSet\\Services\\RemoteRegistry", hklm + "SYSTEM\\ControlSet001\\Services\\Remote"},
        // The Winsock catalog's own entries; a threat's entry after them.
        {hklm + "SYSTEM\\CurrentControlSet" + catalog + "000000000001", hklm + "SYSTEM\\CurrentControlSet" + catalog + "000000000012"},
        {hklm + "SYSTEM\\ControlSet001" + catalog + "000000000004", hklm + "SYSTEM\\ControlSet001" + catalog + "000000000005"},
        // Control Panel, in every profile.
        {"HKEY_CURRENT_USER\\Control Panel\\International", "HKEY_CURRENT_USER\\Control Panel\\EvilPanel"},
        {"HKCU\\control panel\\international\\", "HKCU\\Control Panel\\International\\EvilSub"},
        {"HKEY_USERS\\.DEFAULT\\Control Panel\\International", "HKEY_USERS\\.DEFAULT\\Control Panel\\EvilPanel"},
        {"HKEY_USERS\\" + sid + "\\Control Panel\\International", "HKEY_USERS\\" + sid + "\\Control Panel\\EvilPanel"},
        // The start-up keys and what a fresh machine lists as installed, beside a threat's own.
        {hklm + "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", hklm + "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\EvilSub"},
        {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\EvilSub\\"},
        {hklm + "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\IE40",
         hklm + "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\EvilApp"},
    };
    // Root names match in full or short form, in any case, with or without a trailing "\", so
    // "hkcr\EXEFILE\Shell\" is refused. A threat's verb, class, service, panel or start-up subkey
    // beside the system's may go, and so may a key nested below a refused one, such as
    // open\command\EvilSub. Names match whole: Services\Remote may go while RemoteRegistry is
    // refused, and catalog entry 000000000012 may go while 000000000001 is refused.
    for (const auto& c : cases) {
        EXPECT_TRUE(guard.KeyRefusal(c.refused).has_value()) << c.refused;
        EXPECT_FALSE(guard.KeyRefusal(c.allowed).has_value()) << c.allowed;
    }
}

// Every key of a fresh machine's registry (the system's own, each and every one) is refused whole.
TEST(RemovalGuardFreshMachine, EveryKeyOfAFreshMachineIsRefused) {
    // Five kinds of machine are checked, each built fresh with its own registry.
    for (const win::OsKind os : {win::OsKind::Xp, win::OsKind::Win2000, win::OsKind::Nt4, win::OsKind::Win98,
                                 win::OsKind::Me}) {
        vantrell::test::TestMachine m(os);
        // Every failure inside this iteration is tagged with the machine's folder, so a failing
        // key names the machine it came from.
        SCOPED_TRACE(m.Folder().string());
        // No own keys are given, so every refusal must come from the guard's system rules alone.
        RemovalGuard guard{"C:\\Program Files\\Vantrell", {}};
        std::vector<std::string> keys;
        // walk is a std::function so the lambda can call itself through the captured reference,
        // and it is assigned before its first call. For each subkey it records the full path,
        // opens the key for reading, descends into it and closes the handle afterwards.
        const std::function<void(win::HKEY, const std::string&)> walk = [&](win::HKEY key, const std::string& path) {
            // This buffer holds one key name: 256 bytes fits the registry's 255-character key-name
            // limit plus the NUL.
            char name[256];
            for (win::DWORD i = 0;; ++i) {
                // RegEnumKeyEx reads size as the buffer's length and writes back the name's
                // length, so it must be reset before every call.
                win::DWORD size = sizeof name;
                // Index i counts up from 0, and the first nonzero return, normally when no subkey
                // is left, ends this level.
                if (win::RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
                // The length written back bounds the name, so the NUL is not searched for.
                const std::string below = path + "\\" + std::string(name, size);
                keys.push_back(below);
                win::HKEY sub = nullptr;
                // An ASSERT failing here returns from this call of the lambda only, ending the
                // walk of that level while the outer levels continue.
                ASSERT_EQ(win::RegOpenKeyEx(key, std::string(name, size).c_str(), 0, win::KEY_READ, &sub), 0) << below;
                walk(sub, below);
                win::RegCloseKey(sub);
            }
        };
        // Only these three roots are walked, so each key is checked under its HKEY_LOCAL_MACHINE,
        // HKEY_USERS or HKEY_CURRENT_CONFIG name.
        walk(win::HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE");
        walk(win::HKEY_USERS, "HKEY_USERS");
        walk(win::HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG");
        // A deep class key must have been found, so an empty or cut-short walk cannot pass by
        // checking nothing. Failing, this ASSERT ends the test before the remaining machines.
        ASSERT_NE(std::find(keys.begin(), keys.end(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\exefile\\shell\\open\\command"),
                  keys.end());
        // Every key found, at any depth, must be refused whole.
        for (const std::string& key : keys) EXPECT_TRUE(guard.KeyRefusal(key).has_value()) << key;
    }
}

}  // namespace
