// Applying the chosen actions on a real machine with the installed Engine: remove, quarantine and
// always ignore, a failing quarantine archive, refused places, and the outcome the user is told.
#include "program/scan/ApplyActions.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "common/EngineConfig.h"
#include "common/RemovalGuard.h"
#include "components/BackupKitArchive.h"
#include "components/BackupKitManifest.h"
#include "engine/EngineInterfaces.h"
#include "os/files/FileAttributes.h"
#include "os/files/RebootOperations.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/processes/SystemInfo.h"
#include "os/shell/CsidlFolders.h"
#include "os/types/Text.h"
#include "tests/os/ChildProcess.h"
#include "tests/program/scan/ScanPagesFixture.h"
#include "tests/support/LinkBuilder.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/FileChecks.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ApplyActionsTest : public ScanPagesTest {
protected:
    using ScanPagesTest::ScanPagesTest;
    void AShortcutTakesOnlyTheProgramItsShortNameNamed();
    void AShortcutTakesExactlyTheProgramItNames();
    // The test threat, a made-up adware folder and a made-up dialer key; a quick scan finds all three.
    void PlantThree() {
        PlantTestThreat();
        m.WriteFile("C:\\Program Files\\BrowserPal\\bar.dat", "offers");
        ASSERT_TRUE(CRegister().REGSaveSetting(win::HKEY_LOCAL_MACHINE, "Software\\DialMate", "Number", "0900"));
    }
    void ScanAndProceed() {
        Scan("IDC_FS_ScanQuick");
        form->Flash2_FSCommand("IDC_FS_Abort", "");
    }
    void Pick(const std::string& name, const std::string& code) {
        grid::GridRow* row = Row(name);
        ASSERT_TRUE(row) << name;
        ASSERT_TRUE(front.Grid.PickAction(row->ID, code));
    }
    ino_t Inode(const char* path) const { return InodeOf(m.Host(path)); }
    std::vector<std::string> EtcFiles() const { return FileNamesIn(m.Host("C:\\WINDOWS\\system32\\drivers\\etc")); }
    bool DialMateExists() {
        return CRegister().REGGetSetting(win::HKEY_LOCAL_MACHINE, "Software\\DialMate", "Number", "<none>") == "0900";
    }
};

TEST_F(ApplyActionsTest, RemoveQuarantineAndAlwaysIgnoreChangeTheMachineAsChosen) {
    Install();
    PlantThree();
    ScanAndProceed();
    ASSERT_EQ(Active(), "frmResults");
    Pick("Vantrell.TestThreat", "0");
    Pick("Fictional.BrowserPal", "1");
    Pick("Fictional.DialMate", "3");
    // A permissive umask: the quarantine is private all the same.
    const mode_t umaskBefore = umask(0);
    form->Flash_FSCommand("IDC_FS_Action", "");
    umask(umaskBefore);

    EXPECT_FALSE(fs::exists(m.Host(kDesktopThreat)));
    EXPECT_FALSE(TestKeyExists());
    EXPECT_FALSE(fs::exists(m.Host("C:\\Program Files\\BrowserPal")));
    const fs::path entry = m.Host(std::string(kAppFolder) + "\\Quarantine\\Fictional.BrowserPal");
    EXPECT_TRUE(fs::is_directory(entry));
    EXPECT_TRUE(DialMateExists());
    EXPECT_EQ(settings.lists[shell::IGNORE_LIST], std::vector<std::string>{"Fictional.DialMate\x0eHigh"});
    EXPECT_EQ(settings.s.NumberOfRemovedThreats, 1);
    EXPECT_EQ(settings.s.NumberOfQuarantinedThreats, 1);
    EXPECT_EQ(settings.s.NumberOfIgnoredThreats, 1);
    // Each threat's count is saved once it is handled: a run killed half-way keeps it.
    std::vector<std::string> saved;
    for (const std::string& call : settings.calls)
        if (call.rfind("SaveStatusCounters", 0) == 0) saved.push_back(call);
    EXPECT_EQ(saved, (std::vector<std::string>{"SaveStatusCounters removed 1 quarantined 0 ignored 0",
                                               "SaveStatusCounters removed 1 quarantined 0 ignored 1",
                                               "SaveStatusCounters removed 1 quarantined 1 ignored 1"}));
    for (const fs::path& made : {entry.parent_path(), entry}) EXPECT_EQ(ModeOf(made), 0700u) << made;
    EXPECT_EQ(ModeOf(entry / "Fictional.BrowserPal"), 0600u);
    // The outcome names what was done to each threat.
    EXPECT_EQ(MainVar("_root.message"),
              "Actions have been applied successfully.\r\nQuarantined: Fictional.BrowserPal\r\n"
              "Removed: Vantrell.TestThreat\r\nIgnored: Fictional.DialMate");
    EXPECT_EQ(MainVar("_root.title"), "Done");
    EXPECT_EQ(Active(), "frmMain");

    // The archive gives the folder back.
    win::ComPtr<engine::_BackupEngine> restore;
    win::CheckHResult(win::CoCreateInstance(engine::kClsidBackupEngine, nullptr, win::CLSCTX_INPROC_SERVER,
                                            win::IidOf<engine::_BackupEngine>(), restore.Out()));
    std::string folder = std::string(kAppFolder) + "\\Quarantine\\Fictional.BrowserPal";
    std::string name = "Fictional.BrowserPal";
    win::CheckHResult(restore->InitRestore());
    win::CheckHResult(restore->put_OutputFolder(&folder));
    win::CheckHResult(restore->put_OutputName(&name));
    win::LONG ignored = 0;
    win::CheckHResult(restore->UnBackUp(&ignored));
    EXPECT_EQ(m.ReadFile("C:\\Program Files\\BrowserPal\\bar.dat"), "offers");

    // The next scan finds the restored adware and hides the ignored dialer.
    popups.shown.clear();
    ScanAndProceed();
    EXPECT_EQ(Active(), "frmResults");
    ASSERT_TRUE(Row("Fictional.DialMate"));
    EXPECT_TRUE(Row("Fictional.DialMate")->Hidden);
    EXPECT_FALSE(Row("Fictional.BrowserPal")->Hidden);
    ASSERT_FALSE(popups.shown.empty());
    EXPECT_EQ(popups.shown[0].message, "Some detected threats have been ignored before.");
}

TEST_F(ApplyActionsTest, AQuarantineWhoseArchiveCannotBeWrittenLeavesTheThreatAndSaysSo) {
    Install();
    PlantTestThreat();
    settings.s.QurantinePath = "C:\\No Such Parent\\Quarantine\\";
    ScanAndProceed();
    Pick("Vantrell.TestThreat", "1");
    form->Flash_FSCommand("IDC_FS_Action", "");
    EXPECT_TRUE(fs::exists(m.Host(kDesktopThreat)));
    EXPECT_TRUE(TestKeyExists());
    EXPECT_EQ(settings.s.NumberOfQuarantinedThreats, 0);
    EXPECT_EQ(MainVar("_root.title"), "Not all actions could be applied");
    EXPECT_EQ(MainVar("_root.message"),
              "These threats could not be quarantined and were left in place: Vantrell.TestThreat");
}

TEST_F(ApplyActionsTest, ProtectedPlacesAreRefusedAndCountedAsFailedAndUnknownKindsAsNotHandled) {
    Install();
    m.WriteFile("C:\\Junk\\a.exe", "x");
    DB_THREAT t;
    t.Name = "Bad.Definitions";
    t.Level = "01 Severe";
    t.iInfectedLocations = 5;
    t.Fields.resize(21);
    t.Fields[2].sValues = {"x|#|C:\\WINDOWS", "%WIN%\\..\\..", ""};
    t.Fields[14].sValues = {"HKEY_LOCAL_MACHINE\\SOFTWARE"};
    t.Fields[19].sValues = {"bank.example"};
    t.Fields[1].sValues = {"a.exe|#|C:\\Junk\\a.exe"};
    std::vector<DB_THREAT> infected = {t};
    scan::ActionRun run(front, *form);
    run.ApplyActions(infected, {{0, "0"}});
    EXPECT_FALSE(fs::exists(m.Host("C:\\Junk\\a.exe")));
    EXPECT_TRUE(fs::is_directory(m.Host("C:\\WINDOWS\\system32")));
    EXPECT_EQ(run.Outcome().failedItems, 3);
    EXPECT_EQ(run.Outcome().notHandledItems, 1);
    EXPECT_EQ(run.OutcomeMessage(),
              "Items that could not be removed: 3 (Bad.Definitions)\r\n"
              "Items that Vantrell cannot undo and left as they are: 1 (Bad.Definitions)");
    EXPECT_EQ(settings.s.NumberOfRemovedThreats, 0);
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& l) { return l.find("Removal refused") != std::string::npos; }),
              3);
}

// A threat with the found items of one field, as the scan records them.
DB_THREAT Threat(const std::string& sName, size_t field, std::vector<std::string> items) {
    DB_THREAT t;
    t.Name = sName;
    t.Level = "01 Severe";
    t.iInfectedLocations = static_cast<std::int16_t>(items.size());
    t.Fields.resize(21);
    t.Fields[field].sValues = std::move(items);
    return t;
}

// A threat's shortcut in the Startup folder: quarantined, it takes the program it starts into its
// archive and away with it, and the outcome names that program; a document another shortcut opens
// stays where it is. The archive gives both back.
TEST_F(ApplyActionsTest, AQuarantinedShortcutTakesTheProgramItStartsAndNamesIt) {
    Install();
    const auto link = [&](const std::string& at, const std::string& target) {
        LinkSpec shortcut;
        shortcut.localBasePath = target;
        m.WriteFile(at, BuildLink(shortcut));
    };
    const std::string startup = "C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup\\";
    const std::string thesis = "C:\\Documents and Settings\\User\\My Documents\\thesis2.doc";
    const std::string payload = "C:\\Bad\\Tools\\knote.exe";
    m.WriteFile(thesis, "thesis");
    m.WriteFile(payload, "payload");
    link(startup + "knote.lnk", thesis);
    link(startup + "knoterun.lnk", payload);
    std::vector<DB_THREAT> infected = {Threat("Startup.Knote", 1,
                                              {"knote.lnk|#|" + startup + "knote.lnk",
                                               "knoterun.lnk|#|" + startup + "knoterun.lnk"})};
    scan::ActionRun run(front, *form);
    run.ApplyActions(infected, {{0, "1"}});

    EXPECT_FALSE(fs::exists(m.Host(startup + "knote.lnk")));
    EXPECT_FALSE(fs::exists(m.Host(startup + "knoterun.lnk")));
    EXPECT_FALSE(fs::exists(m.Host(payload)));
    EXPECT_EQ(m.ReadFile(thesis), "thesis");
    EXPECT_EQ(run.OutcomeMessage(), "Actions have been applied successfully.\r\nQuarantined: Startup.Knote\r\n"
                                    "Programs removed with the shortcuts that start them: " + payload);

    win::ComPtr<engine::_BackupEngine> restore;
    win::CheckHResult(win::CoCreateInstance(engine::kClsidBackupEngine, nullptr, win::CLSCTX_INPROC_SERVER,
                                            win::IidOf<engine::_BackupEngine>(), restore.Out()));
    std::string folder = std::string(kAppFolder) + "\\Quarantine\\Startup.Knote";
    std::string name = "Startup.Knote";
    win::CheckHResult(restore->InitRestore());
    win::CheckHResult(restore->put_OutputFolder(&folder));
    win::CheckHResult(restore->put_OutputName(&name));
    win::LONG ignored = 0;
    win::CheckHResult(restore->UnBackUp(&ignored));
    EXPECT_TRUE(fs::exists(m.Host(startup + "knote.lnk")));
    EXPECT_TRUE(fs::exists(m.Host(startup + "knoterun.lnk")));
    EXPECT_EQ(m.ReadFile(payload), "payload");
    EXPECT_EQ(m.ReadFile(thesis), "thesis");
}

// A threat's shortcut that starts a system program by its short name: removed, it leaves the
// program where it is and names no program as gone with it.
TEST_F(ApplyActionsTest, ARemovedShortcutLeavesASystemProgramItNamesByItsShortName) {
    Install();
    const std::string startup = "C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup\\";
    const std::string regsvr = "C:\\WINDOWS\\system32\\regsvr32.exe";
    if (!fs::exists(m.Host(regsvr))) m.WriteFile(regsvr, "system");
    const std::string before = m.ReadFile(regsvr);
    LinkSpec shortcut;
    shortcut.localBasePath = "C:\\WINDOWS\\SYSTEM~1\\REGSVR~1.EXE";
    m.WriteFile(startup + "knote.lnk", BuildLink(shortcut));
    std::vector<DB_THREAT> infected = {Threat("Startup.Knote", 1, {"knote.lnk|#|" + startup + "knote.lnk"})};
    scan::ActionRun run(front, *form);
    run.ApplyActions(infected, {{0, "0"}});

    EXPECT_FALSE(fs::exists(m.Host(startup + "knote.lnk")));
    ASSERT_TRUE(fs::exists(m.Host(regsvr)));
    EXPECT_EQ(m.ReadFile(regsvr), before);
    EXPECT_EQ(run.OutcomeMessage().find("Programs removed"), std::string::npos) << run.OutcomeMessage();
    EXPECT_EQ(run.OutcomeMessage(), "Actions have been applied successfully.\r\nRemoved: Startup.Knote");
}

// The shipped definitions find a threat's Startup shortcut that starts, by a short name, the
// program the threat planted beside a file that shares its stem: a system program, or the user's
// own. Removed, the shortcut takes that program with it and the outcome names it; the file the
// same short name names once the program is gone is there after the restart.
void ApplyActionsTest::AShortcutTakesOnlyTheProgramItsShortNameNamed() {
    Install();
    char folder[win::MAX_PATH] = {};
    const win::UINT length = win::GetSystemDirectory(folder, sizeof folder);
    ASSERT_GT(length, 0u);
    const std::string sys(folder, length);
    ASSERT_EQ(win::SHGetFolderPath(0, win::CSIDL_STARTUP, nullptr, 0, folder), win::S_OK);
    const std::string shortcut = std::string(folder) + "\\knote.lnk";
    if (!fs::exists(m.Host(sys + "\\regsvr32.exe"))) m.WriteFile(sys + "\\regsvr32.exe", "system");
    m.WriteFile("C:\\Apps\\keynote beta.exe", "user's");
    const struct {
        std::string program, byShortName, kept;
    } cases[] = {
        {sys + "\\regsvr32 helper.exe", sys + "\\REGSVR~1.EXE", sys + "\\regsvr32.exe"},
        {"C:\\Apps\\keynote alpha.exe", "C:\\Apps\\KEYNOT~1.EXE", "C:\\Apps\\keynote beta.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byShortName);
        const std::string kept = m.ReadFile(c.kept);
        m.WriteFile(c.program, "threat");
        LinkSpec link;
        link.localBasePath = c.byShortName;
        m.WriteFile(shortcut, BuildLink(link));
        ScanAndProceed();
        ASSERT_EQ(Active(), "frmResults");
        Pick("Fictional.KeyNote", "0");
        form->Flash_FSCommand("IDC_FS_Action", "");

        EXPECT_FALSE(fs::exists(m.Host(shortcut)));
        EXPECT_FALSE(fs::exists(m.Host(c.program)));
        // The quick scan's memory phase sees every process of the host, so a threat another test
        // runs meanwhile may be listed too: it is only ignored, after what this one did.
        const std::string message = MainVar("_root.message");
        const std::string expected = "Actions have been applied successfully.\r\nRemoved: Fictional.KeyNote\r\n"
                                     "Programs removed with the shortcuts that start them: " + c.program;
        EXPECT_EQ(message.substr(0, expected.size()), expected);
        EXPECT_TRUE(message.size() == expected.size() || message.compare(expected.size(), 11, "\r\nIgnored: ") == 0)
            << message;
        ApplyGuardedRebootOperations(win::CurrentMachine(), kAppFolder);
        ASSERT_TRUE(fs::exists(m.Host(c.kept)));
        EXPECT_EQ(m.ReadFile(c.kept), kept);
    }
}

TEST_F(ApplyActionsTest, AShortcutTakesOnlyTheProgramItsShortNameNamed) { AShortcutTakesOnlyTheProgramItsShortNameNamed(); }

class ApplyActions9xTest : public ApplyActionsTest {
protected:
    ApplyActions9xTest() : ApplyActionsTest(win::MachineOptions{win::OsKind::Win98, "User"}) {}
};

TEST_F(ApplyActions9xTest, AShortcutTakesOnlyTheProgramItsShortNameNamed) { AShortcutTakesOnlyTheProgramItsShortNameNamed(); }

// The program a threat's Startup shortcut starts stands beside the user's file whose name Windows
// cannot tell from its own (another case, a dot or a blank at its end). Applied, the removal takes
// the program the shortcut names and says so; the user's file is there after the restart.
void ApplyActionsTest::AShortcutTakesExactlyTheProgramItNames() {
    Install();
    char folder[win::MAX_PATH] = {};
    ASSERT_EQ(win::SHGetFolderPath(0, win::CSIDL_STARTUP, nullptr, 0, folder), win::S_OK);
    const std::string shortcut = std::string(folder) + "\\knote.lnk";
    const fs::path apps = win::CurrentMachine().DriveC() / "Apps";
    fs::create_directories(apps);
    const struct {
        std::string program, user;
    } cases[] = {{"KeyNote.exe", "keynote.exe"}, {"keynote.exe.", "keynote.exe"}, {"keynote.exe ", "keynote.exe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.program + "'");
        std::ofstream(apps / c.user, std::ios::binary) << "user's";
        std::ofstream(apps / c.program, std::ios::binary) << "threat";
        LinkSpec link;
        link.localBasePath = "C:\\Apps\\" + c.program;
        m.WriteFile(shortcut, BuildLink(link));
        ScanAndProceed();
        ASSERT_EQ(Active(), "frmResults");
        Pick("Fictional.KeyNote", "0");
        form->Flash_FSCommand("IDC_FS_Action", "");

        EXPECT_FALSE(fs::exists(m.Host(shortcut)));
        EXPECT_FALSE(fs::exists(apps / c.program));
        const std::string message = MainVar("_root.message");
        const std::string expected = "Actions have been applied successfully.\r\nRemoved: Fictional.KeyNote\r\n"
                                     "Programs removed with the shortcuts that start them: C:\\Apps\\" + c.program;
        EXPECT_EQ(message.substr(0, expected.size()), expected);
        ApplyGuardedRebootOperations(win::CurrentMachine(), kAppFolder);
        std::ifstream user(apps / c.user, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(user), {}), "user's");
        EXPECT_TRUE(win::PendingOperations(win::CurrentMachine()).empty());
    }
}

TEST_F(ApplyActionsTest, AShortcutTakesExactlyTheProgramItNames) { AShortcutTakesExactlyTheProgramItNames(); }

TEST_F(ApplyActions9xTest, AShortcutTakesExactlyTheProgramItNames) { AShortcutTakesExactlyTheProgramItNames(); }

// The scan found a threat's file and folder by their names on disk. They went before Apply, and the
// user's, whose names differ from them only in case or a blank or dot at the end, are left: neither is
// quarantined nor removed, nor left for the restart.
TEST_F(ApplyActionsTest, AThreatGoneSinceTheScanLeavesTheTwinsOfItsNamesAlone) {
    Install();
    const fs::path c = win::CurrentMachine().DriveC();
    const auto content = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<none>");
    };
    // The threat's name as the scan found it, and the user's beside it.
    const struct {
        const char* layout;
        const char* threatFile;
        const char* threatFolder;
    } layouts[] = {{"case", "KeyNote.exe", "KeyNote"},
                   {"upper case", "KEYNOTE.EXE", "KEYNOTE"},
                   {"trailing blank", "keynote.exe ", "keynote "},
                   {"trailing dot", "keynote.exe.", "keynote."}};
    for (const auto& l : layouts) {
        for (const char* code : {"0", "1"}) {
            SCOPED_TRACE(std::string(l.layout) + ", action " + code);
            fs::create_directories(c / "Apps");
            fs::create_directories(c / "Logs" / "keynote");
            std::ofstream(c / "Apps" / "keynote.exe", std::ios::binary) << "user's";
            std::ofstream(c / "Logs" / "keynote" / "thesis.doc", std::ios::binary) << "thesis";
            std::vector<DB_THREAT> infected = {
                Threat("File.Threat", 1, {std::string(l.threatFile) + "|#|C:\\Apps\\" + l.threatFile}),
                Threat("Folder.Threat", 2, {std::string(l.threatFolder) + "|#|C:\\Logs\\" + l.threatFolder})};
            scan::ActionRun run(front, *form);
            run.ApplyActions(infected, {{0, code}, {1, code}});
            EXPECT_EQ(content(c / "Apps" / "keynote.exe"), "user's");
            EXPECT_EQ(content(c / "Logs" / "keynote" / "thesis.doc"), "thesis");
            EXPECT_TRUE(win::PendingOperations(win::CurrentMachine()).empty());
            EXPECT_EQ(run.OutcomeMessage().rfind("Actions have been applied successfully.", 0), 0u)
                << run.OutcomeMessage();
        }
    }
}

// A threat's folder that holds another threat's file whose name holds a "~": the second finds its
// file gone with the folder, and both are told as removed.
TEST_F(ApplyActionsTest, AFileAnotherThreatTookWithItsFolderIsToldAsRemovedWhateverItsName) {
    Install();
    m.WriteFile("C:\\shared\\~x.exe", "x");
    m.WriteFile("C:\\shared\\spy.dat", "spy");
    std::vector<DB_THREAT> infected = {Threat("Folder.Threat", 2, {"shared|#|C:\\shared"}),
                                       Threat("Tilde.Threat", 1, {"~x.exe|#|C:\\shared\\~x.exe"})};
    scan::ActionRun run(front, *form);
    run.ApplyActions(infected, {{0, "0"}, {1, "0"}});
    EXPECT_FALSE(fs::exists(m.Host("C:\\shared")));
    EXPECT_EQ(run.OutcomeMessage(), "Actions have been applied successfully.\r\nRemoved: Folder.Threat, Tilde.Threat");
}

constexpr const char* kHosts = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";

TEST_F(ApplyActionsTest, ABadHostsFindingTakesExactlyItsLineOutOfTheHostsFile) {
    Install();
    const std::string before =
        "# 127.0.0.1 bad.example\r\n127.0.0.1 localhost\r\n\r\n  127.0.0.1 bad.example  \n127.0.0.1 bad.example.net\r\n"
        "127.0.0.1\tbad.example\r\n127.0.0.1 bad.example";
    m.WriteFile(kHosts, before);
    ASSERT_TRUE(win::SetFileAttributes(kHosts, win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN));
    const ino_t inode = Inode(kHosts);
    std::vector<DB_THREAT> infected = {Threat("Hijack.Hosts", 18, {"127.0.0.1 bad.example"})};
    scan::ActionRun run(front, *form);
    run.ApplyActions(infected, {{0, "0"}});

    // Every copy of the entry goes, blanks around it or not; a comment, another host and another
    // spacing stay, each line with its own end.
    EXPECT_EQ(m.ReadFile(kHosts),
              "# 127.0.0.1 bad.example\r\n127.0.0.1 localhost\r\n\r\n127.0.0.1 bad.example.net\r\n127.0.0.1\tbad.example\r\n");
    EXPECT_NE(Inode(kHosts), inode) << "replaced through a new file";
    EXPECT_EQ(win::GetFileAttributes(kHosts) & (win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN),
              win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(EtcFiles(), std::vector<std::string>{"hosts"});
    EXPECT_TRUE(run.Outcome().Clean());
    EXPECT_EQ(run.OutcomeMessage(), "Actions have been applied successfully.\r\nRemoved: Hijack.Hosts");
    EXPECT_EQ(settings.s.NumberOfRemovedThreats, 1);

    // Once the line is gone, nothing is written; findings nothing undoes are told as such.
    const ino_t after = Inode(kHosts);
    std::vector<DB_THREAT> again = {Threat("Hijack.Hosts", 18, {"x|#|127.0.0.1 bad.example"}),
                                    Threat("Phish.Bank", 19, {"bank.example"}),
                                    Threat("ActiveX.Dialer", 20, {"{00000000-0000-0000-0000-000000000001}"})};
    scan::ActionRun second(front, *form);
    second.ApplyActions(again, {{0, "0"}, {1, "0"}, {2, "1"}});
    EXPECT_EQ(Inode(kHosts), after);
    EXPECT_EQ(second.Outcome().failedItems, 0);
    EXPECT_EQ(second.Outcome().notHandledItems, 2);
    EXPECT_EQ(second.OutcomeMessage(),
              "Removed: Hijack.Hosts\r\nItems that Vantrell cannot undo and left as they are: 2 (Phish.Bank, "
              "ActiveX.Dialer)");
}

TEST_F(ApplyActionsTest, AHostsFileThatCannotBeReplacedIsLeftAsItWasAndTheRemovalCountsAsFailed) {
    Install();
    const std::string content = "127.0.0.1 localhost\r\n127.0.0.1 bad.example\r\n";
    m.WriteFile(kHosts, content);
    std::vector<DB_THREAT> infected = {Threat("Hijack.Hosts", 18, {"127.0.0.1 bad.example"})};
    scan::ActionRun run(front, *form);
    // The new hosts file cannot be written.
    WhileFilesCannotGrowPast(16, [&] { run.ApplyActions(infected, {{0, "0"}}); });
    EXPECT_EQ(m.ReadFile(kHosts), content);
    EXPECT_EQ(EtcFiles(), std::vector<std::string>{"hosts"});
    EXPECT_EQ(run.OutcomeMessage(), "Items that could not be removed: 1 (Hijack.Hosts)");
    EXPECT_EQ(settings.s.NumberOfRemovedThreats, 0);
}

// The thread ids the application handed back to be resumed, in order.
std::vector<std::string> Resumed(const std::vector<std::string>& calls) {
    std::vector<std::string> ids;
    for (const std::string& call : calls)
        if (call.rfind("Thread_Resume ", 0) == 0) ids.push_back(call.substr(14));
    return ids;
}

// A memory finding names the thread the scan suspended after its second marker. After the
// actions every such thread is resumed, whatever the threat's action, ignored threats too; other
// kinds of finding and ids that are not numbers resume nothing.
TEST_F(ApplyActionsTest, TheThreadsTheScanSuspendedAreResumedWhateverEachThreatsAction) {
    Install();
    const auto threat = [](const std::string& name, std::vector<std::pair<size_t, std::string>> items) {
        DB_THREAT t;
        t.Name = name;
        t.Level = "02 High";
        t.Fields.resize(50);
        for (auto& [field, item] : items) t.Fields[field].sValues.push_back(item);
        t.iInfectedLocations = static_cast<std::int16_t>(items.size());
        return t;
    };
    DB_THREAT ignored = threat("Ignored", {{45, "v|#|C:\\C\\c.exe|#|104"}, {45, "v|#|C:\\C\\c.exe|#|99999999999"}});
    ignored.iInfectedLocations = 0;
    const std::vector<DB_THREAT> found = {
        threat("Once", {{15, "a.exe|#|C:\\A\\a.exe|#|101"}, {15, "a.exe|#|C:\\A\\a.exe|#|"}, {15, "a.exe|#|C:\\A\\a.exe"},
                        {44, "a*|#|C:\\A\\a.exe|#|12x"}}),
        threat("NoAction", {{49, "v|#|C:\\B\\b.exe|#|103"}}),
        ignored,
        threat("AFile", {{1, "d.txt|#|C:\\D\\d.txt|#|105"}}),
    };
    for (const bool suspended : {true, false}) {
        SCOPED_TRACE(suspended ? "the scan suspended threads" : "suspension was off");
        settings.calls.clear();
        std::vector<DB_THREAT> infected = found;
        front.bSuspendedThreads = suspended;
        scan::ActionRun run(front, *form);
        run.ApplyActions(infected, {{0, "2"}, {1, "4"}, {2, "0"}, {3, "2"}});
        EXPECT_EQ(Resumed(settings.calls),
                  suspended ? (std::vector<std::string>{"101", "103", "104"}) : std::vector<std::string>{});
    }
}

// The real scan suspends a running threat's thread and the application resumes that very thread.
TEST_F(ApplyActionsTest, TheThreadARealScanSuspendedIsTheOneResumed) {
    Install();
    const std::string exe = "C:\\Program Files\\Held\\HeldApp.exe";
    Child child(InstallSleeper(m, exe), {"2", "60"});
    WaitForThreads(child, 2);
    WaitUntilMapped(child);
    InstallDefinitions("[threat]\nname = Held.App\ntype = 01 Spyware\nlevel = 01 Severe\naction = 1\n15 = HeldApp.exe\n");
    if (HasFatalFailure()) return;
    settings.s.IsScanMemory = true;
    settings.s.IsSuspendMemoryProcess = true;
    settings.s.IsScanRegistry = settings.s.IsScanCookies = settings.s.IsScanFilesFolders = false;

    ScanAndProceed();
    ASSERT_EQ(Active(), "frmResults");
    ASSERT_TRUE(WaitFor([&] { return IsStopped(child.Id()); }));
    ASSERT_EQ(front.Infected.size(), 1u);
    ASSERT_EQ(front.Infected[0].Fields.at(15).sValues.size(), 1u);
    const std::string item = front.Infected[0].Fields[15].sValues[0];
    const std::string tid = item.substr(item.rfind("|#|") + 3);
    ASSERT_TRUE(fs::exists("/proc/" + std::to_string(child.Pid()) + "/task/" + tid)) << item;

    Pick("Held.App", "2");
    settings.calls.clear();
    form->Flash_FSCommand("IDC_FS_Action", "");
    EXPECT_EQ(Resumed(settings.calls), std::vector<std::string>{tid});
}

// The engine answers False for a delete left for the restart and for a refusal alike: only a
// delete the machine really holds for the restart is told as one.
TEST_F(ApplyActionsTest, OnlyADeleteHeldForTheRestartIsToldAsPending) {
    Install();
    const std::string locked = "C:\\Junk\\locked.bin";
    InstallSleeper(m, locked);
    Child child(m.Host(locked), {"1", "60"});
    WaitUntilMapped(child);
    m.WriteFile("C:\\Keep\\precious.txt", "keep");
    fs::create_directory_symlink(m.Host("C:\\Keep"), m.Host("C:\\Junk") / "link");
    std::vector<DB_THREAT> infected = {Threat("Pending.Threat", 1, {"x|#|" + locked}),
                                       Threat("Linked.Threat", 1, {"x|#|C:\\Junk\\link\\precious.txt"})};
    scan::ActionRun run(front, *form);
    run.ApplyActions(infected, {{0, "0"}, {1, "0"}});
    EXPECT_EQ(m.ReadFile("C:\\Keep\\precious.txt"), "keep");
    EXPECT_EQ(run.Outcome().rebootItems, 1);
    EXPECT_EQ(run.Outcome().rebootThreats, std::vector<std::string>{"Pending.Threat"});
    EXPECT_EQ(run.Outcome().failedThreats, std::vector<std::string>{"Linked.Threat"});
    EXPECT_EQ(run.OutcomeMessage(), "Items that could not be removed: 1 (Linked.Threat)\r\n"
                                    "Items that will be removed when Windows restarts: 1 (Pending.Threat)");
}

// What the removal refuses never goes into a quarantine archive: a threat with nothing removable
// leaves no entry, and the entry of one with some stands only for what was taken away.
TEST_F(ApplyActionsTest, WhatRemovalRefusesIsNeverQuarantined) {
    Install();
    m.WriteFile("C:\\Junk\\a.exe", "a");
    DB_THREAT half = Threat("Half.Refused", 1, {"a|#|C:\\Junk\\a.exe"});
    half.Fields[14].sValues = {"HKEY_CLASSES_ROOT\\CLSID"};
    half.iInfectedLocations = 2;
    std::vector<DB_THREAT> infected = {Threat("Only.Refused", 14, {"HKEY_LOCAL_MACHINE\\SOFTWARE"}), half};
    scan::ActionRun run(front, *form);
    run.ApplyActions(infected, {{0, "1"}, {1, "1"}});
    const std::string quarantine = std::string(kAppFolder) + "\\Quarantine";
    EXPECT_FALSE(fs::exists(m.Host(quarantine + "\\Only.Refused")));
    EXPECT_EQ(run.Outcome().backupFailedThreats, std::vector<std::string>{"Only.Refused"});
    EXPECT_FALSE(fs::exists(m.Host("C:\\Junk\\a.exe")));
    EXPECT_TRUE(vantrell::test::KeyThere("HKEY_CLASSES_ROOT\\CLSID"));

    backupkit::ArchiveReader reader;
    std::string error, manifest;
    ASSERT_EQ(reader.Open(quarantine + "\\Half.Refused\\Half.Refused", BackupArchivePassword(), error), 0)
        << error;
    ASSERT_EQ(reader.ReadText(backupkit::kManifestEntry, 1 << 20, "", manifest, error), 0) << error;
    EXPECT_NE(manifest.find("a.exe"), std::string::npos) << manifest;
    EXPECT_EQ(win::ToUpper(manifest).find("CLSID"), std::string::npos) << manifest;
    EXPECT_EQ(settings.s.NumberOfQuarantinedThreats, 1);
}

// A location recorded twice, in another letter case or by another field, is gone after the first
// removal: the second finds nothing left and asks the engine nothing (no failure is logged), and
// the outcome names the threat as quarantined.
TEST_F(ApplyActionsTest, ALocationFoundTwiceInAnotherCaseIsToldAsDone) {
    Install();
    TurnOnLogs(m);
    m.WriteFile("C:\\Junk\\bpal.dat", "x");
    ASSERT_TRUE(CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, "Software\\BPal", "Offers", "1"));
    DB_THREAT twice = Threat("Twice.Found", 1, {"a|#|C:\\Junk\\BPAL.DAT", "a|#|C:\\Junk\\bpal.dat"});
    twice.Fields[13].sValues = {"HKEY_CURRENT_USER\\Software\\BPal\x0eOffers",
                                "HKEY_CURRENT_USER\\SOFTWARE\\BPAL\x0eOffers"};
    twice.Fields[17].sValues = {"HKEY_CURRENT_USER\\Software\\BPal\x0eOffers\x0e1"};
    twice.iInfectedLocations = 5;
    std::vector<DB_THREAT> infected = {twice};
    scan::ActionRun run(front, *form);
    run.ApplyActions(infected, {{0, "1"}});
    EXPECT_FALSE(fs::exists(m.Host("C:\\Junk\\bpal.dat")));
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\BPal", "Offers", "<none>"), "<none>");
    EXPECT_TRUE(run.Outcome().Clean());
    EXPECT_EQ(run.OutcomeMessage(), "Actions have been applied successfully.\r\nQuarantined: Twice.Found");
    EXPECT_EQ(settings.s.NumberOfQuarantinedThreats, 1);
    const std::string errors = fs::exists(m.Host("C:\\Logs\\Errors.txt")) ? m.ReadFile("C:\\Logs\\Errors.txt") : "";
    EXPECT_EQ(errors.find("Offers"), std::string::npos) << errors;
}

TEST_F(ApplyActionsTest, QuarantineEntriesAreOneSafeUniqueFolderName) {
    Install();
    m.WriteFile("C:\\Q\\Foo\\Foo.zip", "x");
    m.WriteFile("C:\\Q\\_.._Windows\\_.._Windows.zip", "x");
    // The names the backup engine gives the folders, so an entry that exists is never written over.
    const struct {
        std::string name, entry;
    } cases[] = {{"Foo", "Foo (2)"},
                 {"..\\..\\Windows", "_.._Windows (2)"},
                 {" .hidden", "hidden"},
                 {"CON", "_CON"},
                 {"100%PF%", "100_PF_"},
                 {"..", "Threat"},
                 {"a/b:c*d?e", "a_b_c_d_e"},
                 {std::string(80, 'x'), std::string(64, 'x')},
                 {"Tab\there. ", "Tab_here"}};
    for (const auto& c : cases) EXPECT_EQ(scan::ActionRun::EntryName(c.name, "C:\\Q"), c.entry) << c.name;
}

}  // namespace
}  // namespace vantrell::test
