/*
 * Tests FileSystemObject and TextStream on a TestMachine. They cover the path-text helpers,
 * existence checks, reading every kind of line end, appending and replacing, and the VB error
 * numbers of failed opens. They also cover deleting files and folders with read-only state and
 * wildcards, links that are never followed (including a race against a thread swapping a folder
 * for a link), folder creation and size, and copying. ErrorOf runs an action and returns the
 * thrown RuntimeError's number, or 0 when nothing was thrown.
 */
#include "os/files/FileSystemObject.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <fstream>
#include <functional>
#include <string>

#include "os/types/RuntimeError.h"
#include "tests/support/LinkSwapper.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

constexpr char kDir[] = "C:\\Program Files\\App";

// Also checks that every RuntimeError carries a source and a description; other exception types
// are not caught here.
long ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const win::RuntimeError& e) {
        EXPECT_FALSE(e.Source.empty());
        EXPECT_FALSE(e.Description.empty());
        return e.Number;
    }
    return 0;
}

// Clears every write bit on the host file; the chmod result is not checked.
void MakeReadOnly(const fs::path& host) { chmod(host.c_str(), 0444); }

TEST(FileSystemObject, PathTexts) {
    const win::FileSystemObject fso;
    struct Case {
        const char* path;
        const char* fileName;
        const char* parent;
        const char* extension;
        const char* baseName;
    } cases[] = {
        {"C:\\a\\b.txt", "b.txt", "C:\\a", "txt", "b"},
        {"C:\\a\\b.tar.gz", "b.tar.gz", "C:\\a", "gz", "b.tar"},
        {"C:\\a\\folder\\", "folder", "C:\\a", "", "folder"},
        {"C:\\a", "a", "C:\\", "", "a"},
        {"C:\\", "", "", "", ""},
        {"C:/x/y.ini", "y.ini", "C:/x", "ini", "y"},
        {"noext", "noext", "", "", "noext"},
        {"C:\\a.dir\\file", "file", "C:\\a.dir", "", "file"},
        {"", "", "", "", ""},
        {"C:b.txt", "b.txt", "C:", "txt", "b"},
        {"C:\\a/b\\c.d", "c.d", "C:\\a/b", "d", "c"},
        {"C:\\a\\b/", "b", "C:\\a", "", "b"},
        {"\\\\", "", "", "", ""},
    };
    // A root such as "C:\\", or "\\\\", gives empty parts, and a trailing separator is ignored.
    // The extension comes only from the last dot of the final name, so "b.tar.gz" gives "gz" and
    // base "b.tar", while "C:\\a.dir\\file" has none. In "C:b.txt" the parent is "C:".
    for (const auto& c : cases) {
        EXPECT_EQ(fso.GetFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(fso.GetParentFolderName(c.path), c.parent) << c.path;
        EXPECT_EQ(fso.GetExtensionName(c.path), c.extension) << c.path;
        EXPECT_EQ(fso.GetBaseName(c.path), c.baseName) << c.path;
    }
    // BuildPath joins with exactly one backslash, dropping a doubled one, and adds none after a
    // bare drive.
    EXPECT_EQ(fso.BuildPath("C:\\a", "b.txt"), "C:\\a\\b.txt");
    EXPECT_EQ(fso.BuildPath("C:\\a\\", "b.txt"), "C:\\a\\b.txt");
    EXPECT_EQ(fso.BuildPath("C:\\a\\", "\\b.txt"), "C:\\a\\b.txt");
    EXPECT_EQ(fso.BuildPath("C:", "b.txt"), "C:b.txt");
}

TEST(FileSystemObject, ExistsTellsFilesFromFolders) {
    TestMachine m;
    m.WriteFile("C:\\Program Files\\App\\a.txt", "x");
    const win::FileSystemObject fso;
    // Lookup ignores case; a wildcard is not expanded, and a trailing backslash on a folder is
    // accepted.
    EXPECT_TRUE(fso.FileExists("c:\\program files\\app\\A.TXT"));
    EXPECT_FALSE(fso.FileExists(kDir));
    EXPECT_FALSE(fso.FileExists(""));
    EXPECT_FALSE(fso.FileExists("C:\\Program Files\\App\\*.txt"));
    EXPECT_TRUE(fso.FolderExists("C:\\PROGRAM FILES\\app\\"));
    EXPECT_FALSE(fso.FolderExists("C:\\Program Files\\App\\a.txt"));
    EXPECT_FALSE(fso.FolderExists("not a path"));
}

TEST(TextStream, ReadsEveryKindOfLineEnd) {
    TestMachine m;
    // Mixes CRLF, LF, a lone CR and an empty line, and has no line end after the last line;
    // ReadLine splits on each of them, giving six lines.
    m.WriteFile("C:\\Program Files\\App\\hosts", "one\r\ntwo\nthree\rfour\r\n\r\nlast");
    const win::FileSystemObject fso;
    auto stream = fso.OpenTextFile("C:\\Program Files\\App\\hosts", win::ForReading);
    std::vector<std::string> lines;
    while (!stream.AtEndOfStream()) lines.push_back(stream.ReadLine());
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));
    // Reading past the end raises vbErrInputPastEnd; after Close the error is vbErrBadFileMode.
    EXPECT_EQ(ErrorOf([&] { stream.ReadLine(); }), win::vbErrInputPastEnd);
    EXPECT_EQ(ErrorOf([&] { stream.ReadAll(); }), win::vbErrInputPastEnd);
    stream.Close();
    EXPECT_EQ(ErrorOf([&] { stream.ReadLine(); }), win::vbErrBadFileMode);

    auto whole = fso.OpenTextFile("C:\\Program Files\\App\\hosts");
    EXPECT_EQ(whole.ReadLine(), "one");
    // The default mode is reading, and ReadAll returns the rest with its line ends unchanged.
    EXPECT_EQ(whole.ReadAll(), "two\nthree\rfour\r\n\r\nlast");

    m.WriteFile("C:\\Program Files\\App\\empty", "");
    auto empty = fso.OpenTextFile("C:\\Program Files\\App\\empty");
    EXPECT_TRUE(empty.AtEndOfStream());
    EXPECT_EQ(ErrorOf([&] { empty.ReadLine(); }), win::vbErrInputPastEnd);
}

TEST(TextStream, WritesAppendsAndReplaces) {
    TestMachine m;
    const win::FileSystemObject fso;
    const std::string log = std::string(kDir) + "\\Errors.txt";
    m.WriteFile(log, "");
    // The write makes sure the folder exists; removing the file leaves the folder without it.
    fs::remove(m.Host(log));
    // Appending with create false to a missing file fails with vbErrFileNotFound.
    EXPECT_EQ(ErrorOf([&] { fso.OpenTextFile(log, win::ForAppending, false); }), win::vbErrFileNotFound);
    {
        auto out = fso.OpenTextFile(log, win::ForAppending, true);
        out.WriteLine("first");
        out.Close();
    }
    {
        auto out = fso.OpenTextFile(log, win::ForAppending, true);
        out.Write("second");
        out.WriteLine();
        // A stream opened for appending cannot read.
        EXPECT_EQ(ErrorOf([&] { out.ReadLine(); }), win::vbErrBadFileMode);
    }  // the last reference closes it
    // WriteLine ends each line with CRLF, and appending kept the first line.
    EXPECT_EQ(m.ReadFile(log), "first\r\nsecond\r\n");

    {
        auto rewrite = fso.OpenTextFile(log, win::ForWriting);
        rewrite.WriteLine("new");
        EXPECT_EQ(m.ReadFile(log), "first\r\nsecond\r\n") << "the old content stays until the stream closes";
        rewrite.Close();
    }
    EXPECT_EQ(m.ReadFile(log), "new\r\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(m.Host(kDir))) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file left";

    const std::string created = std::string(kDir) + "\\hostsTemp";
    auto made = fso.CreateTextFile(created);
    made.WriteLine("127.0.0.1 localhost");
    made.Close();
    EXPECT_EQ(m.ReadFile(created), "127.0.0.1 localhost\r\n");
    // The default CreateTextFile made the file; with overwrite false an existing one is refused.
    EXPECT_EQ(ErrorOf([&] { fso.CreateTextFile(created, false); }), win::vbErrFileAlreadyExists);
}

TEST(TextStream, OpenErrors) {
    TestMachine m;
    const win::FileSystemObject fso;
    m.WriteFile(std::string(kDir) + "\\ro.txt", "x");
    MakeReadOnly(m.Host(std::string(kDir) + "\\ro.txt"));
    struct Case {
        const char* path;
        int mode;
        bool create;
        long error;
    } cases[] = {
        {"C:\\Program Files\\App\\missing.txt", win::ForReading, false, win::vbErrFileNotFound},
        {"C:\\No Such Folder\\a.txt", win::ForReading, false, win::vbErrPathNotFound},
        {"C:\\No Such Folder\\a.txt", win::ForWriting, true, win::vbErrPathNotFound},
        {"C:\\Program Files\\App\\ro.txt", win::ForWriting, false, win::vbErrPermissionDenied},
        {"C:\\Program Files\\App\\ro.txt", win::ForAppending, false, win::vbErrPermissionDenied},
        {"C:\\Program Files\\App", win::ForReading, false, win::vbErrPermissionDenied},
        {"D:\\x.txt", win::ForReading, false, win::vbErrPathNotFound},
    };
    // A missing file and a missing folder give different errors, and so does writing into a
    // missing folder even with create set. Writing or appending to a read-only file and opening a
    // folder are denied, and an unknown drive is a path not found.
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { fso.OpenTextFile(c.path, c.mode, c.create); }), c.error) << c.path << " " << c.mode;
    }
    // None of the refused opens changed the read-only file.
    EXPECT_EQ(m.ReadFile(std::string(kDir) + "\\ro.txt"), "x");
    // Reading a read-only file is fine.
    EXPECT_EQ(fso.OpenTextFile(std::string(kDir) + "\\ro.txt").ReadAll(), "x");
}

TEST(FileSystemObject, DeleteFileHonoursReadOnlyAndWildcards) {
    TestMachine m;
    const win::FileSystemObject fso;
    const std::string dir = kDir;
    m.WriteFile(dir + "\\a.tmp", "1");
    m.WriteFile(dir + "\\b.TMP", "2");
    m.WriteFile(dir + "\\keep.txt", "3");
    m.WriteFile(dir + "\\ro.tmp", "4");
    MakeReadOnly(m.Host(dir + "\\ro.tmp"));

    // Without force, the read-only match makes the whole wildcard delete fail.
    EXPECT_EQ(ErrorOf([&] { fso.DeleteFile(dir + "\\*.tmp"); }), win::vbErrPermissionDenied);
    EXPECT_TRUE(fso.FileExists(dir + "\\a.tmp")) << "a refused delete deletes nothing";
    EXPECT_EQ(ErrorOf([&] { fso.DeleteFile(dir + "\\ro.tmp", false); }), win::vbErrPermissionDenied);
    // With force every match goes, including "b.TMP" and the read-only one, while keep.txt stays.
    fso.DeleteFile(dir + "\\*.tmp", true);
    EXPECT_FALSE(fso.FileExists(dir + "\\a.tmp"));
    EXPECT_FALSE(fso.FileExists(dir + "\\b.tmp"));
    EXPECT_FALSE(fso.FileExists(dir + "\\ro.tmp"));
    EXPECT_TRUE(fso.FileExists(dir + "\\keep.txt"));

    // A wildcard that matches nothing is a file not found.
    EXPECT_EQ(ErrorOf([&] { fso.DeleteFile(dir + "\\*.tmp"); }), win::vbErrFileNotFound);
    EXPECT_EQ(ErrorOf([&] { fso.DeleteFile(dir + "\\gone.txt"); }), win::vbErrFileNotFound);
    EXPECT_EQ(ErrorOf([&] { fso.DeleteFile("C:\\No Such\\gone.txt"); }), win::vbErrPathNotFound);
    EXPECT_EQ(ErrorOf([&] { fso.DeleteFile(dir); }), win::vbErrFileNotFound) << "a folder is no file";
    fso.DeleteFile("c:\\PROGRAM FILES\\app\\KEEP.TXT");
    EXPECT_FALSE(fso.FileExists(dir + "\\keep.txt"));
}

TEST(FileSystemObject, DeleteFolderWithEverythingInIt) {
    TestMachine m;
    const win::FileSystemObject fso;
    const std::string dir = std::string(kDir) + "\\Quarantine";
    m.WriteFile(dir + "\\Threat\\backup.zip", "zip");
    m.WriteFile(dir + "\\Threat\\deep\\ro.dll", "dll");
    m.WriteFile("C:\\Outside\\precious.txt", "keep");
    MakeReadOnly(m.Host(dir + "\\Threat\\deep\\ro.dll"));
    // A folder link inside the tree, pointing at C:\Outside.
    fs::create_directory_symlink(m.Host("C:\\Outside"), m.Host(dir + "\\Threat\\link"));

    // Without force, the read-only ro.dll makes the delete fail.
    EXPECT_EQ(ErrorOf([&] { fso.DeleteFolder(dir, false); }), win::vbErrPermissionDenied);
    EXPECT_TRUE(fso.FileExists(dir + "\\Threat\\backup.zip")) << "nothing goes when the delete is refused";
    fso.DeleteFolder(dir, true);
    EXPECT_FALSE(fso.FolderExists(dir));
    EXPECT_EQ(m.ReadFile("C:\\Outside\\precious.txt"), "keep") << "a link inside is not followed";
    // Deleting the folder again gives vbErrPathNotFound.
    EXPECT_EQ(ErrorOf([&] { fso.DeleteFolder(dir); }), win::vbErrPathNotFound);

    m.WriteFile(std::string(kDir) + "\\Tmp1\\a", "");
    m.WriteFile(std::string(kDir) + "\\Tmp2\\b", "");
    m.WriteFile(std::string(kDir) + "\\Tmpfile", "");
    // A wildcard folder delete takes only the folders that match, case-insensitively; the file
    // Tmpfile stays.
    fso.DeleteFolder(std::string(kDir) + "\\tmp*");
    EXPECT_FALSE(fso.FolderExists(std::string(kDir) + "\\Tmp1"));
    EXPECT_FALSE(fso.FolderExists(std::string(kDir) + "\\Tmp2"));
    EXPECT_TRUE(fso.FileExists(std::string(kDir) + "\\Tmpfile"));
}

// Rounds of the race below: fewer under the sanitizers, which are several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSwapRounds = 2;
constexpr int kSwapFiles = 50;
#else
constexpr int kSwapRounds = 16;
constexpr int kSwapFiles = 100;
#endif

size_t FilesIn(const fs::path& folder) {
    size_t count = 0;
    // Only regular files are counted.
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// A quarantine entry whose sub-folder keeps trading places with a link to a folder outside the
// machine while the entry is deleted: the delete may stop at the link, but never reaches a file
// outside. A folder reached through a link is not deleted at all.
TEST(FileSystemObject, DeleteFolderNeverFollowsALinkSwappedInMeanwhile) {
    TestMachine m;
    const win::FileSystemObject fso;
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside);
    for (int i = 0; i < kSwapFiles; ++i) std::ofstream(outside / ("f" + std::to_string(i))) << "keep";
    const std::string quarantine = std::string(kDir) + "\\Quarantine";
    const std::string entry = quarantine + "\\Threat";
    long swaps = 0;
    // Each round refills Sub, starts a swapper trading Sub with a link to outside, deletes the
    // entry, stops the swapper, clears the quarantine on the host, and requires that every file
    // outside survived.
    for (int round = 0; round < kSwapRounds; ++round) {
        for (int i = 0; i < kSwapFiles; ++i) m.WriteFile(entry + "\\Sub\\f" + std::to_string(i), "bad");
        vantrell::test::LinkSwapper swapper(m.Host(entry + "\\Sub"), outside);
        // The race is only a race once the swapper is running: a loaded machine may not have
        // started its thread before a short delete is over.
        while (swapper.Swaps() == 0) std::this_thread::yield();
        try {
            // Forced delete; throwing here is allowed.
            fso.DeleteFolder(entry, true);
        } catch (const win::RuntimeError&) {
            // Stopped at the link.
        }
        swapper.Stop();
        swaps += swapper.Swaps();
        // Runs after the swapper has stopped; std::filesystem::remove_all removes a link itself,
        // not its target.
        fs::remove_all(m.Host(quarantine));
        ASSERT_EQ(FilesIn(outside), static_cast<size_t>(kSwapFiles)) << "round " << round;
    }
    // At least one swap across all rounds shows the race actually ran.
    EXPECT_GT(swaps, 0);

    fs::create_directories(outside / "Sub" / "Deeper");
    std::ofstream(outside / "Sub" / "Deeper" / "x.txt") << "keep";
    std::ofstream(outside / "Sub" / "y.txt") << "keep";
    fs::create_directory_symlink(outside, m.Host("C:\\Link"));
    // Both deletes go through the folder link C:\Link and must fail, leaving the files behind it
    // in place.
    EXPECT_NE(ErrorOf([&] { fso.DeleteFolder("C:\\Link\\Sub\\Deeper", true); }), 0);
    EXPECT_NE(ErrorOf([&] { fso.DeleteFile("C:\\Link\\Sub\\y.txt", true); }), 0);
    EXPECT_TRUE(fs::exists(outside / "Sub" / "Deeper" / "x.txt"));
    EXPECT_TRUE(fs::exists(outside / "Sub" / "y.txt"));
    // Sub's files sit below the top of outside, so the count there is still kSwapFiles.
    EXPECT_EQ(FilesIn(outside), static_cast<size_t>(kSwapFiles));
}

TEST(FileSystemObject, CreateFolderAndFolderSize) {
    TestMachine m;
    const win::FileSystemObject fso;
    const std::string dir = std::string(kDir) + "\\Tools";
    // Writing a file makes sure the parent App folder exists, because CreateFolder does not make
    // missing parents.
    m.WriteFile(std::string(kDir) + "\\x", "");
    const win::Folder made = fso.CreateFolder(dir);
    EXPECT_EQ(made.Path(), dir);
    EXPECT_EQ(made.Name(), "Tools");
    EXPECT_TRUE(fso.FolderExists(dir));
    EXPECT_EQ(ErrorOf([&] { fso.CreateFolder(dir); }), win::vbErrFileAlreadyExists);
    // A duplicate in other case also counts as existing.
    EXPECT_EQ(ErrorOf([&] { fso.CreateFolder("c:\\program files\\APP\\TOOLS"); }), win::vbErrFileAlreadyExists);
    EXPECT_EQ(ErrorOf([&] { fso.CreateFolder("C:\\No Such\\Tools"); }), win::vbErrPathNotFound);

    EXPECT_EQ(fso.GetFolder(dir).Size(), 0u);
    m.WriteFile(dir + "\\a.bin", std::string(1000, 'a'));
    m.WriteFile(dir + "\\Sub\\b.bin", std::string(234, 'b'));
    m.WriteFile("C:\\Big\\huge.bin", std::string(5000, 'c'));
    fs::create_directory_symlink(m.Host("C:\\Big"), m.Host(dir + "\\Sub\\biglink"));
    // 1000 + 234 = 1234; the 5000 bytes behind biglink are not counted.
    EXPECT_EQ(fso.GetFolder(dir).Size(), 1234u);
    // Beyond 32 bits: a sparse file costs no disk.
    { std::ofstream(m.Host(dir + "\\sparse.bin")); }
    fs::resize_file(m.Host(dir + "\\sparse.bin"), 5ull << 30);
    // 5·2^30 + 1234 = 5368710354, a size that does not fit in 32 bits.
    EXPECT_EQ(fso.GetFolder(dir).Size(), (5ull << 30) + 1234u);
    EXPECT_EQ(ErrorOf([&] { fso.GetFolder("C:\\No Such"); }), win::vbErrPathNotFound);
}

TEST(FileSystemObject, CopyFile) {
    TestMachine m;
    const win::FileSystemObject fso;
    const std::string src = std::string(kDir) + "\\Startup";
    const std::string dst = std::string(kDir) + "\\Tools\\Startup";
    m.WriteFile(src + "\\a.lnk", "A");
    m.WriteFile(src + "\\b.lnk", "B");
    m.WriteFile(src + "\\ro.txt", "R");
    MakeReadOnly(m.Host(src + "\\ro.txt"));
    fso.CreateFolder(std::string(kDir) + "\\Tools");
    fso.CreateFolder(dst);

    // The first copy creates copy.lnk; the copy with true overwrites it, and the copy with false
    // is refused and leaves "B".
    fso.CopyFile(src + "\\a.lnk", dst + "\\copy.lnk");
    EXPECT_EQ(m.ReadFile(dst + "\\copy.lnk"), "A");
    fso.CopyFile(src + "\\b.lnk", dst + "\\copy.lnk", true);
    EXPECT_EQ(m.ReadFile(dst + "\\copy.lnk"), "B");
    EXPECT_EQ(ErrorOf([&] { fso.CopyFile(src + "\\a.lnk", dst + "\\copy.lnk", false); }), win::vbErrFileAlreadyExists);
    EXPECT_EQ(m.ReadFile(dst + "\\copy.lnk"), "B");

    // A wildcard source copies all three files into a folder target ending in a backslash.
    fso.CopyFile(src + "\\*.*", dst + "\\");
    EXPECT_EQ(m.ReadFile(dst + "\\a.lnk"), "A");
    EXPECT_EQ(m.ReadFile(dst + "\\b.lnk"), "B");
    EXPECT_EQ(m.ReadFile(dst + "\\ro.txt"), "R");
    // The copy keeps the read-only state, so a second copy over it is refused.
    EXPECT_EQ(ErrorOf([&] { fso.CopyFile(src + "\\ro.txt", dst + "\\"); }), win::vbErrPermissionDenied);

    EXPECT_EQ(ErrorOf([&] { fso.CopyFile(src + "\\none.lnk", dst + "\\"); }), win::vbErrFileNotFound);
    // A wildcard that matches nothing is a file not found, like a missing single file.
    EXPECT_EQ(ErrorOf([&] { fso.CopyFile(src + "\\*.exe", dst + "\\"); }), win::vbErrFileNotFound);
    EXPECT_EQ(ErrorOf([&] { fso.CopyFile(src + "\\a.lnk", "C:\\No Such\\a.lnk"); }), win::vbErrPathNotFound);
    EXPECT_EQ(ErrorOf([&] { fso.CopyFile(src + "\\a.lnk", dst); }), win::vbErrPermissionDenied)
        << "a folder as the target without a trailing backslash";
}

}  // namespace
