#include "os/files/RebootOperations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "os/files/Files.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/types/WinError.h"
#include "tests/support/LinkExchanger.h"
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

// MoveFileEx records a file by the name it has on disk, and the restart takes that name or nothing:
// gone by then, the file whose name differs from it only in case stays. An entry a machine made
// before holds, without that mark, still reaches its file in any case.
TEST(RebootOperations, ADeleteRecordedByItsNameOnDiskTakesThatNameAlone) {
    TestMachine m;
    const fs::path bad = m.Host("C:\\Bad\\x").parent_path();
    fs::create_directories(bad);
    std::ofstream(bad / "KeyNote.dll", std::ios::binary) << "threat";
    std::ofstream(bad / "keynote.dll", std::ios::binary) << "user's";
    std::ofstream(bad / "old.dll", std::ios::binary) << "old";
    ASSERT_TRUE(win::MoveFileEx("C:\\BAD\\KeyNote.dll", nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT));
    win::PendingOperation before;
    before.source = "C:\\BAD\\OLD.DLL";
    before.flags = win::MOVEFILE_DELAY_UNTIL_REBOOT;
    win::AddPendingOperation(win::CurrentMachine(), before);
    const auto pending = win::PendingOperations(win::CurrentMachine());
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].source, "C:\\Bad\\KeyNote.dll");
    fs::remove(bad / "KeyNote.dll");
    EXPECT_FALSE(win::IsDeletePendingUntilReboot("C:\\Bad\\keynote.dll")) << "the twin left is not the one waiting";
    EXPECT_TRUE(win::IsDeletePendingUntilReboot("C:\\Bad\\old.dll"));

    const auto done = win::ApplyPendingRebootOperations(win::CurrentMachine());
    ASSERT_EQ(done.size(), 2u);
    EXPECT_FALSE(done[0].done);
    EXPECT_EQ(done[0].error, win::ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(done[1].done);
    EXPECT_EQ(m.ReadFile("C:\\Bad\\keynote.dll"), "user's");
    EXPECT_FALSE(fs::exists(bad / "old.dll"));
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

// A delete of WinInit.ini that this machine's own line names by its long name goes to that file or
// folder, whatever its short name names by the restart: the user's file that took over the rank of
// a threat's short name stays, and is not taken for the one waiting to go.
TEST(RebootOperations, AWinInitDeleteNamedByItsLongNameTakesThatFileAlone) {
    TestMachine m(win::OsKind::Win98);
    m.WriteFile("C:\\Apps\\keynote alpha.exe", "threat");
    m.WriteFile("C:\\Apps\\keynote beta.exe", "user's");
    m.WriteFile("C:\\Apps\\Old Stuff\\a.txt", "threat");
    m.WriteFile("C:\\Apps\\Old Things\\b.txt", "user's");
    // Written when alpha was KEYNOT~2 and the folder OLDSTU~2; what ranked first has gone since.
    m.WriteFile("C:\\WINDOWS\\WinInit.ini", "[Rename]\r\n;LongName=C:\\Apps\\keynote alpha.exe\r\nNUL=C:\\APPS\\KEYNOT~2.EXE\r\n"
                                          "; a comment of the user's\r\nNUL=C:\\APPS\\gone.exe\r\n"
                                          ";LongName=C:\\Apps\\Old Stuff\r\nDIRNUL=C:\\APPS\\OLDSTU~2\r\n");
    char named[win::MAX_PATH] = {};
    ASSERT_GT(win::GetLongPathName("C:\\APPS\\KEYNOT~2.EXE", named, sizeof named), 0u);
    ASSERT_EQ(std::string(named), "C:\\Apps\\keynote beta.exe");
    EXPECT_TRUE(win::IsDeletePendingUntilReboot("C:\\Apps\\keynote alpha.exe"));
    EXPECT_FALSE(win::IsDeletePendingUntilReboot("C:\\Apps\\keynote beta.exe"));

    fs::remove(m.Host("C:\\Apps\\Old Stuff\\a.txt"));
    const auto done = win::ApplyPendingRebootOperations(win::CurrentMachine());
    ASSERT_EQ(done.size(), 3u);
    EXPECT_TRUE(done[0].done);
    EXPECT_EQ(done[0].source, "C:\\Apps\\keynote alpha.exe");
    EXPECT_FALSE(done[1].done) << "a comment of another kind names nothing";
    EXPECT_TRUE(done[2].done);
    EXPECT_FALSE(fs::exists(m.Host("C:\\Apps\\keynote alpha.exe")));
    EXPECT_EQ(m.ReadFile("C:\\Apps\\keynote beta.exe"), "user's");
    EXPECT_FALSE(fs::exists(m.Host("C:\\Apps\\Old Stuff")));
    EXPECT_EQ(m.ReadFile("C:\\Apps\\Old Things\\b.txt"), "user's");
    EXPECT_EQ(m.ReadFile("C:\\WINDOWS\\WinInit.ini"), "[Rename]\r\n");
}

// A ";LongName=" line belongs to the delete right after it, and only when that line's short path is
// the long name's short form: a comment another program left before the product's line for a file
// whose name is already short, or one with a line between, redirects nothing. The long name is
// read as written, blanks at its end included.
TEST(RebootOperations, AWinInitLongNameBelongsOnlyToTheLineItDescribes) {
    TestMachine m(win::OsKind::Win98);
    m.WriteFile("C:\\Docs\\thesis.doc", "user's");
    m.WriteFile("C:\\Docs\\notes.doc", "user's");
    m.WriteFile("C:\\Apps\\EVIL.EXE", "threat");
    m.WriteFile("C:\\Apps\\BAD.EXE", "threat");
    const fs::path apps = m.Host("C:\\Apps");
    std::ofstream(apps / "keynote.exe ", std::ios::binary) << "threat";
    std::ofstream(apps / "keynote.exe", std::ios::binary) << "user's";
    char blankShort[win::MAX_PATH] = {};
    ASSERT_GT(win::GetShortPathName("C:\\Apps\\keynote.exe ", blankShort, sizeof blankShort), 0u);
    m.WriteFile("C:\\WINDOWS\\WinInit.ini", std::string("[Rename]\r\n;LongName=C:\\Docs\\thesis.doc\r\nNUL=C:\\Apps\\EVIL.EXE\r\n") +
                                                ";LongName=C:\\Docs\\notes.doc\r\n; another line\r\nNUL=C:\\Apps\\BAD.EXE\r\n" +
                                                ";LongName=C:\\Apps\\keynote.exe \r\nNUL=" + blankShort + "\r\n");

    const auto done = win::ApplyPendingRebootOperations(win::CurrentMachine());
    ASSERT_EQ(done.size(), 3u);
    EXPECT_TRUE(done[0].done && done[1].done && done[2].done);
    EXPECT_EQ(m.ReadFile("C:\\Docs\\thesis.doc"), "user's");
    EXPECT_EQ(m.ReadFile("C:\\Docs\\notes.doc"), "user's");
    EXPECT_FALSE(fs::exists(apps / "EVIL.EXE"));
    EXPECT_FALSE(fs::exists(apps / "BAD.EXE"));
    EXPECT_FALSE(fs::exists(apps / "keynote.exe "));
    std::ifstream user(apps / "keynote.exe", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(user), {}), "user's");
    EXPECT_EQ(m.ReadFile("C:\\WINDOWS\\WinInit.ini"), "[Rename]\r\n");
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

// Renames and deletes held for the restart reach both names beneath drive C: one folder at a time:
// a link on the way to an outside folder is refused and the outside stays as it was, on NT (the
// pending list) as on 9x (WinInit.ini's "[Rename]" section).
TEST(RebootOperations, ALinkOnTheWayLeadsNoRenameOrDeleteOutside) {
    struct Operation {
        const char* source;
        const char* target;  // nullptr: a delete
    };
    const Operation operations[] = {
        {"C:\\Data\\y\\r.txt", "C:\\Data\\Linked\\r.txt"},
        {"C:\\Data\\y\\spare.txt", "c:\\data\\LINKED\\new.txt"},
        {"C:\\Data\\Linked\\r.txt", "C:\\Data\\y\\got.txt"},
        {"C:\\Data\\Linked\\r.txt", nullptr},
    };
    for (const win::OsKind os : {win::OsKind::Xp, win::OsKind::Win98}) {
        SCOPED_TRACE(os == win::OsKind::Xp ? "XP" : "98");
        TestMachine m(os);
        const fs::path outside = m.Folder() / "outside";
        fs::create_directories(outside);
        std::ofstream(outside / "r.txt") << "keep";
        m.WriteFile("C:\\Data\\y\\r.txt", "inside");
        m.WriteFile("C:\\Data\\y\\spare.txt", "spare");
        fs::create_directory_symlink(outside, m.Host("C:\\Data\\Linked"));
        std::string winInit = "[Rename]\r\n";
        for (const Operation& op : operations) {
            if (os == win::OsKind::Win98) {
                winInit += std::string(op.target != nullptr ? op.target : "NUL") + "=" + op.source + "\r\n";
            } else {
                ASSERT_TRUE(win::MoveFileEx(op.source, op.target,
                                            win::MOVEFILE_DELAY_UNTIL_REBOOT | win::MOVEFILE_REPLACE_EXISTING));
            }
        }
        if (os == win::OsKind::Win98) m.WriteFile("C:\\WINDOWS\\WinInit.ini", winInit);

        const auto done = win::ApplyPendingRebootOperations(win::CurrentMachine());
        ASSERT_EQ(done.size(), std::size(operations));
        for (const auto& r : done) {
            EXPECT_FALSE(r.done) << r.source << " -> " << r.target;
            EXPECT_EQ(r.error, win::ERROR_ACCESS_DENIED) << r.source << " -> " << r.target;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        std::ifstream kept(outside / "r.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
        EXPECT_EQ(m.ReadFile("C:\\Data\\y\\r.txt"), "inside");
        EXPECT_EQ(m.ReadFile("C:\\Data\\y\\spare.txt"), "spare");
        EXPECT_FALSE(fs::exists(m.Host("C:\\Data\\y\\got.txt")));
    }
}

// A WinInit.ini that is a link to a file outside is not read: its lines are neither carried out
// nor taken for deletes waiting for the restart, and the outside file is left as it was.
TEST(RebootOperations, AWinInitLinkedOutsideIsNotRead) {
    TestMachine m(win::OsKind::Win98);
    const fs::path outside = m.Folder() / "wininit.outside";
    const std::string lines = "[Rename]\r\nNUL=C:\\Data\\r.txt\r\n";
    std::ofstream(outside, std::ios::binary) << lines;
    m.WriteFile("C:\\Data\\r.txt", "inside");
    fs::create_symlink(outside, m.Host("C:\\WINDOWS\\WinInit.ini"));

    EXPECT_FALSE(win::IsDeletePendingUntilReboot("C:\\Data\\r.txt"));
    EXPECT_TRUE(win::ApplyPendingRebootOperations(win::CurrentMachine()).empty());
    EXPECT_EQ(m.ReadFile("C:\\Data\\r.txt"), "inside");
    std::ifstream kept(outside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), lines);
}

// Pending renames carried out while another thread keeps exchanging their folder with a link to
// a folder outside holding the same names: each is done in the real folder or refused; no file
// outside is renamed, and every file inside is kept under one of its two names. The new names look
// like short names and the folder holds many files, so that looking a name up takes a while.
TEST(RebootOperations, AFolderExchangedWithALinkLeadsNoRenameOutside) {
    TestMachine m;
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside);
    constexpr int kFiles = 8;
    for (int i = 0; i < kFiles; ++i) {
        std::ofstream(outside / ("f" + std::to_string(i) + ".txt")) << "keep";
        m.WriteFile("C:\\Data\\y\\f" + std::to_string(i) + ".txt", "inside");
    }
    for (int i = 0; i < 2000; ++i) std::ofstream(m.Host("C:\\Data\\y") / ("filler" + std::to_string(i)));
    {
        vantrell::test::LinkExchanger exchanger(m.Host("C:\\Data\\y"), outside);
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < kFiles; ++i) {
                const std::string f = "C:\\Data\\y\\f" + std::to_string(i) + ".txt";
                const std::string g = "C:\\Data\\y\\G" + std::to_string(i) + "~1.TXT";
                ASSERT_TRUE(win::MoveFileEx(f.c_str(), g.c_str(), win::MOVEFILE_DELAY_UNTIL_REBOOT));
                ASSERT_TRUE(win::MoveFileEx(g.c_str(), f.c_str(), win::MOVEFILE_DELAY_UNTIL_REBOOT));
            }
            win::ApplyPendingRebootOperations(win::CurrentMachine());
        }
        exchanger.Stop();
        EXPECT_GT(exchanger.Swaps(), 0);
    }
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(outside)) names.insert(e.path().filename().string());
    for (int i = 0; i < kFiles; ++i) {
        const std::string f = "f" + std::to_string(i) + ".txt";
        EXPECT_TRUE(names.count(f)) << f;
        const bool asF = fs::exists(m.Host("C:\\Data\\y\\" + f));
        const bool asG = fs::exists(m.Host("C:\\Data\\y\\G" + std::to_string(i) + "~1.TXT"));
        EXPECT_NE(asF, asG) << f;
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kFiles));
}

}  // namespace
