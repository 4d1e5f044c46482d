/*
 * Tests change-notification handles over C:\Watched inside a TestMachine, whose SetUp makes the
 * folder, a Sub folder and two files. A table-driven test checks that each filter and subtree
 * choice signals, or stays quiet, for one kind of change. The other tests check that a handle
 * stays signalled until FindNextChangeNotification re-arms it, that a change between the wait and
 * the re-arm is kept, and that a folder made later is watched. They also check that a deleted
 * folder refuses re-arming with ERROR_PATH_NOT_FOUND, and that bad arguments are refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/files/ChangeNotify.h"
#include "os/processes/KernelObject.h"
#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::TestMachine;
namespace fs = std::filesystem;

namespace {

// Only an upper bound: a passing wait returns as soon as the signal comes.
constexpr DWORD kGenerous = 20000;
// Long enough for a change that is coming to show (events settle within a few ms).
constexpr DWORD kQuiet = 300;
constexpr const char* kFolder = "C:\\Watched";

class ChangeNotify : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m.Host(kFolder) / "Sub");
        m.WriteFile("C:\\Watched\\old.txt", "old");
        m.WriteFile("C:\\Watched\\Sub\\deep.txt", "deep");
    }
    TestMachine m;
};

TEST_F(ChangeNotify, EachFilterSeesItsOwnKindOfChange) {
    const struct {
        const char* what;
        DWORD filter;
        bool subtree;
        std::function<void(const TestMachine&)> change;
        bool seen;
    } cases[] = {
        {"new file, file names", FILE_NOTIFY_CHANGE_FILE_NAME, false,
         [](const TestMachine& t) { t.WriteFile("C:\\Watched\\new.txt", "x"); }, true},
        {"new file, folder names only", FILE_NOTIFY_CHANGE_DIR_NAME, false,
         [](const TestMachine& t) { t.WriteFile("C:\\Watched\\new.txt", "x"); }, false},
        {"new folder, folder names", FILE_NOTIFY_CHANGE_DIR_NAME, false,
         [](const TestMachine& t) { fs::create_directory(t.Host(kFolder) / "Made"); }, true},
        {"file deleted", FILE_NOTIFY_CHANGE_FILE_NAME, false,
         [](const TestMachine& t) { fs::remove(t.Host("C:\\Watched\\old.txt")); }, true},
        {"file grows, size", FILE_NOTIFY_CHANGE_SIZE, false,
         [](const TestMachine& t) { std::ofstream(t.Host("C:\\Watched\\old.txt"), std::ios::app) << "more"; }, true},
        {"file grows, names only", FILE_NOTIFY_CHANGE_FILE_NAME, false,
         [](const TestMachine& t) { std::ofstream(t.Host("C:\\Watched\\old.txt"), std::ios::app) << "more"; }, false},
        {"permissions, attributes", FILE_NOTIFY_CHANGE_ATTRIBUTES, false,
         [](const TestMachine& t) {
             fs::permissions(t.Host("C:\\Watched\\old.txt"), fs::perms::owner_write, fs::perm_options::remove);
         },
         true},
        {"below, with subtree", FILE_NOTIFY_CHANGE_FILE_NAME, true,
         [](const TestMachine& t) { t.WriteFile("C:\\Watched\\Sub\\new.txt", "x"); }, true},
        {"below, without subtree", FILE_NOTIFY_CHANGE_FILE_NAME, false,
         [](const TestMachine& t) { t.WriteFile("C:\\Watched\\Sub\\new.txt", "x"); }, false},
    };
    // The cases share one machine, so each one re-runs SetUp and undoes what earlier cases did
    // (new files, the Made folder, the removed write permission) before opening its own handle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fs::remove(m.Host("C:\\Watched\\new.txt"));
        fs::remove(m.Host("C:\\Watched\\Sub\\new.txt"));
        fs::remove(m.Host("C:\\Watched\\Made"));
        fs::permissions(m.Host("C:\\Watched\\old.txt"), fs::perms::owner_write, fs::perm_options::add);
        HANDLE h = FindFirstChangeNotification(kFolder, c.subtree, c.filter);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // A zero timeout checks that a fresh handle is not already signalled before the change is
        // made.
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
        c.change(m);
        // A change that must be seen may take up to kGenerous; a change that must not be seen
        // passes by timing out, so only kQuiet is spent on it.
        EXPECT_EQ(WaitForSingleObject(h, c.seen ? kGenerous : kQuiet), c.seen ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        EXPECT_TRUE(FindCloseChangeNotification(h));
    }
}

TEST_F(ChangeNotify, OneChangeSignalsOnceAndLaterChangesAreKept) {
    HANDLE h = FindFirstChangeNotification(kFolder, TRUE, 0x11F);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Created, written and closed: one change.
    m.WriteFile("C:\\Watched\\one.txt", "content");
    ASSERT_EQ(WaitForSingleObject(h, kGenerous), WAIT_OBJECT_0);
    // Stays signalled until re-armed.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(FindNextChangeNotification(h));
    // After the re-arm with nothing new, the handle must stay unsignalled.
    EXPECT_EQ(WaitForSingleObject(h, kQuiet), WAIT_TIMEOUT);

    // A change after the wait and before the re-arm is not lost.
    m.WriteFile("C:\\Watched\\two.txt", "content");
    ASSERT_EQ(WaitForSingleObject(h, kGenerous), WAIT_OBJECT_0);
    m.WriteFile("C:\\Watched\\three.txt", "content");
    // The pause lets three.txt's change land after the wait and before the re-arm; the re-arm must
    // then signal at once, and a second re-arm must be quiet, showing that the kept change counted
    // once.
    Sleep(kQuiet);
    ASSERT_TRUE(FindNextChangeNotification(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(FindNextChangeNotification(h));
    EXPECT_EQ(WaitForSingleObject(h, kQuiet), WAIT_TIMEOUT);

    // A folder made after the start is watched too.
    fs::create_directory(m.Host("C:\\Watched\\Later"));
    ASSERT_EQ(WaitForSingleObject(h, kGenerous), WAIT_OBJECT_0);
    // Lets the burst from making Later settle before the re-arm, so the next signal can only come
    // from inside.txt, which proves the new folder is watched.
    Sleep(50);
    ASSERT_TRUE(FindNextChangeNotification(h));
    m.WriteFile("C:\\Watched\\Later\\inside.txt", "x");
    EXPECT_EQ(WaitForSingleObject(h, kGenerous), WAIT_OBJECT_0);
    EXPECT_TRUE(FindCloseChangeNotification(h));
}

TEST_F(ChangeNotify, AVanishedFolderSignalsOnceThenRefusesToRearm) {
    HANDLE h = FindFirstChangeNotification(kFolder, TRUE, 0x11F);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    fs::remove_all(m.Host(kFolder));
    // The deletions below the folder may come as changes of their own before the folder's.
    int signals = 0;
    // Each wait must succeed. The loop ends when the re-arm fails or after 50 signals, and the
    // EXPECT_LT below requires that the failure came first.
    do {
        ASSERT_EQ(WaitForSingleObject(h, kGenerous), WAIT_OBJECT_0);
    } while (++signals < 50 && FindNextChangeNotification(h));
    EXPECT_LT(signals, 50);
    // This is the error left by the failing FindNextChangeNotification that ended the loop.
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(FindCloseChangeNotification(h));

    // Clears the error so that the check below can only pass if the open itself set
    // ERROR_PATH_NOT_FOUND.
    SetLastError(0);
    EXPECT_EQ(FindFirstChangeNotification(kFolder, FALSE, 0x11F), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A zero filter is refused as an invalid parameter even for a folder that exists.
    EXPECT_EQ(FindFirstChangeNotification("C:\\", FALSE, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Both calls must fail on a null handle instead of acting on it.
    EXPECT_FALSE(FindNextChangeNotification(nullptr));
    EXPECT_FALSE(FindCloseChangeNotification(nullptr));
}

}  // namespace
