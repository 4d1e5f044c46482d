/*
 * Tests the file-handle layer on a TestMachine whose drives map to host folders. It covers
 * refusing anything but a plain file without blocking, writing, reading and sizes beyond 32 bits,
 * read-only and missing files, and ReadWholeFile's size limit and its refusal of links. It also
 * covers folders swapped for links along the path, renames between opens, the Windows naming rules
 * and separate machines. The later tests share ReadAll and Error, which turn a failure into "error
 * N" so outcomes compare as plain strings.
 */
#include "os/files/FileHandles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "os/files/FileAttributes.h"
#include "os/files/MachineFiles.h"
#include "os/processes/KernelObject.h"
#include "os/types/WinError.h"
#include "tests/support/NotPlainFile.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

// A pipe, socket or device where a file should be is refused, for reading and for writing, on both
// roads of the open, before anything waits on it or reads it; a plain file swapped in for the one
// looked at is refused as well.
TEST(FileHandles, AnythingButAPlainFileIsRefusedWithoutWaiting) {
    using namespace std::chrono_literals;
    // Each kind of non-plain node gets a fresh machine with that node placed where a file would
    // be.
    for (const auto kind : vantrell::test::kNotPlainKinds) {
        SCOPED_TRACE(vantrell::test::NameOf(kind));
        TestMachine m;
        std::string why;
        if (!vantrell::test::MakeNotPlainFile(m.Host("C:\\Data\\node.txt"), kind, why)) {
            // Device nodes can only be made as root, so that kind is skipped rather than failed;
            // any other kind that cannot be made fails the test.
            if (kind == vantrell::test::NotPlainKind::Device) continue;  // needs root
            FAIL() << why;
        }
        // The checks run under RunBounded with a ten-second limit, so an open that blocks on a
        // pipe ends the run instead of hanging the suite. The test expects the run to have ended
        // with code 0, the failure count the body returns.
        const auto end = vantrell::test::RunBounded([] {
            int failures = 0;
            // A handle that did open is closed and counted as a failure; a refusal passes only if
            // its error is ERROR_ACCESS_DENIED.
            const auto refused = [&](win::HANDLE file) {
                if (file != win::INVALID_HANDLE_VALUE) win::CloseHandle(file);
                if (file != win::INVALID_HANDLE_VALUE || win::GetLastError() != win::ERROR_ACCESS_DENIED) ++failures;
            };
            // As written (the one-call road) and under another case (the walk).
            for (const char* name : {"C:\\Data\\node.txt", "C:\\DATA\\NODE.TXT"}) {
                refused(win::CreateFile(name, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING, 0, nullptr));
                // OPEN_ALWAYS with append access is the disposition that could create or write the
                // file, and it must still be refused.
                refused(win::CreateFile(name, win::FILE_APPEND_DATA, 0, nullptr, win::OPEN_ALWAYS, 0, nullptr));
                refused(win::CreateFile(name, win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, 0, nullptr));
                std::string content;
                // The whole-file reader must refuse the node as well; the content it leaves is not
                // checked here.
                if (win::ReadWholeFile(name, content, 1u << 20)) ++failures;
            }
            // The lower-level OpenMachineFile must refuse too, returning a negative descriptor.
            if (win::OpenMachineFile("C:\\Data\\node.txt", O_RDONLY) >= 0) ++failures;
            return failures;
        }, 10s);
        EXPECT_TRUE(end.ended && end.code == 0) << end.Describe();
    }
    TestMachine m;
    m.WriteFile("C:\\Data\\looked.txt", "looked at");
    m.WriteFile("C:\\Data\\other.txt", "swapped in");
    const win::MachineFolder folder("C:\\Data");
    struct stat looked {};
    // Records the stat of looked.txt. Passing it while opening other.txt must fail with
    // ERROR_ACCESS_DENIED, because the file opened differs from the one looked at.
    ASSERT_TRUE(folder.Stat("looked.txt", looked));
    EXPECT_EQ(win::OpenPlainFile(folder, "other.txt", O_RDONLY, &looked), -1);
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    const int fd = win::OpenPlainFile(folder, "looked.txt", O_RDONLY, &looked);
    ASSERT_GE(fd, 0);
    // The descriptor handed back is not left in non-blocking mode.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    close(fd);
}

TEST(FileHandles, WriteReadAndTellTheSizeInBothHalves) {
    TestMachine m;
    const win::HANDLE out = win::CreateFile("C:\\data.bin", win::GENERIC_WRITE, 0, nullptr, win::CREATE_NEW, 0, nullptr);
    ASSERT_NE(out, win::INVALID_HANDLE_VALUE);
    win::DWORD wrote = 0;
    ASSERT_TRUE(win::WriteFile(out, "hello", 5, &wrote, nullptr));
    EXPECT_EQ(wrote, 5u);
    win::CloseHandle(out);

    // CREATE_NEW with the same name in other case must find the file and fail with
    // ERROR_FILE_EXISTS.
    EXPECT_EQ(win::CreateFile("C:\\DATA.BIN", win::GENERIC_WRITE, 0, nullptr, win::CREATE_NEW, 0, nullptr),
              win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);

    const win::HANDLE in = win::CreateFile("C:\\DATA.BIN", win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                           win::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in, win::INVALID_HANDLE_VALUE);
    char buffer[16] = {};
    win::DWORD got = 0;
    ASSERT_TRUE(win::ReadFile(in, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "hello");

    // Grows the file to 3·2^32 + 9 = 12884901897 bytes. GetFileSize returns the low part 9 and
    // puts 3 in high, while GetFileSizeEx returns the whole value.
    fs::resize_file(m.Host("C:\\data.bin"), (std::uintmax_t{3} << 32) + 9);
    win::DWORD high = 0;
    EXPECT_EQ(win::GetFileSize(in, &high), 9u);
    EXPECT_EQ(high, 3u);
    win::LARGE_INTEGER size;
    ASSERT_TRUE(win::GetFileSizeEx(in, &size));
    EXPECT_EQ(size.QuadPart, (win::LONGLONG{3} << 32) + 9);
    win::CloseHandle(in);
    // The handle is closed, so the size call fails with INVALID_FILE_SIZE and
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(win::GetFileSize(in, &high), win::INVALID_FILE_SIZE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

TEST(FileHandles, RefuseToWriteAReadOnlyFileOrOpenAMissingOne) {
    TestMachine m;
    m.WriteFile("C:\\ro.txt", "keep");
    ASSERT_TRUE(win::SetFileAttributes("C:\\ro.txt", win::FILE_ATTRIBUTE_READONLY));
    // CREATE_ALWAYS on a read-only file is refused, and the check below shows the content was not
    // truncated.
    EXPECT_EQ(win::CreateFile("C:\\ro.txt", win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, 0, nullptr),
              win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    EXPECT_EQ(m.ReadFile("C:\\ro.txt"), "keep");
    EXPECT_EQ(win::CreateFile("C:\\none.txt", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0, nullptr),
              win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

TEST(FileHandles, ReadWholeFileReadsAFileOfTheMachineOnly) {
    TestMachine m;
    // The length is given explicitly so the embedded NUL is kept, along with CR, LF and a 0xFF
    // byte.
    const std::string bytes("a\0b\r\n\xFF", 6);
    m.WriteFile("C:\\Data\\whole.bin", bytes);
    m.WriteFile("C:\\Data\\empty.bin", "");
    std::ofstream(m.Folder() / "outside.bin") << "secret";
    // A file link that points outside the machine.
    fs::create_symlink(m.Folder() / "outside.bin", m.Host("C:\\Data\\link.bin"));
    // A folder link that stays inside the machine, yet reading through it must still be refused.
    fs::create_directory_symlink(m.Host("C:\\Data"), m.Host("C:\\linked"));

    // Pre-filled so the check shows that a successful read replaces the content.
    std::string content = "stale";
    // The limit equals the six-byte size and is accepted; the refused case with a limit of 5 fails
    // with ERROR_NOT_ENOUGH_MEMORY.
    ASSERT_TRUE(win::ReadWholeFile("c:\\DATA\\whole.bin", content, 6));
    EXPECT_EQ(content, bytes);
    // An empty file is read even with a limit of 0.
    ASSERT_TRUE(win::ReadWholeFile("C:\\Data\\empty.bin", content, 0));
    EXPECT_EQ(content, "");
    const struct {
        const char* path;
        win::ULONGLONG max;
        win::DWORD error;
    } refused[] = {
        {"C:\\Data\\whole.bin", 5, win::ERROR_NOT_ENOUGH_MEMORY},
        {"C:\\Data\\none.bin", 100, win::ERROR_FILE_NOT_FOUND},
        {"C:\\Data", 100, win::ERROR_ACCESS_DENIED},
        {"C:\\Data\\link.bin", 100, win::ERROR_ACCESS_DENIED},
        {"C:\\linked\\whole.bin", 100, win::ERROR_ACCESS_DENIED},
    };
    for (const auto& c : refused) {
        content = "stale";
        EXPECT_FALSE(win::ReadWholeFile(c.path, content, c.max)) << c.path;
        EXPECT_EQ(win::GetLastError(), c.error) << c.path;
        // Every refusal leaves the content empty rather than keeping "stale" or a partial read.
        EXPECT_EQ(content, "") << c.path;
    }
}

}  // namespace

namespace {

std::string ReadAll(const char* path) {
    std::string content;
    // Reads up to 1 MiB.
    if (!win::ReadWholeFile(path, content, 1 << 20)) return "error " + std::to_string(win::GetLastError());
    return content;
}

std::string Error(win::DWORD error) { return "error " + std::to_string(error); }

}  // namespace

TEST(FileHandles, AFolderReplacedByALinkOnTheWayIsNeverFollowed) {
    TestMachine m;
    m.WriteFile("C:\\Docs\\Inner\\f.txt", "inside");
    std::ofstream(m.Folder() / "f.txt") << "outside";
    ASSERT_EQ(ReadAll("C:\\Docs\\Inner\\f.txt"), "inside");

    // Each folder on the way in turn becomes a link: to the same folder moved aside (by a relative
    // and by a full path), and to a folder outside the machine holding the same names.
    fs::create_directories(m.Folder() / "Outer" / "Inner");
    std::ofstream(m.Folder() / "Outer" / "Inner" / "f.txt") << "outside";
    const struct {
        const char* folder;
        const char* movedTo;
        const char* movedName;
        fs::path outside;
    } cases[] = {
        {"C:\\Docs", "C:\\Docs.real", "Docs.real", m.Folder() / "Outer"},
        {"C:\\Docs\\Inner", "C:\\Docs\\Inner.real", "Inner.real", m.Folder() / "Outer" / "Inner"},
    };
    for (const auto& c : cases) {
        // Each folder on the path is moved aside, and three folder links in turn take its name: a
        // relative one to the moved folder, an absolute one to it, and one to a copy outside the
        // machine. Reads by the exact name and by other case must all be denied, and the folder is
        // put back afterwards.
        fs::rename(m.Host(c.folder), m.Host(c.movedTo));
        for (const fs::path& target : {fs::path(c.movedName), m.Host(c.movedTo), c.outside}) {
            fs::create_directory_symlink(target, m.Host(c.folder));
            EXPECT_EQ(ReadAll("C:\\Docs\\Inner\\f.txt"), Error(win::ERROR_ACCESS_DENIED))
                << c.folder << " -> " << target;
            EXPECT_EQ(ReadAll("c:\\DOCS\\inner\\F.TXT"), Error(win::ERROR_ACCESS_DENIED))
                << c.folder << " -> " << target;
            fs::remove(m.Host(c.folder));
        }
        fs::rename(m.Host(c.movedTo), m.Host(c.folder));
        // Once the real folder is back, the same path reads normally again.
        EXPECT_EQ(ReadAll("C:\\Docs\\Inner\\f.txt"), "inside") << c.folder;
    }
}

TEST(FileHandles, AFolderRenamedBetweenTwoOpensIsLookedUpAgain) {
    TestMachine m;
    m.WriteFile("C:\\A\\f.txt", "first");
    ASSERT_EQ(ReadAll("C:\\A\\f.txt"), "first");
    fs::rename(m.Host("C:\\A"), m.Folder() / "drive_c" / "B");
    // After the host-side rename the old path is not found and the new one works. A new A is then
    // read as "second", so no earlier lookup is reused.
    EXPECT_EQ(ReadAll("C:\\A\\f.txt"), Error(win::ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(ReadAll("C:\\B\\f.txt"), "first");
    m.WriteFile("C:\\A\\f.txt", "second");
    EXPECT_EQ(ReadAll("C:\\A\\f.txt"), "second");
    EXPECT_EQ(ReadAll("C:\\B\\F.txt"), "first");

    // A file opened before its folder moves stays readable through its handle.
    const win::HANDLE open =
        win::CreateFile("C:\\A\\f.txt", win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, win::INVALID_HANDLE_VALUE);
    // The folder is renamed after the open, yet the handle still reads the file's content.
    fs::rename(m.Host("C:\\A"), m.Folder() / "drive_c" / "C");
    char buffer[16] = {};
    win::DWORD got = 0;
    ASSERT_TRUE(win::ReadFile(open, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "second");
    win::CloseHandle(open);
    // Only the handle survived the rename; the path itself no longer resolves.
    EXPECT_EQ(ReadAll("C:\\A\\f.txt"), Error(win::ERROR_PATH_NOT_FOUND));
}

TEST(FileHandles, OpeningForReadingKeepsTheMachinesNamingRules) {
    TestMachine m;
    m.WriteFile("C:\\Program Files\\Vendor\\Data.bin", "data");
    // Names the host allows but Windows does not: present on disk, still refused.
    std::ofstream(m.Folder() / "drive_c" / "what?.txt") << "x";
    std::ofstream(m.Folder() / "drive_c" / "a\x01.txt") << "x";
    const struct {
        const char* path;
        std::string read;
    } cases[] = {
        {"C:\\Program Files\\Vendor\\Data.bin", "data"},
        {"c:/program files//VENDOR\\.\\data.BIN", "data"},
        {"C:\\PROGRA~1\\Vendor\\Data.bin", "data"},
        {"C:\\Program Files\\..\\Program Files\\Vendor\\Data.bin", "data"},
        {"C:\\Program Files\\Vendor", Error(win::ERROR_ACCESS_DENIED)},
        {"C:\\", Error(win::ERROR_ACCESS_DENIED)},
        {"C:\\what?.txt", Error(win::ERROR_INVALID_NAME)},
        {"C:\\a\x01.txt", Error(win::ERROR_INVALID_NAME)},
        {"D:\\Program Files\\Vendor\\Data.bin", Error(win::ERROR_PATH_NOT_FOUND)},
        {"C:\\Program Files\\Vendor\\Data.bin\\x", Error(win::ERROR_PATH_NOT_FOUND)},
        {"C:\\Program Files\\Other\\Data.bin", Error(win::ERROR_PATH_NOT_FOUND)},
        {"C:\\Program Files\\Vendor\\Other.bin", Error(win::ERROR_FILE_NOT_FOUND)},
    };
    // Forward slashes, doubled separators, "." and "..", other case and the short name PROGRA~1
    // all reach the file. Folders and the root are denied, and '?' or a control character makes an
    // invalid name. An unknown drive, a file used as a folder or a missing folder give
    // ERROR_PATH_NOT_FOUND, while a missing file in an existing folder gives ERROR_FILE_NOT_FOUND.
    for (const auto& c : cases) EXPECT_EQ(ReadAll(c.path), c.read) << c.path;
}

TEST(FileHandles, EachMachineOpensItsOwnFiles) {
    std::string seen;
    {
        TestMachine first;
        first.WriteFile("C:\\same.txt", "first");
        seen = ReadAll("C:\\same.txt");
        // The second read happens while the first machine still exists, and must see the second
        // machine's file.
        TestMachine second;
        second.WriteFile("C:\\same.txt", "second");
        seen += " " + ReadAll("C:\\same.txt");
    }
    EXPECT_EQ(seen, "first second");
}
