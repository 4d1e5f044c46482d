#include "os/FileHandles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "os/FileAttributes.h"
#include "os/KernelObject.h"
#include "os/WinError.h"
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

    fs::resize_file(m.Host("C:\\data.bin"), (std::uintmax_t{3} << 32) + 9);
    win::DWORD high = 0;
    EXPECT_EQ(win::GetFileSize(in, &high), 9u);
    EXPECT_EQ(high, 3u);
    win::LARGE_INTEGER size;
    ASSERT_TRUE(win::GetFileSizeEx(in, &size));
    EXPECT_EQ(size.QuadPart, (win::LONGLONG{3} << 32) + 9);
    win::CloseHandle(in);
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

}  // namespace
