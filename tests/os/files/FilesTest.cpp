/*
 * Tests a Windows-style file layer run over a host folder, checking each win:: call's result and
 * last error, then the host files through std::filesystem. Every test builds its own TestMachine:
 * WriteFile and ReadFile work on Windows paths, Host maps a Windows path to its host path, and
 * Folder gives the machine's own host folder, whose drive_c holds drive C. Tests cover attributes,
 * deletion, folders, permissions under any umask, copy and move, short and long names, the lock on
 * a running image, links and bad names, and calls that must act on a name exactly as it stands on
 * disk beside a twin that differs only in case.
 */
#include "os/files/Files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "os/files/FileAttributes.h"
#include "os/files/FileHandles.h"
#include "os/files/FileSystemObject.h"
#include "os/files/PrivateProfile.h"
#include "os/files/SafeWrite.h"
#include "os/processes/KernelObject.h"
#include "os/types/WinError.h"
#include "tests/support/TestMachine.h"

// Declared so that posix_spawn below can hand the test process's own environment to the child.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

TEST(FileAttributes, KeepReadOnlyInTheWriteBitAndTheRestInTheDatabase) {
    TestMachine m;
    m.WriteFile("C:\\Data\\a.txt", "a");
    // Lookup ignores case, so "C:\\data\\A.TXT" finds the file written as "C:\\Data\\a.txt"; a
    // file just written reports ARCHIVE alone.
    EXPECT_EQ(win::GetFileAttributes("C:\\data\\A.TXT"), win::FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(win::GetFileAttributes("C:\\Data"), win::FILE_ATTRIBUTE_DIRECTORY);

    ASSERT_TRUE(win::SetFileAttributes("C:\\Data\\a.txt", win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN |
                                                              win::FILE_ATTRIBUTE_SYSTEM));
    // READONLY shows on the host as the owner write bit cleared, while HIDDEN and SYSTEM leave no
    // mark in the host mode.
    EXPECT_EQ(fs::status(m.Host("C:\\Data\\a.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(win::GetFileAttributes("C:\\Data\\a.txt"),
              win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM);

    // FILE_ATTRIBUTE_NORMAL clears every flag; it reads back as NORMAL rather than 0, and the
    // owner write bit returns.
    ASSERT_TRUE(win::SetFileAttributes("C:\\Data\\a.txt", win::FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(win::GetFileAttributes("C:\\Data\\a.txt"), win::FILE_ATTRIBUTE_NORMAL);
    EXPECT_NE(fs::status(m.Host("C:\\Data\\a.txt")).permissions() & fs::perms::owner_write, fs::perms::none);

    ASSERT_TRUE(win::SetFileAttributes("C:\\Data", win::FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(win::GetFileAttributes("C:\\Data"), win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_HIDDEN);
    // Once a folder flag is set, the machine's folder holds machine.db, where flags other than
    // read-only are checked to be kept.
    EXPECT_TRUE(fs::exists(m.Folder() / "machine.db"));

    // A missing file in an existing folder gives ERROR_FILE_NOT_FOUND; a missing folder on the way
    // gives ERROR_PATH_NOT_FOUND instead.
    EXPECT_EQ(win::GetFileAttributes("C:\\Data\\missing.txt"), win::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(win::GetFileAttributes("C:\\Nowhere\\missing.txt"), win::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(win::SetFileAttributes("C:\\Data\\missing.txt", win::FILE_ATTRIBUTE_HIDDEN));
}

TEST(FileAttributes, FollowTheFileWhenItMovesAndGoWithIt) {
    TestMachine m;
    m.WriteFile("C:\\Data\\a.txt", "a");
    ASSERT_TRUE(win::SetFileAttributes("C:\\Data\\a.txt", win::FILE_ATTRIBUTE_HIDDEN));
    // Moving the parent folder carries the hidden flag of the file inside it to the file's new
    // path.
    ASSERT_TRUE(win::MoveFile("C:\\Data", "C:\\Moved"));
    EXPECT_EQ(win::GetFileAttributes("C:\\Moved\\a.txt"), win::FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(win::DeleteFile("C:\\Moved\\a.txt"));
    // A file made again at the path of a deleted one must not inherit the deleted file's stored
    // flags.
    m.WriteFile("C:\\Moved\\a.txt", "new");
    EXPECT_EQ(win::GetFileAttributes("C:\\Moved\\a.txt"), win::FILE_ATTRIBUTE_ARCHIVE) << "a new file starts clean";
}

TEST(DeleteFile, RefusesAReadOnlyFileUntilTheFlagIsCleared) {
    TestMachine m;
    m.WriteFile("C:\\Data\\locked.txt", "x");
    ASSERT_TRUE(win::SetFileAttributes("C:\\Data\\locked.txt", win::FILE_ATTRIBUTE_READONLY));
    // The refusal leaves the host file in place, and clearing the flag is enough to let the same
    // call succeed.
    EXPECT_FALSE(win::DeleteFile("C:\\Data\\locked.txt"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(m.Host("C:\\Data\\locked.txt")));
    ASSERT_TRUE(win::SetFileAttributes("C:\\Data\\locked.txt", win::FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(win::DeleteFile("C:\\Data\\locked.txt"));
    EXPECT_FALSE(fs::exists(m.Host("C:\\Data\\locked.txt")));
    EXPECT_FALSE(win::DeleteFile("C:\\Data\\locked.txt"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
    // DeleteFile never removes a folder; it fails with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(win::DeleteFile("C:\\Data"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

TEST(Folders, AreCreatedAndRemovedOnlyWhenEmpty) {
    TestMachine m;
    EXPECT_TRUE(win::CreateDirectory("C:\\New", nullptr));
    // "c:\\NEW" collides with "C:\\New" because names are compared without regard to case.
    EXPECT_FALSE(win::CreateDirectory("c:\\NEW", nullptr));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(win::CreateDirectory("C:\\Missing\\New", nullptr));
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
    m.WriteFile("C:\\New\\f.txt", "");
    EXPECT_FALSE(win::RemoveDirectory("C:\\New"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_DIR_NOT_EMPTY);
    // RemoveDirectory on a file fails with ERROR_DIRECTORY rather than deleting it.
    EXPECT_FALSE(win::RemoveDirectory("C:\\New\\f.txt"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_DIRECTORY);
    ASSERT_TRUE(win::DeleteFile("C:\\New\\f.txt"));
    EXPECT_TRUE(win::RemoveDirectory("C:\\New"));
    EXPECT_FALSE(fs::exists(m.Host("C:\\New")));
}

// The quarantine's archives are nobody else's business, whatever the umask; the files in the folder
// keep their own rights.
TEST(Folders, CanBeLeftToTheirOwnerAlone) {
    TestMachine m;
    ASSERT_TRUE(win::CreateDirectory("C:\\Quarantine", nullptr));
    m.WriteFile("C:\\Quarantine\\a.txt", "");
    const auto before = fs::status(m.Host("C:\\Quarantine\\a.txt")).permissions();
    // The folder named in another case is still found; the mode is compared after masking with
    // perms::all, so only the nine rights bits count.
    EXPECT_TRUE(win::RestrictFolderToOwner("c:\\QUARANTINE"));
    EXPECT_EQ(fs::status(m.Host("C:\\Quarantine")).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(m.Host("C:\\Quarantine\\a.txt")).permissions(), before);
    EXPECT_FALSE(win::RestrictFolderToOwner("C:\\Missing\\Folder"));
    // Only a nonzero error is required here, not a particular code.
    EXPECT_NE(win::GetLastError(), 0u);
}

// The machine holds its owner's files: whatever the umask, every folder and file made in it (logs,
// lists, copies, the product's own files) is its owner's alone; a copy keeps read-only.
TEST(Folders, AndFilesMadeInTheMachineAreItsOwnersAloneWhateverTheUmask) {
    TestMachine m;
    m.WriteFile("C:\\Data\\open.txt", "open");
    // open.txt is opened to everyone (0777) and fixed.txt made read-only for all (0444), so the
    // copies below show which bits a copy keeps.
    fs::permissions(m.Host("C:\\Data\\open.txt"), fs::perms::all);
    m.WriteFile("C:\\Data\\fixed.txt", "read-only");
    fs::permissions(m.Host("C:\\Data\\fixed.txt"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const win::FileSystemObject fso;
    // With the umask at 0, an owner-only mode can come only from the code under test; the saved
    // mask is put back before the checks.
    const mode_t saved = ::umask(0);
    ASSERT_TRUE(win::CreateDirectory("C:\\Made", nullptr));
    fso.CreateFolder("C:\\Made\\Folder");
    // OPEN_ALWAYS makes the file when it is missing, so this is a creation through CreateFile.
    const win::HANDLE file = win::CreateFile("C:\\Made\\Scan Session.txt", win::FILE_APPEND_DATA, 0, nullptr,
                                             win::OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
    win::CloseHandle(file);
    fso.OpenTextFile("C:\\Made\\Errors.txt", win::ForAppending, true).Close();
    fso.CreateTextFile("C:\\Made\\list.lst").Close();
    std::error_code ec;
    ASSERT_TRUE(win::WriteWholeFile("C:\\Made\\whole.txt", "x", ec));
    ASSERT_TRUE(win::WritePrivateProfileString("Database", "DB_Date", "1", "C:\\Made\\db.ini"));
    ASSERT_TRUE(win::CopyFile("C:\\Data\\open.txt", "C:\\Made\\copy.txt", win::TRUE));
    ASSERT_TRUE(win::CopyFile("C:\\Data\\fixed.txt", "C:\\Made\\fixed.txt", win::TRUE));
    fso.CopyFile("C:\\Data\\open.txt", "C:\\Made\\fso copy.txt");
    ::umask(saved);
    const auto mode = [&](const char* path) { return fs::status(m.Host(path)).permissions() & fs::perms::all; };
    // New files get 0600, while folders get 0700.
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(mode("C:\\Made"), fs::perms::owner_all);
    EXPECT_EQ(mode("C:\\Made\\Folder"), fs::perms::owner_all);
    for (const char* made : {"C:\\Made\\Scan Session.txt", "C:\\Made\\Errors.txt", "C:\\Made\\list.lst",
                             "C:\\Made\\whole.txt", "C:\\Made\\db.ini"})
        EXPECT_EQ(mode(made), ownerOnly) << made;
    // A copy of the 0777 source keeps its owner bits and drops group and others, giving 0700; the
    // 0444 source gives 0400, so read-only survives the copy.
    EXPECT_EQ(mode("C:\\Made\\copy.txt"), fs::perms::owner_all);
    EXPECT_EQ(mode("C:\\Made\\fso copy.txt"), fs::perms::owner_all);
    EXPECT_EQ(mode("C:\\Made\\fixed.txt"), fs::perms::owner_read);
}

TEST(CopyAndMove, KeepOrRefuseAnExistingTarget) {
    TestMachine m;
    m.WriteFile("C:\\A\\src.txt", "source");
    m.WriteFile("C:\\A\\dst.txt", "target");
    // With bFailIfExists set, the target keeps its bytes and the error is ERROR_FILE_EXISTS.
    EXPECT_FALSE(win::CopyFile("C:\\A\\src.txt", "C:\\A\\dst.txt", win::TRUE));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
    EXPECT_EQ(m.ReadFile("C:\\A\\dst.txt"), "target");
    ASSERT_TRUE(win::CopyFile("C:\\A\\src.txt", "C:\\A\\dst.txt", win::FALSE));
    EXPECT_EQ(m.ReadFile("C:\\A\\dst.txt"), "source");
    // Exactly src.txt and dst.txt remain after the overwriting copy, so no extra entry is left in
    // the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m.Host("C:\\A")), fs::directory_iterator()), 2)
        << "no temporary file is left behind";

    EXPECT_FALSE(win::CopyFile("C:\\A\\none.txt", "C:\\A\\x.txt", win::FALSE));
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(win::CopyFile("C:\\A\\src.txt", "C:\\NoFolder\\x.txt", win::FALSE));
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);

    m.WriteFile("C:\\A\\third.txt", "third");
    // MoveFile without flags refuses an existing target with ERROR_ALREADY_EXISTS, a different
    // code from CopyFile's.
    EXPECT_FALSE(win::MoveFile("C:\\A\\third.txt", "C:\\A\\dst.txt"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(win::MoveFileEx("C:\\A\\third.txt", "C:\\A\\dst.txt", win::MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(m.ReadFile("C:\\A\\dst.txt"), "third");
    EXPECT_FALSE(fs::exists(m.Host("C:\\A\\third.txt")));

    ASSERT_TRUE(win::SetFileAttributes("C:\\A\\dst.txt", win::FILE_ATTRIBUTE_READONLY));
    // A read-only target is refused even when overwriting is allowed.
    EXPECT_FALSE(win::CopyFile("C:\\A\\src.txt", "C:\\A\\dst.txt", win::FALSE));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);

    // The two names match without regard to case, yet the move succeeds and the host entry takes
    // the new case.
    ASSERT_TRUE(win::MoveFile("C:\\A\\src.txt", "C:\\A\\SRC.TXT"));
    EXPECT_TRUE(fs::exists(m.Host("C:\\A") / "SRC.TXT")) << "a change of case is a rename";
}

TEST(ShortPathName, GivesTheEightDotThreeFormOfAnExistingPath) {
    TestMachine m;
    m.WriteFile("C:\\Program Files\\Bad App\\spy ware.exe", "");
    char buffer[260];
    // Each component becomes its 8.3 form: "Program Files" to "PROGRA~1", "Bad App" to "BADAPP~1"
    // with the blank dropped, "spy ware.exe" to "SPYWAR~1.EXE".
    const win::DWORD length = win::GetShortPathName("c:\\program files\\bad app\\spy ware.exe", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), "C:\\PROGRA~1\\BADAPP~1\\SPYWAR~1.EXE");
    // On success the result is the length without the terminator: 2 + 1 + 8 + 1 + 8 + 1 + 12 = 33
    // characters.
    EXPECT_EQ(length, std::string(buffer).size());
    // A buffer of 5 is too small, so the call returns the size it needs including the terminator,
    // 33 + 1 = 34.
    EXPECT_EQ(win::GetShortPathName("C:\\Program Files\\Bad App\\spy ware.exe", buffer, 5), length + 1);
    EXPECT_EQ(win::GetShortPathName("C:\\Program Files\\none.exe", buffer, sizeof buffer), 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

TEST(LongPathName, GivesEachNameAsTheFolderHoldsIt) {
    TestMachine m;
    m.WriteFile("C:\\Program Files\\Bad App\\spy ware.exe", "");
    char buffer[260];
    // Given names may mix short and long components in any case; each one comes back as the folder
    // stores it.
    for (const char* given : {"C:\\PROGRA~1\\BADAPP~1\\SPYWAR~1.EXE", "c:\\progra~1\\Bad App\\SPY WARE.EXE",
                              "C:\\Program Files\\BADAPP~1\\spy ware.exe"}) {
        const win::DWORD length = win::GetLongPathName(given, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), "C:\\Program Files\\Bad App\\spy ware.exe") << given;
        EXPECT_EQ(length, std::string(buffer).size()) << given;
    }
    // "C:\\Program Files" is 16 characters, so a 5-byte buffer makes the call ask for 17.
    EXPECT_EQ(win::GetLongPathName("C:\\PROGRA~1", buffer, 5), std::string("C:\\Program Files").size() + 1);
    EXPECT_EQ(win::GetLongPathName("C:\\PROGRA~1\\NONE~1.EXE", buffer, sizeof buffer), 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

// The text forms: the same names, nothing for a path that names nothing or a form past MAX_PATH.
TEST(PathForms, AsTextGiveTheSameNamesOrNothing) {
    TestMachine m;
    m.WriteFile("C:\\Program Files\\Bad App\\spy ware.exe", "");
    // The long path is 3 + 200 + 1 + 100 + 4 = 308 characters, while its short form stays small
    // enough to be returned.
    const std::string deep = "C:\\" + std::string(200, 'd') + "\\" + std::string(100, 'f') + ".txt";
    m.WriteFile(deep, "");
    EXPECT_EQ(win::ShortPathOf("c:\\program files\\bad app\\spy ware.exe"), "C:\\PROGRA~1\\BADAPP~1\\SPYWAR~1.EXE");
    EXPECT_EQ(win::LongPathOf("c:\\progra~1\\BADAPP~1\\SPYWAR~1.EXE"), "C:\\Program Files\\Bad App\\spy ware.exe");
    EXPECT_EQ(win::ShortPathOf("C:\\Program Files\\none.exe"), std::nullopt);
    EXPECT_EQ(win::LongPathOf("C:\\PROGRA~1\\NONE~1.EXE"), std::nullopt);
    const std::optional<std::string> shortDeep = win::ShortPathOf(deep);
    ASSERT_TRUE(shortDeep.has_value());
    char one[1];
    // With a 1-byte buffer the call still resolves the name and asks for 309 bytes, so
    // LongPathOf's empty result below comes only from the length.
    ASSERT_EQ(win::GetLongPathName(shortDeep->c_str(), one, sizeof one), deep.size() + 1);
    EXPECT_EQ(win::LongPathOf(*shortDeep), std::nullopt) << "the long form does not fit in MAX_PATH";
}

// Ends the child the test started, whatever the test's outcome.
struct StartedChild {
    // Zero means there is no child left to end; the test sets it back to zero once it has reaped
    // the child itself.
    pid_t pid = 0;
    ~StartedChild() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        int status = 0;
        // Waiting reaps the killed child, so no zombie outlives the test.
        waitpid(pid, &status, 0);
    }
};

// A copy of a real program, started from inside the machine, is locked while it runs.
TEST(RunningImage, CannotBeDeletedOrOverwrittenUntilItEnds) {
    TestMachine m;
    const fs::path image = m.Host("C:\\Program Files\\Bad\\sleeper.exe");
    fs::create_directories(image.parent_path());
    // A real executable is copied inside the machine's drive so that the running image is one of
    // the machine's own files.
    fs::copy_file("/bin/sleep", image);
    m.WriteFile("C:\\Program Files\\Bad\\other.exe", "other");

    char arg0[] = "sleep";
    // Three hundred seconds keeps the child running through every check that follows.
    char arg1[] = "300";
    char* argv[] = {arg0, arg1, nullptr};
    StartedChild child;
    ASSERT_EQ(posix_spawn(&child.pid, image.c_str(), nullptr, nullptr, argv, environ), 0);

    // Deletion, overwrite by copy and replacement by move of the running image are each refused
    // with ERROR_SHARING_VIOLATION.
    EXPECT_FALSE(win::DeleteFile("C:\\Program Files\\Bad\\sleeper.exe"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(win::CopyFile("C:\\Program Files\\Bad\\other.exe", "C:\\Program Files\\Bad\\sleeper.exe", win::FALSE));
    EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(win::MoveFileEx("C:\\Program Files\\Bad\\other.exe", "C:\\Program Files\\Bad\\sleeper.exe",
                                 win::MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(win::GetLastError(), win::ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(fs::exists(image));

    // The child is killed and reaped before the final delete, and pid is zeroed so the destructor
    // does not signal the same pid again.
    kill(child.pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    child.pid = 0;
    EXPECT_TRUE(win::DeleteFile("C:\\Program Files\\Bad\\sleeper.exe"));
}

TEST(Paths, ThatLeadThroughALinkOrHoldForbiddenNamesAreRefused) {
    TestMachine m;
    // The target lies in the machine's folder but outside drive_c, and C:\\Link points at it.
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    fs::create_directory_symlink(outside, m.Host("C:\\Link"));
    EXPECT_FALSE(win::DeleteFile("C:\\Link\\keep.txt"));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    // A copy whose target lies through the link must leave nothing in the linked folder.
    EXPECT_FALSE(win::CopyFile("C:\\WINDOWS\\system32\\drivers\\etc\\hosts", "C:\\Link\\x", win::FALSE));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_FALSE(fs::exists(outside / "x"));
    // RemoveDirectory takes the link itself even though its target is not empty.
    EXPECT_TRUE(win::RemoveDirectory("C:\\Link")) << "the link goes, not what it points to";
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // A '|' in a name fails with ERROR_INVALID_NAME.
    EXPECT_FALSE(win::CreateDirectory("C:\\bad|name", nullptr));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_NAME);
}

}  // namespace

namespace {

// A file deleted as named on disk, beside a twin whose name differs from it only in case: the twin
// stays whatever happens to the named file, where a plain DeleteFile would take the twin once the
// named one is gone.
struct AsNamedCase {
    const char* name;
    const char* named;     // host path below drive_c of the file named, empty when it is gone
    const char* twin;      // host path below drive_c of the twin
    const char* path;      // the Windows path deleted
    bool deleted;
    // The last error expected when deleted is false.
    DWORD error;
};

class DeleteAsNamed : public ::testing::TestWithParam<AsNamedCase> {};

TEST_P(DeleteAsNamed, TakesThatNameOrNothing) {
    const AsNamedCase& c = GetParam();
    TestMachine m;
    const auto put = [&](const std::string& relative, const std::string& content) {
        // Files are written straight on the host, not through the win:: calls, so two names that
        // differ only in case can both exist.
        const fs::path at = m.Folder() / "drive_c" / relative;
        fs::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << content;
    };
    // An empty named means only the twin is on disk.
    if (*c.named != '\0') put(c.named, "threat");
    put(c.twin, "user");
    // Comparing against FALSE turns the BOOL result into a bool for the match with deleted.
    EXPECT_EQ(win::DeleteFileAsNamed(c.path) != FALSE, c.deleted);
    if (!c.deleted) {
        EXPECT_EQ(win::GetLastError(), c.error);
    }
    if (*c.named != '\0') {
        EXPECT_FALSE(fs::exists(m.Folder() / "drive_c" / c.named));
    }
    // In every case, success included, the twin must still hold "user".
    std::ifstream twin(m.Folder() / "drive_c" / c.twin, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(twin)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "user");
}

// Four cases: the named file present beside its twin is deleted; named gone beside a lower or
// upper case twin gives ERROR_FILE_NOT_FOUND; a folder named "Apps" beside only "apps" gives
// ERROR_PATH_NOT_FOUND. Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Twins, DeleteAsNamed,
    ::testing::Values(AsNamedCase{"Present", "Apps/KeyNote.exe", "Apps/keynote.exe", "C:\\Apps\\KeyNote.exe", true, 0},
                      AsNamedCase{"GoneBesideItsCaseTwin", "", "Apps/keynote.exe", "C:\\Apps\\KeyNote.exe", false,
                                  win::ERROR_FILE_NOT_FOUND},
                      AsNamedCase{"GoneBesideItsUpperCaseTwin", "", "Apps/KEYNOTE.EXE", "C:\\Apps\\KeyNote.exe", false,
                                  win::ERROR_FILE_NOT_FOUND},
                      AsNamedCase{"ItsFolderGoneBesideATwinFolder", "", "apps/KeyNote.exe", "C:\\Apps\\KeyNote.exe",
                                  false, win::ERROR_PATH_NOT_FOUND}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The other calls that take a name as it stands on disk, on the same twins: the file named is the
// one acted on; once it is gone its twin is untouched, its bytes and its attributes; a link on the
// way is refused as by every opener.
enum class ExactCall { Read, Write, Attributes };

struct ExactCase {
    const char* name;
    const char* named;  // host path below drive_c of the file named, empty when it is gone
    const char* twin;   // host path below drive_c of the twin
    const char* path;   // the Windows path acted on
    DWORD error;        // ERROR_SUCCESS when the named file is acted on
};

// Lets gtest print a case by its name instead of by its raw bytes.
void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.name; }

// Each test gets one case paired with one of the three calls.
class ExactForms : public ::testing::TestWithParam<std::tuple<ExactCase, ExactCall>> {};

TEST_P(ExactForms, ActOnThatNameOrNothing) {
    const auto& [c, call] = GetParam();
    TestMachine m;
    const fs::path driveC = m.Folder() / "drive_c";
    const auto put = [&](const fs::path& at, const std::string& content) {
        fs::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << content;
    };
    const auto bytesOf = [](const fs::path& at) {
        std::ifstream in(at, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    put(driveC / c.twin, "user");
    // The twin's Windows path is built from its host path, so "Apps/keynote.exe" becomes
    // "C:\\Apps\\keynote.exe".
    std::string twinWindows = c.twin;
    std::replace(twinWindows.begin(), twinWindows.end(), '/', '\\');
    twinWindows = "C:\\" + twinWindows;
    // The twin is hidden before the named file exists, so this call can reach only the twin; its
    // flag is checked unchanged at the end.
    ASSERT_TRUE(win::SetFileAttributes(twinWindows.c_str(), win::FILE_ATTRIBUTE_HIDDEN));
    // Here named is empty: the file is put in Real and reached only through the link Apps\\Linked,
    // which must be refused with ERROR_ACCESS_DENIED.
    if (std::string_view(c.name) == "LinkOnTheWay") {
        // The named file lies beyond a link to a real folder of the machine.
        put(driveC / "Real" / "KeyNote.exe", "threat");
        fs::create_directory_symlink(driveC / "Real", driveC / "Apps" / "Linked");
    } else if (*c.named != '\0') {
        put(driveC / c.named, "threat");
    }

    bool done = false;
    switch (call) {
        case ExactCall::Read:
        case ExactCall::Write: {
            const DWORD access = call == ExactCall::Read ? win::GENERIC_READ : win::GENERIC_WRITE;
            // OPEN_EXISTING keeps the call from making a file when the named one is gone, so a
            // missing name can only fail.
            const win::HANDLE file = win::CreateFile(c.path, access, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                                                     win::FILE_FLAG_POSIX_SEMANTICS, nullptr);
            done = file != win::INVALID_HANDLE_VALUE;
            if (!done) break;
            // Sixteen bytes is more than the six of "threat", so one read returns the whole file.
            char buffer[16] = {};
            DWORD moved = 0;
            if (call == ExactCall::Read) {
                EXPECT_TRUE(win::ReadFile(file, buffer, sizeof buffer, &moved, nullptr));
                EXPECT_EQ(std::string(buffer, moved), "threat");
            } else {
                // "THREAT" has the same six bytes as "threat", so after the write the file reads
                // exactly "THREAT".
                EXPECT_TRUE(win::WriteFile(file, "THREAT", 6, &moved, nullptr));
            }
            win::CloseHandle(file);
            break;
        }
        case ExactCall::Attributes:
            done = win::SetFileAttributesAsNamed(c.path, win::FILE_ATTRIBUTE_READONLY) != FALSE;
            break;
    }
    // The call must succeed exactly when the case expects ERROR_SUCCESS.
    EXPECT_EQ(done, c.error == win::ERROR_SUCCESS);
    if (!done) {
        EXPECT_EQ(win::GetLastError(), c.error);
    } else if (call == ExactCall::Write) {
        // The bytes are read from the named host file itself; for the trailing blank case that is
        // "keynote.exe " with its blank.
        EXPECT_EQ(bytesOf(driveC / c.named), "THREAT");
    } else if (call == ExactCall::Attributes) {
        // The named file started with no flags, so READONLY is all that should read back.
        EXPECT_EQ(win::GetFileAttributes(c.path), win::FILE_ATTRIBUTE_READONLY);
    }
    // Whatever the call and its outcome, the twin keeps its bytes and its hidden flag.
    EXPECT_EQ(bytesOf(driveC / c.twin), "user");
    EXPECT_EQ(win::GetFileAttributes(twinWindows.c_str()), win::FILE_ATTRIBUTE_HIDDEN);
}

// The trailing blank and dot cases check that a name ending in a blank or dot never falls back to
// the twin without it, while a host file whose name really ends in a blank is reached.
const ExactCase kExactCases[] = {
    {"Present", "Apps/KeyNote.exe", "Apps/keynote.exe", "C:\\Apps\\KeyNote.exe", win::ERROR_SUCCESS},
    {"PresentWithATrailingBlank", "Apps/keynote.exe ", "Apps/keynote.exe", "C:\\Apps\\keynote.exe ", win::ERROR_SUCCESS},
    {"GoneBesideItsCaseTwin", "", "Apps/keynote.exe", "C:\\Apps\\KeyNote.exe", win::ERROR_FILE_NOT_FOUND},
    {"GoneBesideItsUpperCaseTwin", "", "Apps/KEYNOTE.EXE", "C:\\Apps\\KeyNote.exe", win::ERROR_FILE_NOT_FOUND},
    {"GoneBesideItsTwinWithoutTheBlank", "", "Apps/keynote.exe", "C:\\Apps\\keynote.exe ", win::ERROR_FILE_NOT_FOUND},
    {"GoneBesideItsTwinWithoutTheDot", "", "Apps/keynote.exe", "C:\\Apps\\keynote.exe.", win::ERROR_FILE_NOT_FOUND},
    {"ItsFolderGoneBesideATwinFolder", "", "apps/KeyNote.exe", "C:\\Apps\\KeyNote.exe", win::ERROR_PATH_NOT_FOUND},
    {"LinkOnTheWay", "", "Apps/keynote.exe", "C:\\Apps\\Linked\\KeyNote.exe", win::ERROR_ACCESS_DENIED},
};

// Builds names such as "PresentRead"; the calls table must follow the enum order, since the enum's
// value is its index.
std::string ExactName(const ::testing::TestParamInfo<std::tuple<ExactCase, ExactCall>>& info) {
    static const char* const calls[] = {"Read", "Write", "Attributes"};
    return std::string(std::get<0>(info.param).name) + calls[static_cast<int>(std::get<1>(info.param))];
}

// Every case is paired with all three calls, 8 × 3 = 24 tests.
INSTANTIATE_TEST_SUITE_P(Twins, ExactForms,
                         ::testing::Combine(::testing::ValuesIn(kExactCases),
                                            ::testing::Values(ExactCall::Read, ExactCall::Write, ExactCall::Attributes)),
                         ExactName);

}  // namespace
