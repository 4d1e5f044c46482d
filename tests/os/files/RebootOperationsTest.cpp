#include "os/files/RebootOperations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/files/Files.h"
#include "os/types/WinError.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;


TEST(RebootOperations, NtCarriesOutThePendingListInOrder) {
    TestMachine m;
    m.WriteFile("C:\\Bad\\spy.dll", "spy");
    m.WriteFile("C:\\Bad\\new.dll", "new");
    m.WriteFile("C:\\Bad\\old.dll", "old");
    ASSERT_TRUE(win::MoveFileEx("C:\\Bad\\spy.dll", nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(win::MoveFileEx("C:\\Bad\\old.dll", "C:\\Bad\\older.dll", win::MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(win::MoveFileEx("C:\\Bad\\new.dll", "C:\\Bad\\older.dll",
                                win::MOVEFILE_DELAY_UNTIL_REBOOT | win::MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(win::MoveFileEx("C:\\Bad\\gone.dll", nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_TRUE(fs::exists(m.Host("C:\\Bad\\spy.dll"))) << "nothing happens before the restart";

    const auto done = win::ApplyPendingRebootOperations(win::CurrentMachine());
    ASSERT_EQ(done.size(), 4u);
    EXPECT_TRUE(done[0].done);
    EXPECT_EQ(done[0].source, "C:\\Bad\\spy.dll");
    EXPECT_TRUE(done[0].target.empty());
    EXPECT_TRUE(done[1].done);
    EXPECT_TRUE(done[2].done);
    EXPECT_FALSE(done[3].done);
    EXPECT_EQ(done[3].error, win::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(m.Host("C:\\Bad\\spy.dll")));
    EXPECT_EQ(m.ReadFile("C:\\Bad\\older.dll"), "new");
    EXPECT_TRUE(win::ApplyPendingRebootOperations(win::CurrentMachine()).empty()) << "the list is emptied";
}

TEST(RebootOperations, Win9xHasNoMoveFileExButRunsTheRenameSection) {
    TestMachine m(win::OsKind::Win98);
    EXPECT_FALSE(win::MoveFileEx("C:\\WINDOWS\\hosts.sam", nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(win::GetLastError(), win::ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_FALSE(fs::exists(m.Host("C:\\WINDOWS\\WinInit.ini"))) << "absent until written";

    m.WriteFile("C:\\Program Files\\Bad App\\spy.exe", "spy");
    m.WriteFile("C:\\WINDOWS\\SYSTEM\\upd.tmp", "fresh");
    m.WriteFile("C:\\WINDOWS\\SYSTEM\\lib.dll", "stale");
    m.WriteFile("C:\\WINDOWS\\WinInit.ini",
                "[Settings]\r\nKeep=1\r\n[Rename]\r\nNUL=C:\\PROGRA~1\\BADAPP~1\\spy.exe\r\n"
                "C:\\WINDOWS\\SYSTEM\\lib.dll=C:\\WINDOWS\\SYSTEM\\upd.tmp\r\nNUL=C:\\missing.exe\r\n");

    const auto done = win::ApplyPendingRebootOperations(win::CurrentMachine());
    ASSERT_EQ(done.size(), 3u);
    EXPECT_TRUE(done[0].done);
    EXPECT_TRUE(done[1].done);
    EXPECT_EQ(done[1].target, "C:\\WINDOWS\\SYSTEM\\lib.dll");
    EXPECT_FALSE(done[2].done);
    EXPECT_FALSE(fs::exists(m.Host("C:\\Program Files\\Bad App\\spy.exe")));
    EXPECT_EQ(m.ReadFile("C:\\WINDOWS\\SYSTEM\\lib.dll"), "fresh");
    EXPECT_FALSE(fs::exists(m.Host("C:\\WINDOWS\\SYSTEM\\upd.tmp")));
    EXPECT_EQ(m.ReadFile("C:\\WINDOWS\\WinInit.ini"), "[Settings]\r\nKeep=1\r\n[Rename]\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m.Host("C:\\WINDOWS\\SYSTEM")), fs::directory_iterator()), 1);
    EXPECT_TRUE(win::ApplyPendingRebootOperations(win::CurrentMachine()).empty());
}

// What waits for the restart can be asked for by path: a delete of the path or of something below
// it, by long or short name; a rename is no delete, and a carried-out list holds nothing.
TEST(RebootOperations, ADeleteHeldForTheRestartIsFoundByPathAndBelow) {
    const struct {
        win::OsKind os;
    } machines[] = {{win::OsKind::Xp}, {win::OsKind::Win98}};
    for (const auto& c : machines) {
        TestMachine m(c.os);
        m.WriteFile("C:\\Program Files\\Bad App\\spy.exe", "spy");
        m.WriteFile("C:\\Program Files\\Bad App\\old.dll", "old");
        m.WriteFile("C:\\Program Files\\Other\\keep.exe", "keep");
        if (c.os == win::OsKind::Win98) {
            m.WriteFile("C:\\WINDOWS\\WinInit.ini", "[Rename]\r\nNUL=C:\\PROGRA~1\\BADAPP~1\\spy.exe\r\n"
                                                  "C:\\new.dll=C:\\Program Files\\Bad App\\old.dll\r\n");
        } else {
            ASSERT_TRUE(win::MoveFileEx("C:\\Program Files\\Bad App\\spy.exe", nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT));
            ASSERT_TRUE(win::MoveFileEx("C:\\Program Files\\Bad App\\old.dll", "C:\\new.dll",
                                        win::MOVEFILE_DELAY_UNTIL_REBOOT));
        }
        EXPECT_TRUE(win::IsDeletePendingUntilReboot("C:\\Program Files\\Bad App\\spy.exe"));
        EXPECT_TRUE(win::IsDeletePendingUntilReboot("c:\\program files\\bad app\\SPY.EXE"));
        EXPECT_TRUE(win::IsDeletePendingUntilReboot("C:\\PROGRA~1\\BADAPP~1"));
        EXPECT_FALSE(win::IsDeletePendingUntilReboot("C:\\Program Files\\Bad App\\old.dll"));
        EXPECT_FALSE(win::IsDeletePendingUntilReboot("C:\\Program Files\\Other\\keep.exe"));
        EXPECT_FALSE(win::IsDeletePendingUntilReboot("C:\\Program Files\\Bad"));
        win::ApplyPendingRebootOperations(win::CurrentMachine());
        EXPECT_FALSE(win::IsDeletePendingUntilReboot("C:\\Program Files\\Bad App"));
    }
}

TEST(RebootOperations, NeverReachOutOfTheMachine) {
    TestMachine m(win::OsKind::Me);
    const fs::path outside = m.Folder() / "outside.txt";
    std::ofstream(outside) << "keep";
    fs::create_directory_symlink(m.Folder(), m.Host("C:\\Up"));
    m.WriteFile("C:\\keep.txt", "keep");
    m.WriteFile("C:\\WINDOWS\\WinInit.ini", std::string("[Rename]\r\nNUL=C:\\Up\\outside.txt\r\nNUL=C:\\..\\..\\outside.txt\r\n"
                                                        "NUL=C:\\keep.txt") + '\0' + ".bak\r\n");
    for (const auto& r : win::ApplyPendingRebootOperations(win::CurrentMachine())) EXPECT_FALSE(r.done) << r.source;
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(m.Host("C:\\keep.txt"))) << "a NUL inside a path does not shorten it";
}

}  // namespace
