/*
 * Pins down how modFileFolder turns folder macros such as %WIN% in a path into folders, and how it
 * fills its folder tables from a simulated machine. Each test builds a TestMachine, fills a table
 * through InitDirPaths or assigns entries directly, and checks CleanDirString, the folder getters
 * and the separate Program copy against it. The tables outlive a fixture, so TearDown empties
 * both. The error reporter installed in SetUp records every report, so a test can demand none or
 * exactly one.
 */
#include "common/modFileFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/ErrorTrap.h"
#include "os/processes/SystemInfo.h"
#include "os/registry/Registry.h"
#include "os/shell/CsidlFolders.h"
#include "tests/support/TestMachine.h"

namespace {

using modFileFolder::DIR_PATHS;
using vantrell::test::TestMachine;

// One call to the error reporter: the name of the method that reported and the extra text passed
// with it.
struct Reported {
    std::string method;
    std::string extra;
};

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before every test body so each error that CleanDirString or a getter reports
        // lands in reported; the RuntimeError itself is not kept.
        vantrell::SetErrorReporter([this](const win::RuntimeError&, const std::string& m, const std::string& x) {
            reported.push_back({m, x});
        });
    }
    void TearDown() override {
        // The lambda captures this, so it must be removed before the fixture is destroyed; a later
        // report would otherwise write through a dangling pointer.
        vantrell::SetErrorReporter(nullptr);
        // Both tables are reached by reference and keep what a test put in them, so each is reset
        // to a default-constructed DIR_PATHS for the next test on this thread.
        modFileFolder::DirPaths() = DIR_PATHS();
        modFileFolder::Program::DirPaths() = DIR_PATHS();
    }
    std::vector<Reported> reported;
};

// Writes a REG_SZ value under a full path such as HKEY_LOCAL_MACHINE\..., creating the key when
// absent; the size passed counts the terminating NUL, hence text.size() + 1.
void SetString(const std::string& keyPath, const std::string& name, const std::string& text) {
    win::HKEY root = nullptr;
    std::string subKey;
    ASSERT_TRUE(win::SplitRegistryPath(keyPath, root, subKey));
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    ASSERT_EQ(win::RegSetValueEx(key, name.c_str(), 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(text.c_str()),
                                 static_cast<win::DWORD>(text.size() + 1)),
              0);
    win::RegCloseKey(key);
}

// A table whose every entry is distinct, so each macro shows which entry it took.
DIR_PATHS DistinctTable() {
    DIR_PATHS d;
    d.Desktop = "C:\\Desk";
    d.Programs = "C:\\Progs";
    d.Personal = "C:\\Docs";
    d.Favorites = "C:\\Favs";
    d.UserProfile = "C:\\PROFILE";
    d.Startup = "C:\\Startup";
    d.Recent = "C:\\Recent";
    d.SendTo = "C:\\SendTo";
    d.StartMenu = "C:\\Menu";
    d.DesktopDirectory = "C:\\DeskDir";
    d.Fonts = "C:\\Fonts";
    d.CommonStartMenu = "C:\\All\\Menu";
    d.CommonPrograms = "C:\\All\\Progs";
    d.CommonStartup = "C:\\All\\Startup";
    d.CommonDesktopDirectory = "C:\\All\\Desk";
    d.AppData = "C:\\AppData";
    d.CommonFavorites = "C:\\All\\Favs";
    d.InternetCache = "C:\\Cache";
    d.Cookies = "C:\\Cookies";
    d.History = "C:\\Local\\History";
    // Windows sits on D:, so %ROOT%, which takes the drive of this entry, reads "D:" while %C%
    // still reads "C:".
    d.Windows = "D:\\WinNT";
    d.System = "D:\\WinNT\\system32";
    // The trailing backslash is kept, so "%TMP%\x" comes out with a doubled backslash in
    // CleanDirStringRules.
    d.Temp = "C:\\Tmp\\";
    d.ProgramFiles = "C:\\Program Files";
    d.CommonFiles = "C:\\Program Files\\Common";
    d.DownloadedProgramFiles = "D:\\WinNT\\Downloaded";
    d.LocalSettings = "C:\\Local";
    d.CommonDocuments = "C:\\All\\Documents";
    return d;
}

TEST_F(FolderTest, EveryMacroExpandsToItsEntry) {
    TestMachine m;
    modFileFolder::DirPaths() = DistinctTable();
    // Each macro gets a distinct folder, so taking the wrong entry shows. The tail after the macro
    // comes back upper-cased while the folder keeps its case: "%PF%\Some App\x.exe" gives
    // "C:\Program Files\SOME APP\X.EXE".
    const struct {
        const char* macro;
        const char* folder;
    } cases[] = {
        {"%WIN%", "D:\\WinNT"},
        {"%SYS%", "D:\\WinNT\\system32"},
        {"%PF%", "C:\\Program Files"},
        {"%CF%", "C:\\Program Files\\Common"},
        {"%TMP%", "C:\\Tmp\\"},
        {"%AD%", "C:\\AppData"},
        {"%DESKTOP%", "C:\\Desk"},
        {"%PROGRAMS%", "C:\\Progs"},
        {"%PERSONAL%", "C:\\Docs"},
        {"%FAVORITES%", "C:\\Favs"},
        {"%STARTUP%", "C:\\Startup"},
        {"%STARTMENU%", "C:\\Menu"},
        {"%DESKTOPDIRECTORY%", "C:\\DeskDir"},
        {"%COMMON_STARTMENU%", "C:\\All\\Menu"},
        {"%COMMON_PROGRAMS%", "C:\\All\\Progs"},
        {"%COMMON_STARTUP%", "C:\\All\\Startup"},
        {"%COMMON_DESKTOPDIRECTORY%", "C:\\All\\Desk"},
        {"%COMMON_FAVORITES%", "C:\\All\\Favs"},
        {"%C%", "C:"},
        {"%ROOT%", "D:"},
        {"%USERPROFILE%", "C:\\PROFILE"},
        {"%DOWNLOADED_PF%", "D:\\WinNT\\Downloaded"},
        {"%FONTS%", "C:\\Fonts"},
        {"%SEND_TO%", "C:\\SendTo"},
        {"%RECENT%", "C:\\Recent"},
        {"%INTERNET_CACHE%", "C:\\Cache"},
        {"%HISTORY%", "C:\\Local\\History"},
        {"%LOCAL_SETTINGS%", "C:\\Local"},
        {"%COMMON_DOCUMENTS%", "C:\\All\\Documents"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modFileFolder::CleanDirString(std::string(c.macro) + "\\Some App\\x.exe"),
                  std::string(c.folder) + "\\SOME APP\\X.EXE")
            << c.macro;
    }
    // No macro counts as an error, including %C% and %ROOT%, which have no entry of their own.
    EXPECT_TRUE(reported.empty());
}

TEST_F(FolderTest, CleanDirStringRules) {
    TestMachine m;
    modFileFolder::DirPaths() = DistinctTable();
    // With Windows on C: the cases below read "C:\WINDOWS". %WIN% comes before %TMP% and %C% in
    // the table's order, and several cases rely on that.
    modFileFolder::DirPaths().Windows = "C:\\WINDOWS";
    // The cases show these rules. A path with no "%" comes back untouched and not upper-cased.
    // Otherwise the first macro in table order found anywhere, in any case, is replaced at each of
    // its places and the tail is upper-cased. A "%" that starts no known macro, as in "%COOKIES%"
    // or "100%", gives "". Trace "%TMP%\%WIN%\x": %WIN% is found first, giving
    // "%TMP%\C:\WINDOWS\X".
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\Program Files\\Some App\\x.dll", "C:\\Program Files\\Some App\\x.dll"},  // no "%": as it was
        {"%win%\\system32\\x.dll", "C:\\WINDOWS\\SYSTEM32\\X.DLL"},
        {"%TMP%\\%WIN%\\x", "%TMP%\\C:\\WINDOWS\\X"},  // only the first macro of the table
        {"%WIN%\\a\\%WIN%\\b", "C:\\WINDOWS\\A\\C:\\WINDOWS\\B"},
        {"%TMP%\\x.tmp", "C:\\Tmp\\\\X.TMP"},
        {"%FOO%\\x.exe", ""},
        {"%COOKIES%\\x.txt", ""},
        {"100%", ""},
        {"%%win%\\x", "%C:\\WINDOWS\\X"},  // a name begins at any "%", not only the first
        {"%1%2%3%4%5%6%7%8%9%\\%WIN%\\x", "%1%2%3%4%5%6%7%8%9%\\C:\\WINDOWS\\X"},  // past many signs
        {"%1%2%3%4%5%6%7%8%9%", ""},
        {"%X%WIN%\\x", "%XC:\\WINDOWS\\X"},       // a name may begin at the sign that ends another piece
        {"%C%\\%WIN%\\x", "%C%\\C:\\WINDOWS\\X"},  // the table's order, not the path's
        {"%WIN", ""},                                 // no sign after the name
        {"%WIN%WIN%\\x", "C:\\WINDOWSWIN%\\X"},    // names that overlap: the first is replaced
    };
    // Each failure message names the path that failed.
    for (const auto& c : cases) EXPECT_EQ(modFileFolder::CleanDirString(c.path), c.expected) << c.path;
    EXPECT_TRUE(reported.empty());
}

// A caller cleaning many paths keeps one room: what it held before never shows through, and a
// folder put in is not searched again for the macro it replaced.
TEST_F(FolderTest, CleanDirStringIntoARoomKeptFromPathToPath) {
    TestMachine m;
    modFileFolder::DirPaths() = DistinctTable();
    // The Windows entry holds its own macro, so if inserted text were searched again "%WIN%" would
    // expand without end; the cases expect one copy per place.
    modFileFolder::DirPaths().Windows = "C:\\%WIN%";
    // Upper-casing touches only a to z: the ASCII neighbours of the letter ranges ('`', '{', '@',
    // '[') and bytes from 0x7f up are expected unchanged.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"%win%\\a\\%WIN%\\b", "C:\\%WIN%\\A\\C:\\%WIN%\\B"},
        {"x", "x"},
        {"%TMP%\\x.tmp", "C:\\Tmp\\\\X.TMP"},
        {"%FOO%\\a long path that leaves a long text behind", ""},
        {"%ROOT%", "C:"},
        {"%C%%C%", "C:C:"},
        {"", ""},
        {"%WIN%", "C:\\%WIN%"},
        // Letters only, in every place of the words the path is upper-cased by.
        {"%win%\\`az{@[AZ\xe1\xfa_~\x7f\x80-a.b", "C:\\%WIN%\\`AZ{@[AZ\xe1\xfa_~\x7f\x80-A.B"},
        {"%win%\\abcdefghijklmnopqrstuvwxyz", "C:\\%WIN%\\ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    };
    // Longer than every expected result, so any tail the two-argument form failed to overwrite
    // would show in the comparison.
    std::string room = "left over from a path before, longer than any of these";
    for (const auto& c : cases) {
        // The two-argument form writes its result into room, and the next check requires the
        // one-argument form to agree on every path, the empty one included.
        modFileFolder::CleanDirString(c.path, room);
        EXPECT_EQ(room, c.expected) << c.path;
        EXPECT_EQ(modFileFolder::CleanDirString(c.path), c.expected) << c.path;
    }
    // The room may be the path itself.
    room = "%win%\\x";
    // Source and destination are the same string here, and the result must still come out whole.
    modFileFolder::CleanDirString(room, room);
    EXPECT_EQ(room, "C:\\%WIN%\\X");
    EXPECT_TRUE(reported.empty());
}

TEST_F(FolderTest, EachThreadHasItsOwnTable) {
    TestMachine m;
    modFileFolder::InitDirPaths();
    EXPECT_EQ(modFileFolder::CleanDirString("%WIN%\\x.exe"), "C:\\WINDOWS\\X.EXE");
    std::string other;
    // InitDirPaths filled only the calling thread's table. The new thread's Windows entry is
    // empty, so %WIN% becomes empty text and leaves "\X.EXE", not the "" an unknown macro gives.
    std::thread([&] { other = modFileFolder::CleanDirString("%WIN%\\x.exe"); }).join();
    EXPECT_EQ(other, "\\X.EXE");
}

// Names one DIR_PATHS entry by member pointer, with its name for the failure message and the value
// it must hold.
struct Expected {
    std::string DIR_PATHS::*entry;
    const char* name;
    const char* value;
};

void ExpectTable(const DIR_PATHS& d, const std::vector<Expected>& expected) {
    for (const auto& e : expected) EXPECT_EQ(d.*(e.entry), e.value) << e.name;
}

// #name turns the member's name into the label. The const char* values from (p + ...).c_str()
// point into temporaries, which live until the ExpectTable call returns because they belong to its
// full expression.
#define ENTRY(name, value) Expected{&DIR_PATHS::name, #name, value}

TEST_F(FolderTest, InitDirPathsOnAnXpMachine) {
    TestMachine m({win::OsKind::Xp, "Ann"});
    modFileFolder::InitDirPaths();
    const std::string p = "C:\\Documents and Settings\\Ann";
    const std::string all = "C:\\Documents and Settings\\All Users";
    // On XP only UserProfile comes back upper-cased; the other entries keep the case the machine
    // reports.
    ExpectTable(modFileFolder::DirPaths(),
                {
                    ENTRY(Windows, "C:\\WINDOWS"),
                    ENTRY(System, "C:\\WINDOWS\\system32"),
                    ENTRY(ProgramFiles, "C:\\Program Files"),
                    ENTRY(CommonFiles, "C:\\Program Files\\Common Files"),
                    ENTRY(Desktop, (p + "\\Desktop").c_str()),
                    ENTRY(Programs, (p + "\\Start Menu\\Programs").c_str()),
                    ENTRY(Personal, (p + "\\My Documents").c_str()),
                    ENTRY(Favorites, (p + "\\Favorites").c_str()),
                    ENTRY(UserProfile, "C:\\DOCUMENTS AND SETTINGS\\ANN"),
                    ENTRY(Startup, (p + "\\Start Menu\\Programs\\Startup").c_str()),
                    ENTRY(Recent, (p + "\\Recent").c_str()),
                    ENTRY(SendTo, (p + "\\SendTo").c_str()),
                    ENTRY(StartMenu, (p + "\\Start Menu").c_str()),
                    ENTRY(DesktopDirectory, (p + "\\Desktop").c_str()),
                    ENTRY(NetHood, (p + "\\NetHood").c_str()),
                    ENTRY(Fonts, "C:\\WINDOWS\\Fonts"),
                    ENTRY(Templates, (p + "\\Templates").c_str()),
                    ENTRY(CommonStartMenu, (all + "\\Start Menu").c_str()),
                    ENTRY(CommonPrograms, (all + "\\Start Menu\\Programs").c_str()),
                    ENTRY(CommonStartup, (all + "\\Start Menu\\Programs\\Startup").c_str()),
                    ENTRY(CommonDesktopDirectory, (all + "\\Desktop").c_str()),
                    ENTRY(AppData, (p + "\\Application Data").c_str()),
                    ENTRY(PrintHood, (p + "\\PrintHood").c_str()),
                    ENTRY(CommonFavorites, (all + "\\Favorites").c_str()),
                    ENTRY(InternetCache, (p + "\\Local Settings\\Temporary Internet Files").c_str()),
                    ENTRY(Cookies, (p + "\\Cookies").c_str()),
                    ENTRY(History, (p + "\\Local Settings\\History").c_str()),
                    ENTRY(DownloadedProgramFiles, "C:\\WINDOWS\\Downloaded Program Files"),
                    ENTRY(LocalSettings, (p + "\\Local Settings").c_str()),
                    ENTRY(CommonDocuments, (all + "\\Documents").c_str()),
                });
    // Temp's value is not pinned here; only its trailing backslash is checked.
    const std::string temp = modFileFolder::DirPaths().Temp;
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '\\') << "Temp keeps the backslash Windows gives it";
    EXPECT_TRUE(reported.empty());
}

TEST_F(FolderTest, InitDirPathsOnWindows98AndNt) {
    {
        TestMachine m({win::OsKind::Win98, "User"});
        modFileFolder::InitDirPaths();
        // On Windows 98, UserProfile and LocalSettings both hold the Windows folder, and System is
        // "SYSTEM", not "system32".
        ExpectTable(modFileFolder::DirPaths(), {
                                                   ENTRY(Windows, "C:\\WINDOWS"),
                                                   ENTRY(System, "C:\\WINDOWS\\SYSTEM"),
                                                   ENTRY(Favorites, "C:\\WINDOWS\\Favorites"),
                                                   ENTRY(UserProfile, "C:\\WINDOWS"),
                                                   ENTRY(Personal, "C:\\My Documents"),
                                                   ENTRY(History, "C:\\WINDOWS\\History"),
                                                   ENTRY(LocalSettings, "C:\\WINDOWS"),
                                               });
        // The tail is upper-cased while the entry keeps "C:\WINDOWS", giving
        // "C:\WINDOWS\DESKTOP\X.LNK".
        EXPECT_EQ(modFileFolder::CleanDirString("%USERPROFILE%\\Desktop\\x.lnk"), "C:\\WINDOWS\\DESKTOP\\X.LNK");
    }
    {
        TestMachine m({win::OsKind::Win2000, "Bob"});
        modFileFolder::InitDirPaths();
        ExpectTable(modFileFolder::DirPaths(), {
                                                   ENTRY(Windows, "C:\\WINNT"),
                                                   ENTRY(System, "C:\\WINNT\\system32"),
                                                   ENTRY(UserProfile, "C:\\DOCUMENTS AND SETTINGS\\BOB"),
                                               });
        EXPECT_EQ(modFileFolder::CleanDirString("%ROOT%\\x"), "C:\\X");
        // "system32" stays in lower case because it comes from the entry; only the text after the
        // macro is upper-cased.
        EXPECT_EQ(modFileFolder::CleanDirString("%SYS%\\drivers\\etc\\hosts"), "C:\\WINNT\\system32\\DRIVERS\\ETC\\HOSTS");
    }
}

// A system that cannot tell its Windows folder gives "C:\WINDOWS"; one that cannot tell its system
// folder gives the table's Windows entry and "\system32", on every system and in both tables.
TEST_F(FolderTest, TheWindowsAndSystemFoldersFallBack) {
    // Its destructor clears both simulated failures when the test ends, even a test that failed,
    // so later tests see both folders again.
    struct KnownAgain {
        ~KnownAgain() { win::SetSystemFoldersUnknownForTesting(false, false); }
    } knownAgain;
    const struct {
        win::OsKind os;
        bool windowsUnknown, systemUnknown;
        const char* windows;
        const char* system;
    } cases[] = {
        {win::OsKind::Win2000, false, false, "C:\\WINNT", "C:\\WINNT\\system32"},
        {win::OsKind::Win2000, true, false, "C:\\WINDOWS", "C:\\WINNT\\system32"},
        {win::OsKind::Win2000, false, true, "C:\\WINNT", "C:\\WINNT\\system32"},
        {win::OsKind::Win2000, true, true, "C:\\WINDOWS", "C:\\WINDOWS\\system32"},
        {win::OsKind::Win98, false, true, "C:\\WINDOWS", "C:\\WINDOWS\\system32"},
        {win::OsKind::Xp, true, true, "C:\\WINDOWS", "C:\\WINDOWS\\system32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(win::OsKindName(c.os)) + (c.windowsUnknown ? " windows unknown" : "") +
                     (c.systemUnknown ? " system unknown" : ""));
        TestMachine m({c.os, "User"});
        // Set after the machine is built and before both InitDirPaths calls read the folders.
        // Win2000 with only the Windows folder unknown gives "C:\WINDOWS" and keeps the machine's
        // "C:\WINNT\system32". With both unknown, the system folder becomes "C:\WINDOWS\system32",
        // built on the fallback.
        win::SetSystemFoldersUnknownForTesting(c.windowsUnknown, c.systemUnknown);
        modFileFolder::InitDirPaths();
        modFileFolder::Program::InitDirPaths();
        for (const DIR_PATHS* d : {&modFileFolder::DirPaths(), &modFileFolder::Program::DirPaths()}) {
            EXPECT_EQ(d->Windows, c.windows);
            EXPECT_EQ(d->System, c.system);
        }
        EXPECT_EQ(modFileFolder::GetWindowsFolder(), c.windows);
        EXPECT_EQ(modFileFolder::CleanDirString("%SYS%\\x.dll"), std::string(c.system) + "\\X.DLL");
        // %ROOT% reads "C:" in every case, since the real and the fallback Windows folders are
        // both on C:.
        EXPECT_EQ(modFileFolder::CleanDirString("%ROOT%\\x"), "C:\\X");
    }
    // The system folder falls back on the calling thread's own entry, empty on a new thread.
    TestMachine m;
    win::SetSystemFoldersUnknownForTesting(false, true);
    modFileFolder::InitDirPaths();
    std::string other;
    // The new thread's Windows entry is empty, so its fallback is "" followed by "\system32".
    std::thread([&] { other = modFileFolder::GetSystemFolder(); }).join();
    EXPECT_EQ(other, "\\system32");
    EXPECT_EQ(modFileFolder::GetSystemFolder(), "C:\\WINDOWS\\system32");
    EXPECT_TRUE(reported.empty()) << "a fallback is no error";
}

TEST_F(FolderTest, SpecialFoldersAreCreatedAndUnknownOnesAreEmpty) {
    TestMachine m;
    const std::string sendTo = "C:\\Documents and Settings\\User\\SendTo";
    // Removed first, so the check below proves that getFolderIDLocation creates the folder rather
    // than finding one already there.
    std::filesystem::remove_all(m.Host(sendTo));
    EXPECT_EQ(modFileFolder::getFolderIDLocation(win::CSIDL_SENDTO), sendTo);
    EXPECT_TRUE(std::filesystem::is_directory(m.Host(sendTo)));
    // An id the machine cannot resolve gives "" and no report.
    EXPECT_EQ(modFileFolder::getFolderIDLocation(0x3F), "");
    EXPECT_TRUE(reported.empty()) << "a folder Windows cannot resolve is no error";
}

TEST_F(FolderTest, RegistryFoldersLoseTheirTrailingBackslash) {
    TestMachine m;
    const std::string cv = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    // Leading and trailing blanks plus a trailing backslash, all of which the expectation below
    // requires to be dropped.
    SetString(cv, "ProgramFilesDir", " D:\\Apps\\ ");
    SetString(cv, "CommonFilesDir", "D:\\Apps\\Common ");
    EXPECT_EQ(modFileFolder::GetProgramFilesFolder(), "D:\\Apps");
    EXPECT_EQ(modFileFolder::getCommonFilesFolder(), "D:\\Apps\\Common ") << "no backslash: the value as read";
    win::HKEY key = nullptr;
    // substr(19) drops "HKEY_LOCAL_MACHINE\" (18 letters and the backslash), since RegOpenKeyEx
    // takes the root as a separate handle.
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, (cv.substr(19) + "\\Internet Settings").c_str(), 0,
                                win::KEY_ALL_ACCESS, &key),
              0);
    // With ActiveXCache gone, getDownloadedPF has nothing to read and gives "" without a report.
    win::RegDeleteValue(key, "ActiveXCache");
    win::RegCloseKey(key);
    EXPECT_EQ(modFileFolder::getDownloadedPF(), "");
    EXPECT_TRUE(reported.empty());
}

TEST_F(FolderTest, TheProgramsCopyKeepsPathsWithoutAKnownMacro) {
    TestMachine m({win::OsKind::Xp, "Ann"});
    // Only the Program copy is filled here, so the engine's table stays as TearDown left it.
    modFileFolder::Program::InitDirPaths();
    const auto& d = modFileFolder::Program::DirPaths();
    EXPECT_EQ(d.Windows, "C:\\WINDOWS");
    EXPECT_EQ(d.ProgramFiles, "C:\\Program Files");
    EXPECT_EQ(d.UserProfile, "") << "the program's table has no UserProfile entry";
    EXPECT_EQ(modFileFolder::DirPaths().Windows, "") << "the engine's table is apart";
    // Emptying Favorites shows that a macro whose entry is empty stays in the path.
    modFileFolder::Program::DirPaths().Favorites = "";
    // Unlike the engine's CleanDirString, an unknown macro leaves the whole path unchanged instead
    // of giving "". %USERPROFILE% still expands though the table lacks that entry, and its folder
    // keeps its case.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"%win%\\x.dll", "C:\\WINDOWS\\X.DLL"},
        {"%FOO%\\x.exe", "%FOO%\\x.exe"},
        {"C:\\Some\\x.exe", "C:\\Some\\x.exe"},
        {"%FAVORITES%", "%FAVORITES%"},  // nothing but a macro whose entry is empty
        {"%USERPROFILE%\\Cookies", "C:\\Documents and Settings\\Ann\\COOKIES"},
    };
    for (const auto& c : cases) EXPECT_EQ(modFileFolder::Program::CleanDirString(c.path), c.expected) << c.path;
    EXPECT_EQ(modFileFolder::Program::GetUserProfileFolder(), "C:\\Documents and Settings\\Ann");
    EXPECT_TRUE(reported.empty());
}

TEST_F(FolderTest, TheProgramsUserProfileFailsOnWindows98) {
    TestMachine m({win::OsKind::Win98, "User"});
    modFileFolder::Program::InitDirPaths();
    EXPECT_EQ(modFileFolder::Program::DirPaths().System, "C:\\WINDOWS\\SYSTEM");
    // GetUserProfileFolder throws here. CleanDirString below catches the error, reports it once
    // under its own name with empty extra text, and gives "".
    EXPECT_THROW(modFileFolder::Program::GetUserProfileFolder(), win::RuntimeError);
    EXPECT_EQ(modFileFolder::Program::CleanDirString("%USERPROFILE%\\x"), "");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].method, "CleanDirString");
    EXPECT_EQ(reported[0].extra, "");
}

}  // namespace
