// Subtree notifications and the folders that come and go inside the tree after the start.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/files/ChangeNotify.h"
#include "os/processes/KernelObject.h"
#include "os/processes/Threads.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::TestMachine;
namespace fs = std::filesystem;

namespace {

constexpr DWORD kGenerous = 10000;
// Long enough for a change that is coming to show (events settle within a few ms).
constexpr DWORD kQuiet = 300;
constexpr const char* kTree = "C:\\Tree";

int Shell(const std::string& line, const fs::path& folder) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", line.c_str(), folder.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ChangeNotifySubtree : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(m.Host(kTree)); }
    void TearDown() override {
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(FindCloseChangeNotification(h));
        }
    }

    void Open(DWORD filter) {
        h = FindFirstChangeNotification(kTree, TRUE, filter);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
    }
    // Waits for the change and asks for the next one once the burst it belongs to is over.
    void ExpectChange(const std::string& what) {
        ASSERT_EQ(WaitForSingleObject(h, kGenerous), WAIT_OBJECT_0) << what;
        Sleep(100);
        ASSERT_TRUE(FindNextChangeNotification(h)) << what;
    }
    void ExpectQuiet(const std::string& what) { EXPECT_EQ(WaitForSingleObject(h, kQuiet), WAIT_TIMEOUT) << what; }
    fs::path Host(const std::string& relative) const { return m.Host(std::string(kTree) + "\\" + relative); }

    TestMachine m;
    HANDLE h = INVALID_HANDLE_VALUE;
};

// With file names only, the folder itself is no change: a file written into it at once must be
// seen even when it came before the folder's own watch.
TEST_F(ChangeNotifySubtree, AFileWrittenIntoAFolderJustMadeIsSeenByAFileNameWatch) {
    ASSERT_NO_FATAL_FAILURE(Open(FILE_NOTIFY_CHANGE_FILE_NAME));
    for (int i = 0; i < 20; ++i) {
        const std::string name = "Made" + std::to_string(i);
        fs::create_directory(Host(name));
        std::ofstream(Host(name + "\\f.txt")) << "x";
        ASSERT_NO_FATAL_FAILURE(ExpectChange("in-process " + name));
    }
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Child" + std::to_string(i);
        ASSERT_EQ(Shell("mkdir \"$0/" + name + "\" && printf x > \"$0/" + name + "/f.txt\"", m.Host(kTree)), 0);
        ASSERT_NO_FATAL_FAILURE(ExpectChange("other process " + name));
    }
    fs::create_directory(Host("Empty"));
    ExpectQuiet("an empty folder is no file-name change");
}

TEST_F(ChangeNotifySubtree, EveryLevelOfFoldersMadeAtOnceIsWatched) {
    ASSERT_NO_FATAL_FAILURE(Open(FILE_NOTIFY_CHANGE_FILE_NAME));
    ASSERT_EQ(Shell("mkdir -p \"$0/A/B/C/D\" && printf x > \"$0/A/B/C/D/deep.txt\"", m.Host(kTree)), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectChange("made at once"));
    for (const char* later : {"A\\a.txt", "A\\B\\b.txt", "A\\B\\C\\c.txt", "A\\B\\C\\D\\d.txt"}) {
        std::ofstream(Host(later)) << "x";
        ASSERT_NO_FATAL_FAILURE(ExpectChange(later));
    }
}

TEST_F(ChangeNotifySubtree, ARenamedFolderIsWatchedUnderItsNewNameAndOneMovedOutIsNot) {
    fs::create_directories(Host("Old\\Inner"));
    // Names only: each step below is then exactly one event.
    ASSERT_NO_FATAL_FAILURE(Open(FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME));
    fs::rename(Host("Old"), Host("New"));
    ASSERT_NO_FATAL_FAILURE(ExpectChange("renamed"));
    fs::create_directory(Host("New\\Inner\\Made"));
    ASSERT_NO_FATAL_FAILURE(ExpectChange("folder made below the renamed one"));
    std::ofstream(Host("New\\Inner\\Made\\f.txt")) << "x";
    ASSERT_NO_FATAL_FAILURE(ExpectChange("file in the folder made below the renamed one"));

    fs::create_directories(m.Host("C:\\Outside"));
    fs::rename(Host("New"), m.Host("C:\\Outside\\Gone"));
    ASSERT_NO_FATAL_FAILURE(ExpectChange("moved out"));
    std::ofstream(m.Host("C:\\Outside\\Gone\\Inner\\Made\\g.txt")) << "x";
    fs::create_directory(m.Host("C:\\Outside\\Gone\\Another"));
    ExpectQuiet("a folder that left the tree is no part of it");

    fs::rename(m.Host("C:\\Outside\\Gone"), Host("Back"));
    ASSERT_NO_FATAL_FAILURE(ExpectChange("moved back in"));
    std::ofstream(Host("Back\\Another\\h.txt")) << "x";
    ASSERT_NO_FATAL_FAILURE(ExpectChange("file below the folder moved back in"));
}

}  // namespace
