/*
 * Tests modFileFolder::Program: the hosts-file cleanup, the folder listing, cutting a path down to
 * its program folder, and the list of application folders. Each HostsTest installs an error
 * reporter that records the method name of every report, so a test can check that a failure is
 * reported once under "FixHostsFile" and that a success reports nothing. The hosts tests write the
 * file, run FixHostsFile, then compare the content, the inode and the names in the file's folder.
 * The inode tells a replacement by rename apart from no write at all. TearDown removes the
 * reporter again.
 */
#include "program/modules/modFileFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "os/files/FileAttributes.h"
#include "program/modules/ProgramConfig.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

// The hosts path on the default machine; the Windows 98 test uses another one.
constexpr const char* kHosts = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";

class HostsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the method name is kept; the error and the extra text are dropped, so tests compare
        // plain lists such as {"FixHostsFile"}.
        vantrell::SetErrorReporter([this](const win::RuntimeError&, const std::string& method, const std::string&) {
            reported.push_back(method);
        });
    }
    // The reporter captures `this`, so it must go before the fixture is destroyed, or a later
    // report would push into a vector that no longer exists.
    void TearDown() override { vantrell::SetErrorReporter(nullptr); }

    // An inode stays the same when a file is left alone and changes when another file is renamed
    // over it.
    ino_t Inode(const char* path) const { return vantrell::test::InodeOf(m.Host(path)); }
    // Names of the files in the hosts file's folder.
    std::vector<std::string> EtcFiles() const { return vantrell::test::FileNamesIn(m.Host(kHosts).parent_path()); }

    TestMachine m;
    std::vector<std::string> reported;
};

TEST_F(HostsTest, DropsOnlyEntriesThatNameAListedHost) {
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"comment, empty and blank lines stay; a listed host in capitals goes",
         "# hosts\r\n\r\n  \r\n127.0.0.1 VANTRELL.EXAMPLE\r\n127.0.0.1 localhost\r\n",
         "# hosts\r\n\r\n  \r\n127.0.0.1 localhost\r\n"},
        {"a comment naming a listed host stays", "# see vantrell.example\r\n127.0.0.1 www.vantrell.example\r\n",
         "# see vantrell.example\r\n"},
        {"a listed word inside a longer host name is another host",
         "127.0.0.1 notvantrell.example\r\n127.0.0.1 vantrell.example.test\r\n127.0.0.1 vantrell.example\r\n",
         "127.0.0.1 notvantrell.example\r\n127.0.0.1 vantrell.example.test\r\n"},
        {"any host of the entry counts, its comment does not",
         "127.0.0.1 localhost vantrell.example\r\n127.0.0.1 localhost # vantrell.example\r\n",
         "127.0.0.1 localhost # vantrell.example\r\n"},
        {"tabs, a trailing dot and sub-domains",
         "0.0.0.0\tupdate.vantrell-update.example\r\n0.0.0.0 vantrellsoft.example.\r\n10.0.0.1 intranet\r\n",
         "10.0.0.1 intranet\r\n"},
        {"an address alone or a line with blanks before its '#' names no host",
         "vantrell.example\r\n   # vantrell.example\r\n127.0.0.1 vantrell.example\r\n",
         "vantrell.example\r\n   # vantrell.example\r\n"},
        {"line ends stay as they were, the last line may have none",
         "1.1.1.1 a\n2.2.2.2 b\r\n127.0.0.1 vantrell.example\n3.3.3.3 c", "1.1.1.1 a\n2.2.2.2 b\r\n3.3.3.3 c"},
        {"the last line goes with or without its line end", "1.1.1.1 a\r\n127.0.0.1 vantrell.example",
         "1.1.1.1 a\r\n"},
    };
    for (const auto& c : cases) {
        m.WriteFile(kHosts, c.before);
        modFileFolder::Program::FixHostsFile();
        EXPECT_EQ(m.ReadFile(kHosts), c.after) << c.what;
    }
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(EtcFiles(), std::vector<std::string>{"hosts"}) << "no temporary file is left";
}

// Neither an empty file nor one whose only listed host sits in a comment has anything to drop, and
// an unchanged inode shows no new file was put in its place.
TEST_F(HostsTest, AFileWithNothingToDropIsNotWritten) {
    for (const std::string content : {"", "127.0.0.1 localhost\r\n\r\n# vantrell.example\r\n"}) {
        m.WriteFile(kHosts, content);
        const ino_t before = Inode(kHosts);
        modFileFolder::Program::FixHostsFile();
        EXPECT_EQ(Inode(kHosts), before) << content;
        EXPECT_EQ(m.ReadFile(kHosts), content);
    }
    EXPECT_TRUE(reported.empty());
}

// A read-only, hidden file still gets replaced. The new inode proves it came in by rename, and
// masking with just those two bits checks that both attributes came back.
TEST_F(HostsTest, TheNewFileTakesThePlaceOfTheOldKeepingItsAttributes) {
    m.WriteFile(kHosts, "127.0.0.1 localhost\r\n127.0.0.1 vantrell.example\r\n");
    ASSERT_TRUE(win::SetFileAttributes(kHosts, win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN));
    const ino_t before = Inode(kHosts);
    modFileFolder::Program::FixHostsFile();
    EXPECT_EQ(m.ReadFile(kHosts), "127.0.0.1 localhost\r\n");
    EXPECT_NE(Inode(kHosts), before) << "replaced by a rename, never rewritten in place";
    const win::DWORD attributes = win::GetFileAttributes(kHosts);
    EXPECT_EQ(attributes & (win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN),
              win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(reported.empty());
}

// With no hosts file, the cleanup reports once and creates nothing, not even a temporary file, so
// the folder stays empty.
TEST_F(HostsTest, AMissingFileIsReportedAndNotCreated) {
    fs::remove(m.Host(kHosts));
    modFileFolder::Program::FixHostsFile();
    EXPECT_EQ(reported, std::vector<std::string>{"FixHostsFile"});
    EXPECT_TRUE(EtcFiles().empty());
}

// A hosts file past the largest that is read is reported and left as it is, as an unreadable one.
TEST_F(HostsTest, AFileTooLargeToReadIsReportedAndLeftAsItWas) {
    // Growing the file to one byte past kMaxHostsFileSize pads it with zero bytes. The same inode
    // and size afterwards show it was neither replaced nor cut.
    m.WriteFile(kHosts, "127.0.0.1 evil.example\r\n");
    fs::resize_file(m.Host(kHosts), modFileFolder::Program::kMaxHostsFileSize + 1);
    const ino_t before = Inode(kHosts);
    modFileFolder::Program::FixHostsFile();
    EXPECT_EQ(reported, std::vector<std::string>{"FixHostsFile"});
    EXPECT_EQ(Inode(kHosts), before);
    EXPECT_EQ(fs::file_size(m.Host(kHosts)), modFileFolder::Program::kMaxHostsFileSize + 1);
}

TEST_F(HostsTest, AFolderThatTakesNoNewFileLeavesTheHostsFileAsItWas) {
    // Making the folder read and execute only for its owner stops a new file from being created in
    // it, but root ignores those bits.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    const std::string content = "127.0.0.1 vantrell.example\r\n";
    m.WriteFile(kHosts, content);
    const fs::path etc = m.Host(kHosts).parent_path();
    fs::permissions(etc, fs::perms::owner_read | fs::perms::owner_exec);
    modFileFolder::Program::FixHostsFile();
    // Full owner rights come back right after the call and before any check, so nothing after it
    // runs against the locked folder.
    fs::permissions(etc, fs::perms::owner_all);
    EXPECT_EQ(m.ReadFile(kHosts), content);
    EXPECT_EQ(reported, std::vector<std::string>{"FixHostsFile"});
    EXPECT_EQ(EtcFiles(), std::vector<std::string>{"hosts"});
}

TEST_F(HostsTest, AFailedWriteLeavesTheHostsFileAsItWasAndNoTemporaryFile) {
    const std::string content = "127.0.0.1 localhost.localdomain.lan\r\n127.0.0.1 vantrell.example\r\n";
    m.WriteFile(kHosts, content);
    // The cleaned file cannot be written.
    vantrell::test::WhileFilesCannotGrowPast(16, [] { modFileFolder::Program::FixHostsFile(); });
    EXPECT_EQ(m.ReadFile(kHosts), content);
    EXPECT_EQ(reported, std::vector<std::string>{"FixHostsFile"});
    EXPECT_EQ(EtcFiles(), std::vector<std::string>{"hosts"});
}

TEST_F(HostsTest, TheListCanBeSetForTheMachine) {
    vantrell::test::PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrell", "Hosts Word List", "Mine.Test  other.test ");
    EXPECT_EQ(vantrell::HostsWordList(), (std::vector<std::string>{"mine.test", "other.test"}));
    m.WriteFile(kHosts, "1.1.1.1 vantrell.example\r\n1.1.1.1 www.mine.test\r\n");
    modFileFolder::Program::FixHostsFile();
    EXPECT_EQ(m.ReadFile(kHosts), "1.1.1.1 vantrell.example\r\n");

    vantrell::test::PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrell", "Hosts Word List", "  ");
    EXPECT_EQ(vantrell::HostsWordList().front(), "vantrell.example") << "an empty setting keeps the shipped list";
}

// On Windows 98 the file is hosts.sam in the Windows folder, and the same cleanup rewrites it.
TEST(Hosts98, TheHostsFileOfWindows98IsInTheWindowsFolder) {
    TestMachine m(win::OsKind::Win98);
    EXPECT_EQ(modFileFolder::Program::HostsFilePath(), "C:\\WINDOWS\\hosts.sam");
    m.WriteFile("C:\\WINDOWS\\hosts.sam", "127.0.0.1 vantrell.example\r\n127.0.0.1 localhost\r\n");
    modFileFolder::Program::FixHostsFile();
    EXPECT_EQ(m.ReadFile("C:\\WINDOWS\\hosts.sam"), "127.0.0.1 localhost\r\n");
}

// The folder holds two top-level files, a folder named like an .inf file with a file in it, and
// another folder with an .inf file inside. Results are full paths, each preceded by '*'. With
// "*.inf" the pattern matches top-level entries only, a.inf and the lang.inf folder, and recursion
// then lists everything below a matched folder (x.txt) but nothing below "other" (y.inf). With
// bNoRecurse set, those deeper paths are dropped. "*.*" gives all top entries first, then the
// contents of each folder. The folder argument gets a trailing backslash added in place unless it
// is empty. No match, a missing folder or an empty argument give "".
TEST(ProgramFileList, ThePatternPicksTheTopFolderEntriesOnly) {
    TestMachine m;
    m.WriteFile("C:\\P\\a.inf", "a");
    m.WriteFile("C:\\P\\b.txt", "b");
    m.WriteFile("C:\\P\\lang.inf\\x.txt", "x");
    m.WriteFile("C:\\P\\other\\y.inf", "y");
    const struct {
        const char* folder;
        bool bNoRecurse;
        const char* pattern;
        std::string expected;
        const char* folderAfter;
    } cases[] = {
        {"C:\\P", false, "*.inf", "*C:\\P\\a.inf*C:\\P\\lang.inf*C:\\P\\lang.inf\\x.txt", "C:\\P\\"},
        {"C:\\P\\", true, "*.inf", "*C:\\P\\a.inf*C:\\P\\lang.inf", "C:\\P\\"},
        {"C:\\P", false, "*.*",
         "*C:\\P\\a.inf*C:\\P\\b.txt*C:\\P\\lang.inf*C:\\P\\other*C:\\P\\lang.inf\\x.txt*C:\\P\\other\\y.inf",
         "C:\\P\\"},
        {"C:\\P", false, "*.doc", "", "C:\\P\\"},
        {"C:\\Missing", false, "*.*", "", "C:\\Missing\\"},
        {"", false, "*.*", "", ""},
    };
    for (const auto& c : cases) {
        std::string folder = c.folder;
        EXPECT_EQ(modFileFolder::Program::GetAllFilesFolders(folder, c.bNoRecurse, c.pattern), c.expected)
            << c.folder << " " << c.pattern;
        EXPECT_EQ(folder, c.folderAfter);
    }
}

// The path is kept up to the first folder below "Program Files", matched in any case, so
// "C:\Program Files\Vendor\App\app.exe" becomes "C:\Program Files\Vendor". The bare folder comes
// back as given, with or without its trailing backslash. Any other path, "Program Files (x86)"
// included, gives "".
TEST(CutToProgramFolder, KeepsThePathUpToTheFolderBelowProgramFiles) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"D:\\program files\\A\\B", "D:\\program files\\A"},
        {"C:\\Program Files\\Vendor\\App\\app.exe", "C:\\Program Files\\Vendor"},
        {"C:\\Program Files", "C:\\Program Files"},
        {"C:\\Program Files\\", "C:\\Program Files\\"},
        {"C:\\Windows\\x.exe", ""},
        {"C:\\Program Files (x86)\\A", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(modFileFolder::Program::CutToProgramFolder(c.path), c.expected) << c.path;
}

// Three application folders exist on disk, and three registry values point into Program Files: one
// path with doubled backslashes, one uninstall command inside a subfolder, and one to a folder
// that does not exist. The result has 14 slots in a fixed order. A filled slot holds the path cut
// to the folder below Program Files, and a slot whose folder is missing is "". Slot 3 comes out
// with single backslashes, and slot 8 is filled from the folder on disk with no registry value
// set.
TEST(AppFoldersList, GivesTheInstalledApplicationsFolders) {
    TestMachine m;
    for (const char* folder : {"C:\\Program Files\\Adobe\\Photoshop 8", "C:\\Program Files\\Mozilla Firefox",
                               "C:\\Program Files\\Microsoft Visual Studio\\Common"}) {
        fs::create_directories(m.Host(folder));
    }
    vantrell::test::PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Adobe\\Photoshop\\8.0", "ApplicationPath",
                            "C:\\\\Program Files\\\\Adobe\\\\Photoshop 8\\\\");
    vantrell::test::PutText(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Visual Studio 6.0 Enterprise "
        "Edition",
        "UninstallString", "C:\\Program Files\\Microsoft Visual Studio\\Common\\setup.exe");
    vantrell::test::PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Adobe\\Photoshop\\9.0", "ApplicationPath",
                            "C:\\Program Files\\Gone\\Photoshop 9\\");
    const std::vector<std::string> folders = modFileFolder::Program::GetAppFoldersList();
    ASSERT_EQ(folders.size(), 14u);
    EXPECT_EQ(folders[0], "C:\\Program Files\\Microsoft Visual Studio");
    EXPECT_EQ(folders[3], "C:\\Program Files\\Adobe");
    EXPECT_EQ(folders[4], "") << "a folder that does not exist";
    EXPECT_EQ(folders[8], "C:\\Program Files\\Mozilla Firefox");
    EXPECT_EQ(folders[13], "");
}

}  // namespace
