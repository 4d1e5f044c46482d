// Two host names that Windows cannot tell apart (a change of case, a blank or a dot at the end)
// stand side by side in a machine's folder: a threat's and the user's. Every removal, and the
// restart after it, acts on the threat's file alone, on Windows NT and 9x.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/RemovalGuard.h"
#include "engine/protect/RemoveEngine.h"
#include "os/files/FileAttributes.h"
#include "os/files/RebootOperations.h"
#include "os/machine/Machine.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/processes/ToolHelp.h"
#include "tests/engine/protect/FileCallLog.h"
#include "tests/os/ChildProcess.h"
#include "tests/support/LinkBuilder.h"
#include "tests/support/TestMachine.h"
#include "tests/support/TrappedReports.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::Child;
using vantrell::test::TestMachine;

// The host path of a Windows path on drive C:, every name exactly as written.
fs::path Exactly(const std::string& windowsPath) {
    fs::path host = win::CurrentMachine().DriveC();
    size_t from = 3;
    while (from <= windowsPath.size()) {
        size_t end = windowsPath.find('\\', from);
        if (end == std::string::npos) end = windowsPath.size();
        if (end > from) host /= windowsPath.substr(from, end - from);
        from = end + 1;
    }
    return host;
}

void Write(const std::string& windowsPath, const std::string& content) {
    const fs::path host = Exactly(windowsPath);
    fs::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << content;
}

std::string Read(const std::string& windowsPath) {
    std::ifstream in(Exactly(windowsPath), std::ios::binary);
    if (!in) return "<gone>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool There(const std::string& windowsPath) {
    return fs::symlink_status(Exactly(windowsPath)).type() != fs::file_type::not_found;
}

struct Layout {
    const char* what;
    std::string threat, user;              // the two files
    std::string threatFolder, userFolder;  // the two folders, for a folder's removal
};

// Each folder layout holds "KN.exe" in both folders.
const Layout kLayouts[] = {
    {"case twin", "C:\\Apps\\KeyNote.exe", "C:\\Apps\\keynote.exe", "C:\\Apps\\KeyNote", "C:\\Apps\\keynote"},
    {"upper-case twin", "C:\\Apps\\keynote.exe", "C:\\Apps\\KEYNOTE.EXE", "C:\\Apps\\keynote", "C:\\Apps\\KEYNOTE"},
    {"trailing blank", "C:\\Apps\\keynote.exe ", "C:\\Apps\\keynote.exe", "C:\\Apps\\keynote ", "C:\\Apps\\keynote"},
    {"trailing dot", "C:\\Apps\\keynote.exe.", "C:\\Apps\\keynote.exe", "C:\\Apps\\keynote.", "C:\\Apps\\keynote"},
    {"twin folder", "C:\\Apps\\KeyNote\\KN.exe", "C:\\Apps\\keynote\\KN.exe", "C:\\Apps\\KeyNote", "C:\\Apps\\keynote"},
};

enum class Operation {
    RemoveFile,         // deleted at once
    Shred,              // overwritten, then deleted at once
    RemoveFolder,       // the threat's folder, its file in use: left for the restart; the folder
                        // is gone by the restart
    InUse,              // the threat in use: left for the restart, which takes it
    GoneBeforeRestart,  // as InUse, but the threat (with its own folder) is gone by the restart
    Shortcut,           // a shortcut to the threat
};

const char* NameOf(Operation op) {
    switch (op) {
        case Operation::RemoveFile: return "remove-file";
        case Operation::Shred: return "shred";
        case Operation::RemoveFolder: return "remove-folder, gone before the restart";
        case Operation::InUse: return "in use, left for the restart";
        case Operation::GoneBeforeRestart: return "in use, gone before the restart";
        case Operation::Shortcut: return "shortcut";
    }
    return "";
}

constexpr const char* kUsers = "the user's thesis";

class RemoveTwinsTest : public ::testing::Test {
protected:
    RemoveTwinsTest() {
        InstallRegValueRemover();
        vantrell::test::FileCalls().Clear();
    }

    // One row: the layout made on a fresh machine, the operation, then the restart. The user's
    // file keeps its bytes throughout; the threat's file is gone after the restart (and at once
    // when the removal answered True).
    void Row(win::OsKind os, const Layout& layout, Operation op) {
        SCOPED_TRACE(std::string(os == win::OsKind::Win98 ? "9x: " : "NT: ") + layout.what + ", " + NameOf(op));
        TestMachine m(win::MachineOptions{os, "User"});
        vantrell::test::TrappedReports trapped(true);
        const bool inFolder = op == Operation::RemoveFolder;
        const std::string threat = inFolder ? layout.threatFolder + "\\KN.exe" : layout.threat;
        const std::string user = inFolder ? layout.userFolder + "\\KN.exe" : layout.user;
        const bool inUse = op == Operation::RemoveFolder || op == Operation::InUse || op == Operation::GoneBeforeRestart;
        Write(user, kUsers);
        if (inUse) {
            fs::create_directories(Exactly(threat).parent_path());
            fs::copy_file(vantrell::test::BuiltProgram("vantrell_sleeper"), Exactly(threat));
        } else {
            Write(threat, "threat");
        }
        RemoveEngine engine;
        std::unique_ptr<Child> child;
        if (inUse) {
            // Started after the engine's snapshot: it is not ended, and its image cannot go.
            child = std::make_unique<Child>(Exactly(threat), std::vector<std::string>{"1", "60"});
            vantrell::test::WaitUntilMapped(*child);
        }

        bool answer = false;
        if (op == Operation::RemoveFolder) {
            std::string folder = layout.threatFolder;
            answer = engine.RemoveFolder(0, folder);
        } else if (op == Operation::Shortcut) {
            vantrell::test::LinkSpec link;
            link.localBasePath = threat;
            Write("C:\\Apps\\knote.lnk", vantrell::test::BuildLink(link));
            answer = engine.RemoveFile(0, "C:\\Apps\\knote.lnk");
            EXPECT_FALSE(There("C:\\Apps\\knote.lnk"));
        } else {
            answer = engine.RemoveFile(0, threat, op == Operation::Shred);
        }
        EXPECT_EQ(answer, !inUse);
        EXPECT_EQ(There(threat), inUse);
        EXPECT_EQ(Read(user), kUsers);

        if (child) {
            ::kill(child->Pid(), SIGKILL);
            child->Reap();
        }
        if (op == Operation::GoneBeforeRestart || op == Operation::RemoveFolder) {
            // A folder of the threat's own goes with it.
            const bool ownFolder = inFolder || threat.find('\\', 8) != std::string::npos;
            fs::remove_all(ownFolder ? Exactly(threat).parent_path() : Exactly(threat));
        }
        ApplyGuardedRebootOperations(win::CurrentMachine(), "C:\\Program Files\\Vantrell");
        EXPECT_FALSE(There(threat));
        EXPECT_EQ(Read(user), kUsers);
        EXPECT_TRUE(win::PendingOperations(win::CurrentMachine()).empty());
        if (os == win::OsKind::Win98 && There("C:\\WINDOWS\\WinInit.ini")) {
            EXPECT_EQ(Read("C:\\WINDOWS\\WinInit.ini").find("NUL="), std::string::npos);
        }
    }

    void AllRows(win::OsKind os) {
        for (const Layout& layout : kLayouts)
            for (const Operation op : {Operation::RemoveFile, Operation::Shred, Operation::RemoveFolder,
                                       Operation::InUse, Operation::GoneBeforeRestart, Operation::Shortcut})
                Row(os, layout, op);
    }
};

// The threat's program, running when the removal began, ends on its own as the removal comes to it
// and takes its file, or its whole folder, with it: what it leaves is its twin, the user's, which
// keeps its bytes and its attributes through every step left.
class TwinsRaceTest : public RemoveTwinsTest {
protected:
    static constexpr win::DWORD kPid = 4242;
    ~TwinsRaceTest() override { win::SetProcessSourceForTesting({}); }

    // The threat's program `image` runs until the first look at it after `Arm`, which finds it
    // gone with `goes` (a file or a folder), and its id taken by the program `next` when given.
    void Run(const std::string& image, const std::string& goes, const std::string& next = "") {
        armed_ = ended_ = false;
        win::SetProcessSourceForTesting([this, image, goes, next] {
            if (armed_ && !ended_) {
                ended_ = true;
                fs::remove_all(Exactly(goes));
            }
            const std::string running = ended_ ? next : image;
            if (running.empty()) return std::vector<win::ProcessRecord>{};
            win::ProcessRecord process;
            process.pid = kPid;
            process.exeFile = running.substr(running.find_last_of('\\') + 1);
            process.imagePath = running;
            process.threadIds = {kPid + 1};
            return std::vector<win::ProcessRecord>{process};
        });
    }
    // What goes with the threat's file: its folder when the folder is its own.
    static std::string GoesWith(const std::string& threat) {
        return threat.find('\\', 8) != std::string::npos ? threat.substr(0, threat.rfind('\\')) : threat;
    }
    void Arm() { armed_ = true; }
    bool Ended() const { return ended_; }

    // The user's file: its bytes, hidden.
    static void WriteUsers(const std::string& path) {
        Write(path, kUsers);
        ASSERT_TRUE(win::SetFileAttributes(path.c_str(), win::FILE_ATTRIBUTE_HIDDEN));
    }
    static void ExpectUsers(const std::string& path) {
        EXPECT_EQ(Read(path), kUsers) << path;
        EXPECT_EQ(win::GetFileAttributes(path.c_str()), win::FILE_ATTRIBUTE_HIDDEN) << path;
    }

private:
    bool armed_ = false;
    bool ended_ = false;
};

TEST_F(TwinsRaceTest, TheThreatsFileGoneBeforeItsShredLeavesTheTwin) {
    for (const win::OsKind os : {win::OsKind::Xp, win::OsKind::Win98})
        for (const Layout& layout : kLayouts)
            for (const bool shred : {true, false}) {
                SCOPED_TRACE(std::string(os == win::OsKind::Win98 ? "9x: " : "NT: ") + layout.what +
                             (shred ? ", shred" : ", remove-file"));
                TestMachine m(win::MachineOptions{os, "User"});
                vantrell::test::TrappedReports trapped(true);
                WriteUsers(layout.user);
                Write(layout.threat, "threat");
                Run(layout.threat, GoesWith(layout.threat));
                RemoveEngine engine;
                Arm();
                EXPECT_TRUE(engine.RemoveFile(0, layout.threat, shred));
                EXPECT_TRUE(Ended());
                EXPECT_FALSE(There(layout.threat));
                ExpectUsers(layout.user);
                EXPECT_TRUE(win::PendingOperations(win::CurrentMachine()).empty());
                win::SetProcessSourceForTesting({});
            }
}

// The threat's program ends as it is about to be ended, taking its file, and the id it had goes to
// the user's program run from the twin: that program is told apart by its file and left running.
TEST_F(TwinsRaceTest, TheTwinsProgramTakingTheThreatsIdIsNotEnded) {
    for (const win::OsKind os : {win::OsKind::Xp, win::OsKind::Win98})
        for (const Layout& layout : kLayouts) {
            SCOPED_TRACE(std::string(os == win::OsKind::Win98 ? "9x: " : "NT: ") + layout.what);
            TestMachine m(win::MachineOptions{os, "User"});
            vantrell::test::TrappedReports trapped(true);
            WriteUsers(layout.user);
            Write(layout.threat, "threat");
            Run(layout.threat, GoesWith(layout.threat), layout.user);
            RemoveEngine engine;
            Arm();
            EXPECT_TRUE(engine.RemoveFile(0, layout.threat));
            EXPECT_TRUE(Ended());
            EXPECT_TRUE(win::ReadProcess(kPid, false).has_value()) << "the user's program was ended";
            ExpectUsers(layout.user);
            win::SetProcessSourceForTesting({});
        }
}

// The folder's first file is the threat's program; its end takes the folder. The rest of what was
// listed there, a file and a sub-folder, is now only in the user's twin folder, which stays whole.
TEST_F(TwinsRaceTest, TheThreatsFolderGoneAsItsProgramEndsLeavesTheTwinFolder) {
    for (const win::OsKind os : {win::OsKind::Xp, win::OsKind::Win98})
        for (const Layout& layout : kLayouts)
            for (const bool shred : {true, false}) {
                SCOPED_TRACE(std::string(os == win::OsKind::Win98 ? "9x: " : "NT: ") + layout.what +
                             (shred ? ", shred" : ", remove-folder"));
                TestMachine m(win::MachineOptions{os, "User"});
                vantrell::test::TrappedReports trapped(true);
                const std::string threat = layout.threatFolder, user = layout.userFolder;
                WriteUsers(user + "\\KN.exe");
                WriteUsers(user + "\\Sub\\notes.txt");
                ASSERT_TRUE(win::SetFileAttributes(user.c_str(), win::FILE_ATTRIBUTE_HIDDEN));
                Write(threat + "\\A.exe", "threat");
                Write(threat + "\\KN.exe", "threat");
                Write(threat + "\\Sub\\notes.txt", "threat");
                Run(threat + "\\A.exe", threat);
                RemoveEngine engine;
                Arm();
                std::string folder = threat;
                EXPECT_TRUE(engine.RemoveFolder(0, folder, shred));
                EXPECT_TRUE(Ended());
                EXPECT_FALSE(There(threat));
                ExpectUsers(user + "\\KN.exe");
                ExpectUsers(user + "\\Sub\\notes.txt");
                EXPECT_EQ(win::GetFileAttributes(user.c_str()), win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_HIDDEN);
                EXPECT_TRUE(win::PendingOperations(win::CurrentMachine()).empty());
                win::SetProcessSourceForTesting({});
            }
}

// The user's program runs from the twin of the threat's: removing the threat leaves it running.
TEST_F(RemoveTwinsTest, TheUsersRunningTwinIsNotEnded) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.what);
        TestMachine m;
        vantrell::test::TrappedReports trapped(true);
        fs::create_directories(Exactly(layout.user).parent_path());
        fs::copy_file(vantrell::test::BuiltProgram("vantrell_sleeper"), Exactly(layout.user));
        Write(layout.threat, "threat");
        Child child(Exactly(layout.user), {"1", "60"});
        vantrell::test::WaitUntilMapped(child);
        RemoveEngine engine;
        EXPECT_TRUE(engine.RemoveFile(0, layout.threat));
        EXPECT_FALSE(There(layout.threat));
        int status = 0;
        EXPECT_EQ(::waitpid(child.Pid(), &status, WNOHANG), 0) << "the user's program was ended";
    }
}

TEST_F(RemoveTwinsTest, OnlyTheThreatsFileGoesOnNt) { AllRows(win::OsKind::Xp); }

TEST_F(RemoveTwinsTest, OnlyTheThreatsFileGoesOn9x) { AllRows(win::OsKind::Win98); }

}  // namespace
