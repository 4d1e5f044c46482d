/*
 * Tests the file handle calls against a TestMachine's drive: creating, writing and reading a file
 * through Windows paths, the 64-bit size reported as two 32-bit halves, refusals with their
 * last-error codes, and ReadWholeFile, which reads a file only when it lies inside the machine's
 * drive and fits a size limit. Each test builds its own TestMachine. Paths match without regard to
 * case. Host-side std::filesystem calls change files behind open handles, and the tests then check
 * what the Windows calls report.
 */
#include "os/files/FileHandles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/files/FileAttributes.h"
#include "os/processes/KernelObject.h"
#include "os/types/WinError.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

TEST(FileHandles, WriteReadAndTellTheSizeInBothHalves) {
    TestMachine m;
    const win::HANDLE out = win::CreateFile("C:\\data.bin", win::GENERIC_WRITE, 0, nullptr, win::CREATE_NEW, 0, nullptr);
    ASSERT_NE(out, win::INVALID_HANDLE_VALUE);
    win::DWORD wrote = 0;
    ASSERT_TRUE(win::WriteFile(out, "hello", 5, &wrote, nullptr));
    EXPECT_EQ(wrote, 5u);
    win::CloseHandle(out);

    // A second CREATE_NEW on the same name in other case fails with ERROR_FILE_EXISTS, so name
    // lookup ignores case.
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

    // Grows the file on the host to 3 * 2^32 + 9 bytes while the handle is open. GetFileSize
    // returns the low 32 bits (9) and stores the high 32 bits (3) in `high`.
    fs::resize_file(m.Host("C:\\data.bin"), (std::uintmax_t{3} << 32) + 9);
    win::DWORD high = 0;
    EXPECT_EQ(win::GetFileSize(in, &high), 9u);
    EXPECT_EQ(high, 3u);
    win::LARGE_INTEGER size;
    ASSERT_TRUE(win::GetFileSizeEx(in, &size));
    EXPECT_EQ(size.QuadPart, (win::LONGLONG{3} << 32) + 9);
    win::CloseHandle(in);
    // Once closed, the handle is unknown: GetFileSize returns INVALID_FILE_SIZE and sets
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(win::GetFileSize(in, &high), win::INVALID_FILE_SIZE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

TEST(FileHandles, RefuseToWriteAReadOnlyFileOrOpenAMissingOne) {
    TestMachine m;
    m.WriteFile("C:\\ro.txt", "keep");
    ASSERT_TRUE(win::SetFileAttributes("C:\\ro.txt", win::FILE_ATTRIBUTE_READONLY));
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
    // Six bytes including a NUL, CR LF and 0xFF. The explicit length keeps the bytes after the
    // embedded NUL.
    const std::string bytes("a\0b\r\n\xFF", 6);
    m.WriteFile("C:\\Data\\whole.bin", bytes);
    m.WriteFile("C:\\Data\\empty.bin", "");
    // outside.bin sits in the machine folder but outside drive C. link.bin is a file symlink to it
    // from inside the drive, and C:\linked is a directory symlink to C:\Data.
    std::ofstream(m.Folder() / "outside.bin") << "secret";
    fs::create_symlink(m.Folder() / "outside.bin", m.Host("C:\\Data\\link.bin"));
    fs::create_directory_symlink(m.Host("C:\\Data"), m.Host("C:\\linked"));

    std::string content = "stale";
    // A limit equal to the size (6) is accepted, and the lower-case path still finds the file.
    ASSERT_TRUE(win::ReadWholeFile("c:\\DATA\\whole.bin", content, 6));
    EXPECT_EQ(content, bytes);
    ASSERT_TRUE(win::ReadWholeFile("C:\\Data\\empty.bin", content, 0));
    EXPECT_EQ(content, "");
    // Refusals: a limit one byte under the size gives ERROR_NOT_ENOUGH_MEMORY, a folder and a file
    // symlink give ERROR_ACCESS_DENIED, and a path through a directory symlink is not followed and
    // gives ERROR_PATH_NOT_FOUND.
    const struct {
        const char* path;
        win::ULONGLONG max;
        win::DWORD error;
    } refused[] = {
        {"C:\\Data\\whole.bin", 5, win::ERROR_NOT_ENOUGH_MEMORY},
        {"C:\\Data\\none.bin", 100, win::ERROR_FILE_NOT_FOUND},
        {"C:\\Data", 100, win::ERROR_ACCESS_DENIED},
        {"C:\\Data\\link.bin", 100, win::ERROR_ACCESS_DENIED},
        {"C:\\linked\\whole.bin", 100, win::ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : refused) {
        // Reset before each call, so the check below shows that a failed read empties the string
        // rather than leaving old content.
        content = "stale";
        EXPECT_FALSE(win::ReadWholeFile(c.path, content, c.max)) << c.path;
        EXPECT_EQ(win::GetLastError(), c.error) << c.path;
        EXPECT_EQ(content, "") << c.path;
    }
}

}  // namespace
