/*
 * Tests for RemoveEngine's file, folder, shred, registry and COM entry points, each run against a
 * fresh TestMachine. The fixture traps every report the engine raises into `reports` and empties
 * the shared FileCalls log, so a test can check the answer, what is left on disk or in the
 * registry, what was logged, and what was left for the restart. Tests that need a file in use
 * start a sleeper child from it. When the RemoveEngine is built decides whether that child is
 * ended: one built before the child starts does not see it. The 9x fixture reruns chosen cases on
 * a Win98 machine, where a file in use goes to WININIT.INI.
 */
#include "engine/protect/RemoveEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/RemovalGuard.h"
#include "common/modFileFolder.h"
#include "engine/EngineClasses.h"
#include "engine/EngineInterfaces.h"
#include "engine/platform/cRegistry.h"
#include "engine/platform/modRegWildcard.h"
#include "os/com/ComBase.h"
#include "os/com/ComError.h"
#include "os/files/FileAttributes.h"
#include "os/files/Files.h"
#include "os/machine/Machine.h"
#include "os/processes/SystemInfo.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/files/RebootOperations.h"
#include "os/registry/Registry.h"
#include "os/road/ShortNames.h"
#include "os/types/Text.h"
#include "tests/engine/protect/FileCallLog.h"
#include "tests/os/ChildProcess.h"
#include "tests/support/LinkBuilder.h"
#include "tests/support/LinkSwapper.h"
#include "tests/support/PeBuilder.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"
#include "tests/support/TrappedReports.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::BuildLink;
using vantrell::test::BuildPe;
using vantrell::test::Child;
using vantrell::test::FileCalls;
using vantrell::test::InstallSleeper;
using vantrell::test::Report;
using vantrell::test::TestMachine;
using vantrell::test::WaitUntilMapped;

// Each test gets its own machine, report trap and emptied call log. The member order matters:
// `reports` is a reference into `trapped.list`, so it must be declared after `trapped`.
class RemoveEngineTest : public ::testing::Test {
protected:
    // Options default to the machine's default OS. The 9x fixture passes Win98 here. The value
    // remover is installed before any test body runs, and the call log is emptied so counters and
    // hooks from an earlier test are not seen.
    explicit RemoveEngineTest(const win::MachineOptions& options = {}) : m(options) {
        InstallRegValueRemover();
        FileCalls().Clear();
    }
    // Emptied again on the way out, so whatever this test recorded in the shared log does not
    // reach the next test.
    ~RemoveEngineTest() override { FileCalls().Clear(); }

    // Uses symlink_status, so a link counts as present even when its target is gone, and a link's
    // target is never followed.
    bool There(const std::string& windowsPath) const { return fs::symlink_status(m.Host(windowsPath)).type() != fs::file_type::not_found; }
    // Lists the source of each pending restart operation of the current machine. Every entry must
    // be a plain delete with no target; a rename target fails the test here.
    std::vector<std::string> Pending() const {
        std::vector<std::string> out;
        for (const auto& op : win::PendingOperations(win::CurrentMachine())) {
            EXPECT_FALSE(op.target.has_value());
            out.push_back(op.source);
        }
        return out;
    }
    // One line per trapped report, as "method number extra". Used only as failure text.
    std::string ReportTexts() const {
        std::string out;
        for (const auto& r : reports) out += r.method + " " + std::to_string(r.number) + " " + r.extra + "\n";
        return out;
    }
    // One body shared by the default and the 9x fixtures.
    void TheFileAShortNameNamedIsTheOneThatGoes();
    // Matches method and number only; a report's extra text is ignored.
    bool Reported(const std::string& method, long number) const {
        return std::any_of(reports.begin(), reports.end(),
                           [&](const Report& r) { return r.method == method && r.number == number; });
    }

    TestMachine m;
    // Every report raised while the fixture lives lands in `trapped.list`, which `reports` names.
    vantrell::test::TrappedReports trapped{true};
    std::vector<Report>& reports = trapped.list;
};

// With an empty company the image gets no version information at all, so the bare.exe case has no
// company to read.
std::string Pe(const std::string& company) {
    vantrell::test::PeVersion version;
    version.CompanyName = company;
    version.withVersion = !company.empty();
    return BuildPe(version);
}

// The extension decides whether the company guard applies; only the last one counts, any case.
TEST_F(RemoveEngineTest, ExtensionDecidesTheCompanyGuard) {
    // `kept` means the guard refuses the removal: the file must stay, the call must answer False,
    // and a permission-denied report is expected.
    struct Case {
        const char* path;
        std::string content;
        bool kept;
    };
    // .exe, .Com and .OCX are guarded in any case, and ms.tar.Exe is guarded by its last
    // extension. .dat, .exe.txt and a name with no dot are not. The company is matched whether
    // written in full or in capitals. Another company, no version information, or content that is
    // not a program lets the file go.
    const std::vector<Case> cases = {
        {"C:\\Bad\\ms.exe", Pe("Microsoft Corporation"), true},
        {"C:\\Bad\\ms2.Com", Pe("MICROSOFT"), true},
        {"C:\\Bad\\ms.OCX", Pe("Microsoft Corporation"), true},
        {"C:\\Bad\\ms.tar.Exe", Pe("Microsoft Corporation"), true},
        {"C:\\Bad\\ms.dat", Pe("Microsoft Corporation"), false},
        {"C:\\Bad\\ms.exe.txt", Pe("Microsoft Corporation"), false},
        {"C:\\Bad\\msexe", Pe("Microsoft Corporation"), false},
        {"C:\\Bad\\evil.exe", Pe("Evil Software"), false},
        {"C:\\Bad\\bare.exe", Pe(""), false},
        {"C:\\Bad\\plain.exe", "not a program", false},
    };
    // One engine serves every case. The reports are cleared per case, so Reported sees only that
    // case's refusal.
    RemoveEngine engine;
    for (const auto& c : cases) {
        m.WriteFile(c.path, c.content);
        reports.clear();
        // A kept file is a refusal: it reads as a failure.
        EXPECT_EQ(engine.RemoveFile(0, c.path), !c.kept) << c.path;
        // The file stays exactly when the guard keeps it.
        EXPECT_EQ(There(c.path), c.kept) << c.path;
        EXPECT_EQ(Reported("RemoveFile", win::vbErrPermissionDenied), c.kept) << c.path;
    }
    // A kept file is not left for the restart either.
    EXPECT_TRUE(Pending().empty());
}

TEST_F(RemoveEngineTest, ReadOnlyHiddenAndMissingFiles) {
    const std::string file = "C:\\Bad\\flags.txt";
    m.WriteFile(file, "x");
    // The attributes are set through the Windows path, the same form the engine is given.
    ASSERT_TRUE(win::SetFileAttributes(file.c_str(), win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN |
                                                         win::FILE_ATTRIBUTE_SYSTEM));
    RemoveEngine engine;
    // Read-only, hidden and system flags together do not stop the delete.
    EXPECT_TRUE(engine.RemoveFile(0, file));
    EXPECT_FALSE(There(file));
    // Nothing there: the failed steps are logged, and nothing is left for the restart.
    reports.clear();
    // A missing file still answers True; the file-not-found report below is the only trace.
    EXPECT_TRUE(engine.RemoveFile(0, "C:\\Bad\\never.exe"));
    EXPECT_TRUE(Reported("RemoveFile", win::vbErrFileNotFound));
    EXPECT_TRUE(Pending().empty());
}

// A name with wildcards deletes one file of that name or nothing, never every match.
TEST_F(RemoveEngineTest, WildcardsNeverWidenTheDelete) {
    m.WriteFile("C:\\Bad\\a.txt", "a");
    m.WriteFile("C:\\Bad\\b.txt", "b");
    RemoveEngine engine;
    // The answer is not checked; what matters is that neither match is touched.
    engine.RemoveFile(0, "C:\\Bad\\*.txt");
    EXPECT_TRUE(There("C:\\Bad\\a.txt"));
    EXPECT_TRUE(There("C:\\Bad\\b.txt"));
}

// The child starts before the engine is built, so it is in the engine's snapshot and RemoveFile
// ends it before deleting its image.
TEST_F(RemoveEngineTest, RunningProgramIsEndedBeforeItsImageIsDeleted) {
    const std::string exe = "C:\\Program Files\\Bad\\bad.exe";
    InstallSleeper(m, exe);
    Child child(m.Host(exe), {"1", "60"});
    WaitUntilMapped(child);

    RemoveEngine engine;
    EXPECT_TRUE(engine.RemoveFile(0, exe));
    EXPECT_FALSE(There(exe));
    // Reap returns the wait status. Only a SIGKILL matches, so a child that ran out on its own
    // does not count.
    const int status = child.Reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(Pending().empty());
}

// The snapshot is taken when the object is made: a program started later is not ended, its image
// cannot be deleted and is left for the restart.
TEST_F(RemoveEngineTest, ProgramStartedAfterTheSnapshotIsLeftForTheRestart) {
    const std::string exe = "C:\\Program Files\\Bad\\late.exe";
    InstallSleeper(m, exe);
    // Built before the child starts, so the child is missing from the snapshot and is left
    // running.
    RemoveEngine engine;
    Child child(m.Host(exe), {"1", "60"});
    WaitUntilMapped(child);

    // The image cannot go now. The call answers False, leaves exactly one delete for the restart
    // and logs a permission denial.
    EXPECT_FALSE(engine.RemoveFile(0, exe));
    EXPECT_TRUE(There(exe));
    EXPECT_EQ(Pending(), std::vector<std::string>{exe});
    EXPECT_TRUE(Reported("RemoveFile", win::vbErrPermissionDenied));

    ::kill(child.Pid(), SIGKILL);
    child.Reap();
    win::ApplyPendingRebootOperations(win::CurrentMachine());
    EXPECT_FALSE(There(exe));
}

// A process found by the short form of its path is ended too.
TEST_F(RemoveEngineTest, ShortPathFindsTheRunningProgram) {
    // The spaces and the long file name make the short form differ from the long one; the
    // assertion below makes sure it does, so the test really goes through the short form.
    const std::string exe = "C:\\Program Files\\Bad Folder\\longname.exe";
    InstallSleeper(m, exe);
    Child child(m.Host(exe), {"1", "60"});
    WaitUntilMapped(child);
    char shortPath[win::MAX_PATH] = {};
    ASSERT_GT(win::GetShortPathName(exe.c_str(), shortPath, sizeof shortPath), 0u);
    ASSERT_NE(win::ToLower(shortPath), win::ToLower(exe));

    RemoveEngine engine;
    // Only the short path is given. The running process is still matched and ended, and the
    // long-named file goes.
    EXPECT_TRUE(engine.RemoveFile(0, shortPath));
    EXPECT_FALSE(There(exe));
    const int status = child.Reap();
    EXPECT_TRUE(WIFSIGNALED(status));
}

class RemoveEngine9xTest : public RemoveEngineTest {
protected:
    // A Win98 machine with the user "User"; the rest of the fixture is unchanged.
    RemoveEngine9xTest() : RemoveEngineTest(win::MachineOptions{win::OsKind::Win98, "User"}) {}
};

TEST_F(RemoveEngine9xTest, FileThatCannotGoIsWrittenToWinInit) {
    const std::string exe = "C:\\WINDOWS\\TEMP\\late.exe";
    InstallSleeper(m, exe);
    // The engine is built before the child, so the file stays in use and cannot go now.
    RemoveEngine engine;
    Child child(m.Host(exe), {"1", "60"});
    WaitUntilMapped(child);

    EXPECT_FALSE(engine.RemoveFile(0, exe));
    EXPECT_TRUE(There(exe));
    char shortPath[win::MAX_PATH] = {};
    ASSERT_GT(win::GetShortPathName(exe.c_str(), shortPath, sizeof shortPath), 0u);
    const std::string winInit = m.ReadFile("C:\\WINDOWS\\WININIT.INI");
    EXPECT_NE(winInit.find("[Rename]"), std::string::npos);
    // On 9x the file left for the restart is written as a NUL= line under [Rename], by its short
    // path.
    EXPECT_NE(winInit.find(std::string("NUL=") + shortPath), std::string::npos) << winInit;
}

// A short name is a rank among the names sharing its stem: once the first is gone the same short
// name names the next. A removal by short name takes the file it named when it began, checks that
// file and leaves only that file for the restart, which passes the removal guard as well: the
// user's file beside the threat's, and a system program beside one planted by a threat, are there
// after the restart, also when another of the threat's files sharing the stem goes after a file in
// use was left for the restart (so the short name it had names the next file by then).
void RemoveEngineTest::TheFileAShortNameNamedIsTheOneThatGoes() {
    char system[win::MAX_PATH] = {};
    // The string is built from the returned length, so no trailing NUL or spare buffer bytes get
    // into `sys`.
    const win::UINT length = win::GetSystemDirectory(system, sizeof system);
    ASSERT_GT(length, 0u);
    const std::string sys(system, length);
    // `threat` shares a short-name stem with `kept`, and `byShortName` is the short name used for
    // the removal. `goesAfter`, when set, is another threat file sharing the stem that is removed
    // after the threat was left for the restart.
    const struct {
        const char* what;
        std::string threat, kept, byShortName;
        bool inUse;
        std::string goesAfter = "";
    } cases[] = {
        {"a user's file", "C:\\Apps\\keynote alpha.exe", "C:\\Apps\\keynote beta.exe", "C:\\Apps\\KEYNOT~1.EXE", false},
        {"a system program", sys + "\\regsvr32 helper.exe", sys + "\\regsvr32.exe", sys + "\\REGSVR~1.EXE", false},
        {"a file in use", "C:\\Apps\\keynote alpha.exe", "C:\\Apps\\keynote beta.exe", "C:\\Apps\\KEYNOT~1.EXE", true},
        {"a file in use whose short name moves on", "C:\\Apps\\keynote alpha.exe", "C:\\Apps\\keynote beta.exe",
         "C:\\Apps\\KEYNOT~2.EXE", true, "C:\\Apps\\keynote aaa.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A threat that must be in use is written as a sleeper program, so a child can run from
        // it.
        if (c.inUse) InstallSleeper(m, c.threat);
        else m.WriteFile(c.threat, "threat");
        // In the last case keynote aaa.exe takes the first rank, so KEYNOT~2 names alpha. Once aaa
        // goes, ~2 would name beta, yet the restart must still delete alpha and keep beta.
        if (!c.goesAfter.empty()) m.WriteFile(c.goesAfter, "threat");
        m.WriteFile(c.kept, "kept");
        char named[win::MAX_PATH] = {};
        // Resolves the short name before any removal and asserts that it names the threat, so each
        // case really starts from the file the short name named.
        ASSERT_GT(win::GetLongPathName(c.byShortName.c_str(), named, sizeof named), 0u);
        ASSERT_EQ(std::string(named), c.threat);

        // Built before the child, so an in-use threat cannot be ended and is left for the restart.
        RemoveEngine engine;
        std::unique_ptr<Child> child;
        if (c.inUse) {
            child = std::make_unique<Child>(m.Host(c.threat), std::vector<std::string>{"1", "60"});
            WaitUntilMapped(*child);
        }
        // True exactly when the threat was not in use.
        EXPECT_EQ(engine.RemoveFile(0, c.byShortName), !c.inUse);
        EXPECT_EQ(There(c.threat), c.inUse);
        EXPECT_EQ(m.ReadFile(c.kept), "kept");
        // Runs while the threat is still pending, which moves the short name on to the next file.
        if (!c.goesAfter.empty()) {
            EXPECT_TRUE(engine.RemoveFile(0, c.goesAfter));
        }
        // The child is ended first, so the restart step runs with nothing holding the threat.
        if (child) {
            ::kill(child->Pid(), SIGKILL);
            child->Reap();
        }
        // Applies the pending operations through the removal guard with the product folder. The
        // threat must go, the kept file must stay unchanged, and nothing may stay pending.
        ApplyGuardedRebootOperations(win::CurrentMachine(), "C:\\Program Files\\Vantrell");
        EXPECT_FALSE(There(c.threat));
        // Asserted so that ReadFile below never runs on a missing file.
        ASSERT_TRUE(There(c.kept));
        EXPECT_EQ(m.ReadFile(c.kept), "kept");
        EXPECT_TRUE(Pending().empty());
    }
}

TEST_F(RemoveEngineTest, TheFileAShortNameNamedIsTheOneThatGoes) { TheFileAShortNameNamedIsTheOneThatGoes(); }

// The same cases on Win98, where a file in use is recorded in WININIT.INI rather than in the
// pending list.
TEST_F(RemoveEngine9xTest, TheFileAShortNameNamedIsTheOneThatGoes) { TheFileAShortNameNamedIsTheOneThatGoes(); }

TEST_F(RemoveEngineTest, ModuleLosesItsSharedUseCounts) {
    const std::string dll = "C:\\WINDOWS\\system32\\badmod.dll";
    const std::string shared = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    const std::string usage = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\moduleusage";
    m.WriteFile(dll, Pe("Bad Inc"));
    // The value name is in capitals while the file's path is in lower case, so the shared count
    // must be matched without regard to case.
    vantrell::test::PutText(shared, "C:\\WINDOWS\\SYSTEM32\\BADMOD.DLL", "1");
    vantrell::test::PutText(shared, "C:\\WINDOWS\\system32\\good.dll", "1");
    // This value holds the module's path as data under an unrelated name. It must stay, showing
    // that data is never matched.
    vantrell::test::PutText(shared, "other", dll);
    // The module usage value is named by the exact path and must go as well.
    vantrell::test::PutText(usage, dll, "");

    RemoveEngine engine;
    EXPECT_TRUE(engine.RemoveFile(0, dll));
    EXPECT_FALSE(There(dll));
    EXPECT_FALSE(vantrell::test::ValueThere(shared, "C:\\WINDOWS\\SYSTEM32\\BADMOD.DLL"));
    EXPECT_FALSE(vantrell::test::ValueThere(usage, dll));
    // Values are matched by name only.
    EXPECT_TRUE(vantrell::test::ValueThere(shared, "C:\\WINDOWS\\system32\\good.dll"));
    EXPECT_TRUE(vantrell::test::ValueThere(shared, "other"));
}

// A shortcut goes first, and only the program it starts (a file of the executable kinds that may be
// removed) goes with it: a document, a folder, another shortcut or a refused program stays, and
// nothing is left for the restart.
TEST_F(RemoveEngineTest, AShortcutTakesOnlyTheProgramItStartsWithIt) {
    const std::string thesis = "C:\\Documents and Settings\\User\\My Documents\\thesis2.doc";
    m.WriteFile(thesis, "thesis");
    m.WriteFile("C:\\Bad\\payload.exe", "payload");
    m.WriteFile("C:\\Bad\\helper.dll", "helper");
    m.WriteFile("C:\\Bad\\second.exe", "second");
    m.WriteFile("C:\\Bad\\ms.exe", Pe("Microsoft Corporation"));
    m.WriteFile("C:\\WINDOWS\\system32\\regsvr32.exe", "system");
    m.WriteFile("C:\\Bad\\longpayload.exe", "payload");
    // A folder whose name ends in .exe, so its extension alone looks like a program's. It must
    // stay.
    fs::create_directories(m.Host("C:\\Bad\\Folder.exe"));
    // Writes a shortcut whose local base path is `target`.
    const auto link = [&](const std::string& at, const std::string& target) {
        vantrell::test::LinkSpec shortcut;
        shortcut.localBasePath = target;
        m.WriteFile(at, BuildLink(shortcut));
    };
    // The chain case points at this shortcut. second.exe must survive, showing a shortcut to a
    // shortcut takes nothing further.
    link("C:\\Bad\\second.lnk", "C:\\Bad\\second.exe");
    const struct {
        std::string shortcut;
        std::string target;
        bool targetGoes;
    } cases[] = {
        {"C:\\Bad\\run.lnk", "C:\\Bad\\payload.exe", true},
        {"C:\\Bad\\module.LNK", "C:\\Bad\\HELPER.DLL", true},
        {"C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup\\knote.lnk", thesis, false},
        {"C:\\Bad\\docs.lnk", "C:\\Documents and Settings\\User\\My Documents", false},
        {"C:\\Bad\\folder.lnk", "C:\\Bad\\Folder.exe", false},
        {"C:\\Bad\\chain.lnk", "C:\\Bad\\second.lnk", false},
        {"C:\\Bad\\self.lnk", "C:\\Bad\\self.lnk", false},
        {"C:\\Bad\\ms.lnk", "C:\\Bad\\ms.exe", false},
        {"C:\\Bad\\system.lnk", "C:\\WINDOWS\\system32\\regsvr32.exe", false},
        {"C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup\\knotesys.lnk",
         "C:\\WINDOWS\\SYSTEM~1\\REGSVR~1.EXE", false},
        {"C:\\Bad\\short.lnk", "C:\\WINDOWS\\system32\\REGSVR~1.EXE", false},
        {"C:\\Bad\\shortpay.lnk", "C:\\Bad\\LONGPA~1.EXE", true},
    };
    // The cases run in order on one engine. self.lnk points at itself, and HELPER.DLL and
    // LONGPA~1.EXE reach their targets through a different case and a short name.
    RemoveEngine engine;
    for (const auto& c : cases) {
        link(c.shortcut, c.target);
        // The shortcut's removal answers True even when its target is refused, as with ms.lnk,
        // unlike a refused file removed on its own, which answers False.
        EXPECT_TRUE(engine.RemoveFile(0, c.shortcut)) << c.shortcut;
        EXPECT_FALSE(There(c.shortcut)) << c.shortcut;
        // A shortcut that points at itself is already gone, so there is no separate target to
        // check.
        if (c.target != c.shortcut) {
            EXPECT_EQ(There(c.target), !c.targetGoes) << c.shortcut;
        }
    }
    EXPECT_EQ(m.ReadFile(thesis), "thesis");
    EXPECT_TRUE(There("C:\\Bad\\second.exe"));
    EXPECT_TRUE(Pending().empty());
}

TEST_F(RemoveEngineTest, FolderWithALockedFileIsLeftForTheRestart) {
    const std::string locked = "C:\\Bad\\Tree\\Sub\\locked.bin";
    InstallSleeper(m, locked);
    m.WriteFile("C:\\Bad\\Tree\\readme.txt", "x");
    m.WriteFile("C:\\Bad\\Tree\\Sub\\Deeper\\a.exe", "x");
    m.WriteFile("C:\\Bad\\Tree\\Empty\\b.txt", "x");
    Child child(m.Host(locked), {"1", "60"});
    WaitUntilMapped(child);

    // Built after the child starts, yet RemoveFolder does not end it: the locked file stays and is
    // left for the restart.
    RemoveEngine engine;
    std::string path = "C:\\Bad\\Tree";
    // `path` is taken by reference and comes back with a trailing backslash.
    EXPECT_FALSE(engine.RemoveFolder(0, path));
    EXPECT_EQ(path, "C:\\Bad\\Tree\\");
    EXPECT_TRUE(There(locked));
    // Everything else goes, and emptied sub-folders go too, even while a sibling branch still
    // holds the locked file.
    EXPECT_FALSE(There("C:\\Bad\\Tree\\readme.txt"));
    EXPECT_FALSE(There("C:\\Bad\\Tree\\Sub\\Deeper"));
    EXPECT_FALSE(There("C:\\Bad\\Tree\\Empty"));
    // Only the locked file is pending; the folders above it are not queued for the restart.
    EXPECT_EQ(Pending(), std::vector<std::string>{locked});
    // The folders that still hold the file could not go: logged, the answer stays.
    EXPECT_TRUE(Reported("RemoveFolder", win::vbErrPermissionDenied));

    // Without the lock the whole tree goes.
    ::kill(child.Pid(), SIGKILL);
    child.Reap();
    path = "C:\\Bad\\Tree\\";
    // The same path, trailing backslash included, is accepted again, and with the lock gone the
    // whole tree goes.
    EXPECT_TRUE(engine.RemoveFolder(0, path));
    EXPECT_FALSE(There("C:\\Bad\\Tree"));
    // A missing folder: the failed steps are logged, nothing is left.
    reports.clear();
    // A missing folder answers True. The reports are the only trace of the failed steps.
    EXPECT_TRUE(engine.RemoveFolder(0, path));
    EXPECT_FALSE(reports.empty());
}

TEST_F(RemoveEngineTest, SystemFoldersAndRootsAreRefused) {
    m.WriteFile("C:\\Program Files\\Vantrell\\Engine.dll", "engine");
    modFileFolder::InitDirPaths();
    // A copy of the table, taken before the live table's Windows entry is cleared below.
    const auto table = modFileFolder::DirPaths();
    // Folder lists shorten the thread's entries; the refusal does not depend on them.
    modFileFolder::DirPaths().Windows.clear();
    // The folder holding every profile, the parent of the user's profile.
    std::string profiles = table.UserProfile.substr(0, table.UserProfile.rfind('\\'));
    // Empty text, a drive, roots in several spellings, relative and rootless paths, each known
    // folder, and spellings through case, a trailing backslash, "..", a short name and forward
    // slashes. The product folder and anything below it are refused too, in long or short form.
    const std::vector<std::string> refused = {
        "",
        "C:",
        "C:\\",
        "c:\\\\",
        "Bad",
        "\\WINDOWS",
        table.Windows,
        win::ToLower(table.System) + "\\",
        table.ProgramFiles,
        table.Temp,
        table.Personal,
        table.CommonStartup,
        profiles,
        table.UserProfile,
        "C:\\Program Files\\..\\WINDOWS",
        "C:\\PROGRA~1",
        "C:/WINDOWS",
        "C:\\Program Files\\Vantrell",
        "c:\\program files\\vantrell\\Movies",
        "C:\\PROGRA~1\\Vantrell",
    };
    RemoveEngine engine;
    for (const std::string& original : refused) {
        // Copied because RemoveFolder may rewrite its argument.
        std::string path = original;
        reports.clear();
        // A refusal reads as a failure.
        EXPECT_FALSE(engine.RemoveFolder(0, path)) << original;
        EXPECT_TRUE(Reported("RemoveFolder", win::vbErrPermissionDenied)) << original;
    }
    EXPECT_TRUE(There("C:\\WINDOWS\\system32"));
    EXPECT_TRUE(There(table.ProgramFiles));
    EXPECT_TRUE(There(table.Personal));
    EXPECT_TRUE(There("C:\\Program Files\\Vantrell\\Engine.dll"));
    EXPECT_EQ(modFileFolder::DirPaths().Windows, "");

    // Below them is fine.
    m.WriteFile("C:\\Program Files\\Bad\\x.txt", "x");
    // The short form of a folder below Program Files is accepted. Only that folder goes, and
    // Program Files stays.
    std::string bad = "C:\\PROGRA~1\\Bad";
    EXPECT_TRUE(engine.RemoveFolder(0, bad));
    EXPECT_FALSE(There("C:\\Program Files\\Bad"));
    EXPECT_TRUE(There("C:\\Program Files"));
}

// The product's own files, relative paths and paths through a link: refused, logged, False, and
// nothing is touched or left for the restart.
TEST_F(RemoveEngineTest, RefusedFilesReadAsFailures) {
    m.WriteFile("C:\\Program Files\\Vantrell\\Engine.dll", "engine");
    m.WriteFile("C:\\Program Files\\Vantrell\\Def1.vd1", "defs");
    m.WriteFile("C:\\Keep\\precious.txt", "keep");
    fs::create_directories(m.Host("C:\\Bad"));
    // C:\Bad\link points at C:\Keep, so one file is reachable through the link.
    fs::create_directory_symlink(m.Host("C:\\Keep"), m.Host("C:\\Bad") / "link");
    // The product's own files in any spelling, a path through a link, a ".." walk, relative and
    // rootless paths, a bare drive and empty text. Each must answer False and be logged as
    // permission denied.
    const std::vector<std::string> refused = {
        "C:\\Program Files\\Vantrell\\Engine.dll",
        "c:\\PROGRA~1\\VANTRELL\\def1.vd1",
        "C:\\Bad\\link\\precious.txt",
        "C:\\Bad\\..\\Keep\\precious.txt",
        "Keep\\precious.txt",
        "\\Keep\\precious.txt",
        "C:",
        "",
    };
    RemoveEngine engine;
    for (const std::string& path : refused) {
        reports.clear();
        EXPECT_FALSE(engine.RemoveFile(0, path)) << path;
        EXPECT_TRUE(Reported("RemoveFile", win::vbErrPermissionDenied)) << path;
    }
    EXPECT_EQ(m.ReadFile("C:\\Program Files\\Vantrell\\Engine.dll"), "engine");
    EXPECT_EQ(m.ReadFile("C:\\Program Files\\Vantrell\\Def1.vd1"), "defs");
    EXPECT_EQ(m.ReadFile("C:\\Keep\\precious.txt"), "keep");
    EXPECT_TRUE(Pending().empty());

    // A folder through a link is refused too; the link itself may go.
    std::string through = "C:\\Bad\\link\\";
    m.WriteFile("C:\\Keep\\Sub\\x.txt", "x");
    // A sub-folder reached through the linked folder. It must be refused and must keep its
    // contents.
    std::string sub = through + "Sub";
    reports.clear();
    EXPECT_FALSE(engine.RemoveFolder(0, sub));
    EXPECT_TRUE(Reported("RemoveFolder", win::vbErrPermissionDenied));
    EXPECT_TRUE(There("C:\\Keep\\Sub\\x.txt"));
}

TEST_F(RemoveEngineTest, LinkedFoldersAreNeverFollowed) {
    m.WriteFile("C:\\Keep\\precious.txt", "keep");
    m.WriteFile("C:\\Bad\\Tree\\x.txt", "x");
    // One link sits inside the tree and one is itself the folder to remove. Neither may lead into
    // C:\Keep.
    fs::create_directory_symlink(m.Host("C:\\Keep"), m.Host("C:\\Bad\\Tree") / "link");
    fs::create_directory_symlink(m.Host("C:\\Keep"), m.Host("C:\\Bad") / "toplink");

    RemoveEngine engine;
    std::string tree = "C:\\Bad\\Tree";
    // The link inside the tree is removed as a link; its target's contents stay.
    EXPECT_TRUE(engine.RemoveFolder(0, tree));
    EXPECT_FALSE(There("C:\\Bad\\Tree"));
    std::string top = "C:\\Bad\\toplink";
    // A folder that is itself a link: the link goes and what it points to stays.
    EXPECT_TRUE(engine.RemoveFolder(0, top));
    EXPECT_FALSE(There("C:\\Bad\\toplink"));
    EXPECT_EQ(m.ReadFile("C:\\Keep\\precious.txt"), "keep");
}

// Rounds of the race below: fewer under the sanitizers, which are several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSwapRounds = 2;
constexpr int kSwapFiles = 30;
#else
constexpr int kSwapRounds = 8;
constexpr int kSwapFiles = 60;
#endif

// A folder being removed whose sub-folder trades places with a link to a folder outside the
// machine, once right before a delete and then over and over: files are deleted, shredded and
// opened up only through the folder that is really there, so every file outside stays as it was.
TEST_F(RemoveEngineTest, ALinkSwappedInDuringAFolderRemovalLeadsNowhereOutside) {
    // A folder outside the machine's drive. Every file in it must keep its content throughout.
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside);
    const auto name = [](int i) { return "f" + std::to_string(i) + ".txt"; };
    for (int i = 0; i < kSwapFiles; ++i) std::ofstream(outside / name(i)) << "keep";
    // Counts the outside files whose first line is still "keep".
    const auto intact = [&] {
        size_t kept = 0;
        for (int i = 0; i < kSwapFiles; ++i) {
            std::ifstream in(outside / name(i));
            std::string content;
            std::getline(in, content);
            kept += content == "keep" ? 1 : 0;
        }
        return kept;
    };
    RemoveEngine engine;
    // The link takes the folder's place right between a file's look-up and its delete.
    for (int i = 0; i < kSwapFiles; ++i) m.WriteFile("C:\\Evil\\x\\" + name(i), "bad");
    bool swapped = false;
    // On the first unlink of f0.txt, the real folder is moved to `held` and a link to the outside
    // folder takes its name. The delete must still reach the moved folder.
    FileCalls().beforeUnlink = [&](const std::string& file) {
        if (swapped || file != name(0)) return;
        swapped = true;
        fs::rename(m.Host("C:\\Evil\\x"), m.Host("C:\\Evil\\held"));
        fs::create_directory_symlink(outside, m.Host("C:\\Evil\\x"));
    };
    std::string evil = "C:\\Evil";
    engine.RemoveFolder(0, evil);
    FileCalls().beforeUnlink = nullptr;
    EXPECT_TRUE(swapped);
    // f0.txt is gone from `held`, so the delete went through the folder that was really there.
    EXPECT_FALSE(There("C:\\Evil\\held\\" + name(0))) << "deleted from the folder really there";
    fs::remove_all(m.Host("C:\\Evil"));
    ASSERT_EQ(intact(), static_cast<size_t>(kSwapFiles));

    long swaps = 0;
    // Rounds with a swapper trading the folder and the link over and over. Odd rounds shred, so
    // both the delete path and the shred path meet the race.
    for (int round = 0; round < kSwapRounds; ++round) {
        for (int i = 0; i < kSwapFiles; ++i) m.WriteFile("C:\\Evil\\x\\" + name(i), "bad");
        vantrell::test::LinkSwapper swapper(m.Host("C:\\Evil\\x"), outside);
        // Not a race until the swapper runs: on a loaded machine its thread may start late.
        while (swapper.Swaps() == 0) std::this_thread::yield();
        std::string folder = "C:\\Evil";
        engine.RemoveFolder(0, folder, round % 2 == 1);
        // Stopped before counting and cleanup, so the swapper no longer touches the tree while it
        // is being removed.
        swapper.Stop();
        swaps += swapper.Swaps();
        fs::remove_all(m.Host("C:\\Evil"));
        ASSERT_EQ(intact(), static_cast<size_t>(kSwapFiles)) << "round " << round;
    }
    // At least one swap over all rounds, so the race really took place.
    EXPECT_GT(swaps, 0);
}

// Overwrites: one buffer of at most 1,000,000 bytes, whole blocks then the rest, per pass.
TEST_F(RemoveEngineTest, ShreddingWritesEveryPassOverTheWholeFile) {
    struct Case {
        std::size_t size;
        int passes;
        std::vector<unsigned> perPass;
        unsigned yieldsPerPass;
    };
    // For example, 2,500,000 bytes give writes of 1,000,000, 1,000,000 and 500,000 per pass, so
    // five passes make 15 writes and 10 yields. An empty file writes nothing. Zero or negative
    // passes write nothing, yet the file still goes.
    const std::vector<Case> cases = {
        {2500000, 5, {1000000, 1000000, 500000}, 2},
        {1000000, 3, {1000000}, 1},
        {999999, 2, {999999}, 1},
        {3000000, 1, {1000000, 1000000, 1000000}, 3},
        {10, 5, {10}, 1},
        {0, 5, {}, 0},
        {10, 0, {}, 0},
        {10, -1, {}, 0},
    };
    RemoveEngine engine;
    for (const auto& c : cases) {
        const std::string file = "C:\\Bad\\shred.bin";
        m.WriteFile(file, std::string(c.size, 'a'));
        FileCalls().Clear();
        // The expected answer is False in every case, including those where the file goes.
        EXPECT_FALSE(engine.ShredFile(file, c.passes));
        std::vector<unsigned> expected;
        for (int i = 0; i < c.passes; ++i) expected.insert(expected.end(), c.perPass.begin(), c.perPass.end());
        EXPECT_EQ(FileCalls().writes, expected) << c.size << " x" << c.passes;
        // Negative passes count as zero when working out the expected yields.
        EXPECT_EQ(FileCalls().yields, c.yieldsPerPass * static_cast<unsigned>(std::max(c.passes, 0))) << c.size;
        EXPECT_FALSE(There(file));
    }
}

// A shred whose delete fails leaves the file at its length, overwritten; RemoveFile then leaves it
// for the restart.
TEST_F(RemoveEngineTest, ShredThatCannotDeleteLeavesTheOverwrittenFile) {
    const std::string file = "C:\\Bad\\stuck.dat";
    m.WriteFile(file, std::string(1500000, 'a'));
    // Every delete of this file fails, so the shred overwrites it and then cannot remove it.
    FileCalls().failDeleteOf = file;
    RemoveEngine engine;
    EXPECT_FALSE(engine.RemoveFile(0, file, true));
    // The length is kept and every byte is replaced.
    EXPECT_EQ(m.ReadFile(file), std::string(1500000, '\xB0'));
    // 1,500,000 bytes take two writes per pass, so ten writes means RemoveFile shredded with five
    // passes.
    EXPECT_EQ(FileCalls().writes.size(), 10u);
    EXPECT_TRUE(Reported("ShredFile", win::vbErrPermissionDenied));
    EXPECT_EQ(Pending(), std::vector<std::string>{file});
}

// The image of a running program cannot be opened for writing: nothing is written.
TEST_F(RemoveEngineTest, ShredOfALockedFileWritesNothing) {
    const std::string locked = "C:\\Bad\\locked.bin";
    InstallSleeper(m, locked);
    const auto before = fs::file_size(m.Host(locked));
    Child child(m.Host(locked), {"1", "60"});
    WaitUntilMapped(child);
    RemoveEngine engine;
    // The running image cannot be opened for writing. Nothing is written, the size is unchanged,
    // the denial is logged under ShredFile, and the file is left for the restart.
    EXPECT_FALSE(engine.RemoveFile(0, locked, true));
    EXPECT_TRUE(FileCalls().writes.empty());
    EXPECT_EQ(fs::file_size(m.Host(locked)), before);
    EXPECT_TRUE(Reported("ShredFile", win::vbErrPermissionDenied));
    EXPECT_EQ(Pending(), std::vector<std::string>{locked});
}

TEST_F(RemoveEngineTest, RegistryKeysGoWithEverythingBelow) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\BadVendor\\Bad";
    vantrell::test::PutText(key, "a", "1");
    vantrell::test::PutText(key + "\\Sub\\Deeper", "b", "2");
    RemoveEngine engine;
    // Answers False even though the key and everything below it go; only the reports tell a
    // failure.
    EXPECT_FALSE(engine.RemoveRegKey(key));
    EXPECT_FALSE(vantrell::test::KeyThere(key));
    EXPECT_TRUE(vantrell::test::KeyThere("HKEY_CURRENT_USER\\Software\\BadVendor"));
    EXPECT_TRUE(reports.empty()) << ReportTexts();

    // What cannot go answers the same, and is logged.
    const std::string locked = "HKEY_LOCAL_MACHINE\\SOFTWARE\\BadVendor\\Locked";
    vantrell::test::PutText(locked + "\\Sub", "c", "3");
    ASSERT_EQ(win::SetKeyReadOnlyForUser(locked, true), 0);
    // A key the user may only read, and a first-level guarded key. Both answer False, stay in
    // place and are logged.
    for (const std::string& path : {locked, std::string("HKEY_CURRENT_USER\\Software")}) {
        reports.clear();
        EXPECT_FALSE(engine.RemoveRegKey(path));
        EXPECT_TRUE(vantrell::test::KeyThere(path));
        EXPECT_TRUE(Reported("RemoveRegKey", cRegistry::kErrRegistry)) << path;
    }
}

// HKEY_CLASSES_ROOT and HKEY_CURRENT_USER are views of other keys: their first levels are guarded
// under every name, and so is the Engine's own registration.
TEST_F(RemoveEngineTest, ProtectedKeysAreRefusedUnderEveryName) {
    // HKEY_USERS\<sid> is the same as HKEY_CURRENT_USER, so the guard must see through that name.
    const std::string sid = win::CurrentUserSid();
    const std::string clsid = win::GuidText(engine::kClsidRemoveEngine);
    vantrell::test::PutText("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32", "", "Engine.dll");
    vantrell::test::PutText("HKEY_CLASSES_ROOT\\Engine.RemoveEngine\\CLSID", "", clsid);
    vantrell::test::PutText("HKEY_CURRENT_USER\\Software\\Keep", "a", "1");
    vantrell::test::PutText("HKEY_USERS\\.DEFAULT\\Software\\Keep", "a", "1");
    // Classes in any case and with a trailing backslash, the user's hive under its SID, the
    // default hive, and the engine's CLSID and ProgID under both HKEY_CLASSES_ROOT and
    // HKLM\SOFTWARE\Classes.
    const std::vector<std::string> refused = {
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes",
        "HKEY_LOCAL_MACHINE\\software\\classes\\",
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID",
        "HKEY_USERS\\" + sid + "\\Software",
        "HKEY_USERS\\" + sid,
        "HKEY_USERS\\.DEFAULT\\Software",
        "HKEY_CLASSES_ROOT\\CLSID\\" + clsid,
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\" + win::ToLower(clsid) + "\\InprocServer32",
        "HKEY_CLASSES_ROOT\\Engine.RemoveEngine",
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\engine.removeengine",
    };
    RemoveEngine engine;
    for (const std::string& path : refused) {
        reports.clear();
        EXPECT_FALSE(engine.RemoveRegKey(path));
        EXPECT_TRUE(Reported("RemoveRegKey", cRegistry::kErrRegistry)) << path;
    }
    EXPECT_TRUE(vantrell::test::KeyThere("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32"));
    EXPECT_TRUE(vantrell::test::KeyThere("HKEY_CLASSES_ROOT\\Engine.RemoveEngine\\CLSID"));
    EXPECT_TRUE(vantrell::test::KeyThere("HKEY_CURRENT_USER\\Software\\Keep"));
    EXPECT_TRUE(vantrell::test::KeyThere("HKEY_USERS\\.DEFAULT\\Software\\Keep"));

    // Below the guarded levels, through an alias too, keys go.
    vantrell::test::PutText("HKEY_CLASSES_ROOT\\CLSID\\{BAD00000-0000-0000-0000-000000000000}\\Sub", "", "x");
    vantrell::test::PutText("HKEY_CURRENT_USER\\Software\\BadVendor", "", "x");
    // Keys below the guarded levels go even when named through the other root, and they go without
    // any report.
    for (const std::string& path :
         {std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{BAD00000-0000-0000-0000-000000000000}"),
          "HKEY_USERS\\" + sid + "\\Software\\BadVendor"}) {
        reports.clear();
        EXPECT_FALSE(engine.RemoveRegKey(path));
        EXPECT_FALSE(vantrell::test::KeyThere(path)) << path;
        EXPECT_TRUE(reports.empty()) << ReportTexts();
    }
}

TEST_F(RemoveEngineTest, RegistryValuesByTheRootsFullName) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\BadVendor";
    vantrell::test::PutText(key, "Run", "bad.exe");
    vantrell::test::PutText(key, "Keep", "x");
    RemoveEngine engine;
    // A root spelled out in full is accepted in lower case. The answer is False even on success.
    EXPECT_FALSE(engine.RemoveRegKeyValue("hkey_current_user\\Software\\BadVendor", "Run"));
    EXPECT_FALSE(vantrell::test::ValueThere(key, "Run"));
    EXPECT_TRUE(vantrell::test::ValueThere(key, "Keep"));

    // A short root, a missing value or key, a key the user may only read: error 26001, logged.
    const std::string readOnly = "HKEY_LOCAL_MACHINE\\SOFTWARE\\BadVendor";
    vantrell::test::PutText(readOnly, "Run", "bad.exe");
    ASSERT_EQ(win::SetKeyReadOnlyForUser(readOnly, true), 0);
    // A short root, the value already removed above, a missing key, a read-only key, and empty
    // text. Each must raise kErrRegistry and log it.
    const std::vector<std::pair<std::string, std::string>> failing = {
        {"HKCU\\Software\\BadVendor", "Keep"},
        {key, "Run"},
        {key + "\\Missing", "Keep"},
        {readOnly, "Run"},
        {"", "Keep"},
    };
    for (const auto& [path, name] : failing) {
        reports.clear();
        // Every failing case must raise; reaching the next line fails the test.
        try {
            engine.RemoveRegKeyValue(path, name);
            ADD_FAILURE() << path << " did not raise";
        } catch (const win::RuntimeError& error) {
            EXPECT_EQ(error.Number, cRegistry::kErrRegistry) << path;
        }
        EXPECT_TRUE(Reported("RemoveRegKeyValue", cRegistry::kErrRegistry)) << path;
    }
    EXPECT_TRUE(vantrell::test::ValueThere(key, "Keep"));
    EXPECT_TRUE(vantrell::test::ValueThere(readOnly, "Run"));
}

// The value deletion of the registry routines runs through a RemoveEngine of its own.
TEST_F(RemoveEngineTest, DeletesForTheRegistryRoutines) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\SharedDlls";
    vantrell::test::PutText(key, "C:\\BAD.DLL", "1");
    vantrell::test::PutText(key, "C:\\good.dll", "1");
    // The path is matched without regard to case: C:\BAD.DLL goes and good.dll stays, with nothing
    // reported.
    modReg::DelValueIfExistInKeyValues("c:\\bad.dll", key, 2);
    EXPECT_FALSE(vantrell::test::ValueThere(key, "C:\\BAD.DLL"));
    EXPECT_TRUE(vantrell::test::ValueThere(key, "C:\\good.dll"));
    EXPECT_TRUE(reports.empty()) << ReportTexts();
}

TEST_F(RemoveEngineTest, ComObjectAnswersAndFails) {
    // Attach takes over the reference the creation call returned.
    auto object = win::ComPtr<engine::_RemoveEngine>::Attach(engine::CreateRemoveEngineObject());
    win::ComPtr<engine::_RemoveEngine> asked;
    ASSERT_EQ(object.As(asked), win::S_OK);
    const auto& table = engine::EngineClassTable();
    EXPECT_TRUE(std::any_of(table.begin(), table.end(), [](const win::ServerClass& c) {
        return c.clsid == engine::kClsidRemoveEngine && c.creatable;
    }));

    m.WriteFile("C:\\Bad\\Folder\\x.txt", "x");
    std::string path = "C:\\Bad\\Folder";
    win::LONG hWnd = 0;
    win::VARIANT_BOOL no = win::VARIANT_FALSE, yes = win::VARIANT_TRUE, result = 0;
    // Every argument goes by pointer. The folder path comes back with a trailing backslash, and
    // success reads as VARIANT_TRUE.
    ASSERT_EQ(object->RemoveFolder(&hWnd, &path, &no, &result), win::S_OK);
    EXPECT_EQ(result, win::VARIANT_TRUE);
    EXPECT_EQ(path, "C:\\Bad\\Folder\\");
    EXPECT_FALSE(There("C:\\Bad\\Folder"));

    m.WriteFile("C:\\Bad\\y.txt", "y");
    std::string file = "C:\\Bad\\y.txt";
    ASSERT_EQ(object->RemoveFile(&hWnd, &file, &yes, &result), win::S_OK);
    EXPECT_EQ(result, win::VARIANT_TRUE);
    EXPECT_FALSE(There(file));
    // The optional switch left out: a plain delete.
    m.WriteFile(file, "y");
    // A null window and a null shred switch give a plain delete.
    ASSERT_EQ(object->RemoveFile(nullptr, &file, nullptr, &result), win::S_OK);
    EXPECT_EQ(result, win::VARIANT_TRUE);
    std::int16_t passes = 5;
    std::string none = "C:\\Bad\\none.txt";
    // Shredding a missing file still returns S_OK, with the answer VARIANT_FALSE.
    ASSERT_EQ(object->ShredFile(&none, &passes, &result), win::S_OK);
    EXPECT_EQ(result, win::VARIANT_FALSE);

    std::string key = "HKLM\\Software\\Nothing", name = "v";
    // The short root makes the call fail. The COM layer turns the raised registry error into a
    // failing HRESULT and error info carrying kErrRegistry.
    const win::HRESULT hr = object->RemoveRegKeyValue(&key, &name, &result);
    EXPECT_TRUE(win::FAILED(hr));
    win::ErrorInfo info;
    ASSERT_TRUE(win::GetErrorInfo(info));
    EXPECT_EQ(info.Number, cRegistry::kErrRegistry);
    // A null path is refused with the HRESULT for an invalid procedure call.
    EXPECT_EQ(object->RemoveFile(&hWnd, nullptr, nullptr, &result),
              win::HResultFromNumber(win::vbErrInvalidProcedureCall));
}

}  // namespace
