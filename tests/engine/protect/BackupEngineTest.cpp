/*
 * Tests BackupEngine inside a TestMachine. A threat made of files and registry keys is archived
 * into a folder below the quarantine, then removed, then restored and checked byte for byte and by
 * key export. The fixture runs the engine's calls in the order they must come: InitBackup, the Add
 * calls, OutputFolder, OutputName, then StartBackUp or UnBackUp, with the result read from
 * Outcome. Reports trapped during a run collect in one list that tests check or clear. Other cases
 * cover refused folders, spoiled or locked archives, paths through links, shortcut targets, and
 * restores beside a name Windows treats as the same, on NT and on 9x.
 */
#include "engine/protect/BackupEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "components/BackupKit.h"
#include "components/BackupKitStatus.h"
#include "engine/platform/EngineFolder.h"
#include "engine/platform/ErrorLogger.h"
#include "engine/protect/RemoveEngine.h"
#include "os/registry/RegFile.h"
#include "os/types/Text.h"
#include "tests/support/LinkBuilder.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"
#include "tests/support/TrappedReports.h"

namespace {

namespace bk = vantrell::backupkit;
namespace fs = std::filesystem;
using vantrell::test::DeleteKeyTree;
using vantrell::test::ExportKey;
using vantrell::test::Report;
using vantrell::test::TestMachine;

// Names both the entry folder below the quarantine and the single archive file inside it, so the
// archive lies at Entry() + "\\" + kThreat.
constexpr char kThreat[] = "Threat";
// Backed up as a whole key, with its values and its sub-key.
constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\BadThing";
// Only its value "Bad" is named in the backup; "Other" shows what else comes back with it.
constexpr char kValueKey[] = "HKEY_LOCAL_MACHINE\\Software\\BadRun";

class BackupEngineTest : public ::testing::Test {
protected:
    // Each test gets the quarantine folder on the host up front, so the archive's entry folder has
    // an existing parent.
    BackupEngineTest() { fs::create_directories(m.Host(Quarantine())); }

    static std::string Quarantine() { return EngineFolder() + "\\Quarantine"; }
    static std::string Entry() { return Quarantine() + "\\" + kThreat; }
    // symlink_status does not follow links, so a link counts as present even when its target is
    // gone.
    bool There(const std::string& windowsPath) const {
        return fs::symlink_status(m.Host(windowsPath)).type() != fs::file_type::not_found;
    }
    // An empty extraPart matches any report of the method, because find("") returns 0.
    bool Reported(const std::string& method, const std::string& extraPart) const {
        return std::any_of(reports.begin(), reports.end(), [&](const Report& r) {
            return r.method == method && r.extra.find(extraPart) != std::string::npos;
        });
    }

    // Files in a folder two levels deep, a lone file, a key with a sub-key and a value's key.
    void MakeThreat() {
        m.WriteFile("C:\\Bad\\Dir\\top.txt", "top");
        // The explicit length keeps the bytes after the leading zero; built from a plain char
        // pointer the string would end at the first zero byte and be empty.
        m.WriteFile("C:\\Bad\\Dir\\Sub\\deep.bin", std::string("\0\1\2deep", 7));
        m.WriteFile("C:\\Bad\\lone.exe", "MZ lone");
        vantrell::test::PutText(kKey, "Path", "C:\\Bad\\lone.exe");
        // Gives kKey a sub-key holding a DWORD value of 7, in little-endian bytes, so a restore
        // must bring back the key's whole tree.
        vantrell::test::PutValue(std::string(kKey) + "\\Sub", "Count", win::REG_DWORD, {7, 0, 0, 0});
        vantrell::test::PutText(kValueKey, "Bad", "C:\\Bad\\lone.exe");
        // Never named in the backup, yet the first test expects it back because the whole key is
        // archived.
        vantrell::test::PutText(kValueKey, "Other", "kept");
    }
    // Outcome, not StartBackUp, carries the result. The defaults write the archive to
    // Entry()\Threat.
    long BackUpThreat(const std::string& folder = Entry(), const std::string& name = kThreat) {
        BackupEngine engine;
        engine.InitBackup();
        engine.AddFile_Folder("C:\\Bad\\Dir");
        engine.AddFile_Folder("C:\\Bad\\lone.exe");
        engine.AddRegKey(kKey);
        engine.AddRegKeyValue(kValueKey, "Bad");
        engine.OutputFolder(folder);
        engine.OutputName(name);
        engine.StartBackUp();
        return engine.Outcome();
    }
    // Deletes both keys entirely, including kValueKey's unnamed value "Other".
    void RemoveThreat() {
        fs::remove_all(m.Host("C:\\Bad"));
        DeleteKeyTree(kKey);
        DeleteKeyTree(kValueKey);
    }
    // UnBackUp returns 0 even when the restore is refused or skips items; each case's status comes
    // only through Outcome.
    long Restore(const std::string& folder = Entry(), const std::string& name = kThreat) {
        BackupEngine engine;
        engine.InitRestore();
        engine.OutputFolder(folder);
        engine.OutputName(name);
        EXPECT_EQ(engine.UnBackUp(), 0);
        return engine.Outcome();
    }

    TestMachine m;
    vantrell::test::TrappedReports trapped{true};
    // An alias of the trap's own list, so clearing it here empties what later checks see.
    std::vector<Report>& reports = trapped.list;
};

TEST_F(BackupEngineTest, RestoreBringsBackFilesAndKeysAndDeletesTheEntry) {
    MakeThreat();
    // The exports are taken before the backup so the restored keys can be compared with them as
    // whole text.
    const std::string key = ExportKey(kKey), valueKey = ExportKey(kValueKey);
    ASSERT_EQ(BackUpThreat(), bk::kStatusOk);
    // The whole backup is a single regular file inside the entry folder.
    ASSERT_TRUE(fs::is_regular_file(m.Host(Entry() + "\\" + kThreat)));
    RemoveThreat();
    // A file changed since the backup is replaced by the archived one, a key's tree as well.
    m.WriteFile("C:\\Bad\\lone.exe", "changed");
    vantrell::test::PutText(kKey, "Added", "later");

    EXPECT_EQ(Restore(), bk::kStatusOk);
    EXPECT_EQ(m.ReadFile("C:\\Bad\\Dir\\top.txt"), "top");
    EXPECT_EQ(m.ReadFile("C:\\Bad\\Dir\\Sub\\deep.bin"), std::string("\0\1\2deep", 7));
    EXPECT_EQ(m.ReadFile("C:\\Bad\\lone.exe"), "MZ lone");
    EXPECT_EQ(ExportKey(kKey), key);
    // One value named, the whole key came back.
    EXPECT_EQ(ExportKey(kValueKey), valueKey);
    // A restore that brought every item back deletes its entry folder, but never the quarantine
    // above it.
    EXPECT_FALSE(There(Entry()));
    EXPECT_TRUE(There(Quarantine()));
    // front() is only streamed when the expectation fails, that is when the list is not empty.
    EXPECT_TRUE(reports.empty()) << reports.front().method << " " << reports.front().extra;
}

TEST_F(BackupEngineTest, FailedBackupIsToldThroughTheOutcome) {
    MakeThreat();
    {
        BackupEngine engine;  // no InitBackup
        engine.OutputFolder(Entry());
        engine.OutputName(kThreat);
        engine.StartBackUp();
        // With no job there is nothing to write: the status is kStatusNoJob and no entry folder
        // appears.
        EXPECT_EQ(engine.Outcome(), bk::kStatusNoJob);
        EXPECT_FALSE(There(Entry()));
    }
    // A folder outside both the quarantine and Tools is refused with BackupEngine's own status
    // before anything is created, and StartBackUp reports the folder.
    EXPECT_EQ(BackUpThreat("C:\\Windows\\Evil", kThreat), BackupEngine::kStatusFolderRefused);
    EXPECT_FALSE(There("C:\\Windows\\Evil"));
    EXPECT_TRUE(Reported("StartBackUp", "C:\\Windows\\Evil"));

    // The quarantine folder is set to one whose parent is missing: the kit cannot write.
    vantrell::test::PutText(kGeneralSettingsKey, "Qurantine Path", "C:\\Missing\\Q");
    // The folder lies below the quarantine as configured, so it is accepted; only the write fails,
    // and any status other than kStatusOk will do.
    const long status = BackUpThreat("C:\\Missing\\Q\\Threat", kThreat);
    EXPECT_NE(status, bk::kStatusOk);
    // A failed write leaves no partial folder behind.
    EXPECT_FALSE(There("C:\\Missing"));
    EXPECT_TRUE(Reported("StartBackUp", "C:\\Missing\\Q\\Threat"));
}

TEST_F(BackupEngineTest, AddingBeforeInitIsAnError) {
    BackupEngine engine;
    // Before InitBackup, AddFile_Folder only reports, while the registry adds raise
    // win::RuntimeError, number 91 in the first case.
    engine.AddFile_Folder("C:\\Bad\\x.txt");
    EXPECT_TRUE(Reported("AddFile_Folder", ""));
    try {
        engine.AddRegKey(kKey);
        ADD_FAILURE() << "AddRegKey did not raise";
    } catch (const win::RuntimeError& e) {
        EXPECT_EQ(e.Number, 91);
    }
    EXPECT_THROW(engine.AddRegKeyValue(kKey, "x"), win::RuntimeError);
    // No run was started, so the outcome stays at its not-run value.
    EXPECT_EQ(engine.Outcome(), BackupEngine::kOutcomeNotRun);
}

TEST_F(BackupEngineTest, AnItemThatDidNotComeBackKeepsTheArchive) {
    MakeThreat();
    ASSERT_EQ(BackUpThreat(), bk::kStatusOk);
    RemoveThreat();
    // A folder where the file belongs: that one file cannot come back.
    fs::create_directories(m.Host("C:\\Bad\\lone.exe"));

    // One item that cannot be written gives kStatusItemsSkipped; the other items are still
    // restored, the archive is kept and both the skipped file and the incomplete restore are
    // reported.
    EXPECT_EQ(Restore(), bk::kStatusItemsSkipped);
    EXPECT_EQ(m.ReadFile("C:\\Bad\\Dir\\top.txt"), "top");
    EXPECT_TRUE(fs::is_regular_file(m.Host(Entry() + "\\" + kThreat)));
    EXPECT_TRUE(Reported("xMain_SkippingFile", "Can not restore file:C:\\Bad\\lone.exe"));
    EXPECT_TRUE(Reported("UnBackUp", "Not all items of Threat have been restored."));

    // Once the way is clear the kept archive restores the rest and goes.
    fs::remove(m.Host("C:\\Bad\\lone.exe"));
    // The kept archive restores everything again and, now that nothing is skipped, is deleted.
    EXPECT_EQ(Restore(), bk::kStatusOk);
    EXPECT_EQ(m.ReadFile("C:\\Bad\\lone.exe"), "MZ lone");
    EXPECT_FALSE(There(Entry()));
}

// A refused restore writes nothing and leaves the archive's folder as it was.
TEST_F(BackupEngineTest, RefusedRestoreKeepsTheArchiveAndWritesNothing) {
    // Each case spoils a good archive in its own way and names the refused status the restore must
    // give.
    struct Case {
        const char* what;
        long status;
        std::function<void(const fs::path& archive)> spoil;
    };
    const std::vector<Case> cases = {
        {"damaged", bk::kStatusNotAnArchive,
         [](const fs::path& a) {
             // Cutting the file to half its size leaves something that is no longer read as an
             // archive.
             fs::resize_file(a, fs::file_size(a) / 2);
         }},
        {"missing", bk::kStatusArchiveNotFound, [](const fs::path& a) { fs::remove(a); }},
        {"wrong password", bk::kStatusWrongPassword, [](const fs::path&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeThreat();
        const bool otherPassword = c.status == bk::kStatusWrongPassword;
        // The variable is set only for the backup, and it is unset before the assertion so a
        // failing case cannot leave it set for the restore or the next case.
        if (otherPassword) setenv("VANTRELL_BACKUP_PASSWORD", "AnotherPasswordOf37LettersAndDigits12", 1);
        const long written = BackUpThreat();
        unsetenv("VANTRELL_BACKUP_PASSWORD");
        ASSERT_EQ(written, bk::kStatusOk);
        RemoveThreat();
        // spoil receives the archive's host path.
        c.spoil(m.Host(Entry() + "\\" + kThreat));
        // The backup's reports are dropped so the later check sees only what the restore reported.
        reports.clear();

        const long status = Restore();
        EXPECT_EQ(status, c.status);
        // IsRefusedRestore has to accept each of the three statuses.
        EXPECT_TRUE(bk::IsRefusedRestore(status));
        EXPECT_TRUE(There(Entry()));
        EXPECT_FALSE(There("C:\\Bad"));
        // A refused restore writes no registry key either; the export of an absent key reads
        // "<missing>".
        EXPECT_EQ(ExportKey(kKey), "<missing>");
        EXPECT_FALSE(reports.empty());
        // The entry is removed so that the next case's backup starts without one.
        fs::remove_all(m.Host(Entry()));
    }
}

TEST_F(BackupEngineTest, BusyArchiveIsGivenUpAfterThreeRetries) {
    MakeThreat();
    ASSERT_EQ(BackUpThreat(), bk::kStatusOk);
    RemoveThreat();
    // The lock stays held through the whole restore, which gives up with kStatusArchiveBusy and
    // touches neither the entry nor C:\Bad.
    bk::ArchiveFolderLock lock(Entry());
    ASSERT_TRUE(lock.Held());
    EXPECT_EQ(Restore(), bk::kStatusArchiveBusy);
    EXPECT_TRUE(There(Entry()));
    EXPECT_FALSE(There("C:\\Bad"));
}

TEST_F(BackupEngineTest, RestoreOutsideTheArchiveFoldersDeletesNothing) {
    MakeThreat();
    ASSERT_EQ(BackUpThreat(), bk::kStatusOk);
    RemoveThreat();
    // The same archive copied to a folder of the user's.
    fs::create_directories(m.Host("C:\\Users\\Docs"));
    fs::copy_file(m.Host(Entry() + "\\" + kThreat), m.Host("C:\\Users\\Docs\\" + std::string(kThreat)));
    // Three refused places: a user folder holding a real copy, the quarantine itself rather than a
    // folder below it, and a path that climbs out of the quarantine with ".." into the same user
    // folder.
    for (const std::string& folder : std::vector<std::string>{"C:\\Users\\Docs", Quarantine(), Quarantine() + "\\..\\..\\..\\Users\\Docs"}) {
        EXPECT_EQ(Restore(folder), BackupEngine::kStatusFolderRefused) << folder;
        EXPECT_TRUE(Reported("UnBackUp", folder)) << folder;
    }
    // A refusal deletes neither the user's copy nor the real entry.
    EXPECT_TRUE(There("C:\\Users\\Docs\\Threat"));
    EXPECT_TRUE(There(Entry()));
    EXPECT_FALSE(There("C:\\Bad"));
}

// A file or folder reached through a link, wherever the link stands on its path, is refused and
// logged and never read into the archive; a refused item is a failed one: the backup's outcome says
// so and no archive stands for what it lacks, whichever one of the paths is given.
TEST_F(BackupEngineTest, APathThroughALinkIsNeverReadIntoTheArchive) {
    // outside is a host folder that the code can reach only through the two links made below.
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside / "Dir");
    std::ofstream(outside / "s.txt") << "secret";
    std::ofstream(outside / "Dir" / "t.txt") << "secret";
    // One link stands at the top of a path, below drive C.
    fs::create_directory_symlink(outside, m.Host("C:\\QLink"));
    fs::create_directories(m.Host("C:\\Bad"));
    // The other link stands inside a real folder, one level down.
    fs::create_directory_symlink(outside / "Dir", m.Host("C:\\Bad\\DirLink"));
    m.WriteFile("C:\\Bad\\lone.exe", "MZ lone");
    // Each path reaches through a link: a file under it, a folder under a lower-case spelling of
    // it, the link itself, and the same for the nested link. Each run pairs it with a readable
    // file.
    const std::vector<std::string> throughLinks = {"C:\\QLink\\s.txt", "C:\\qlink\\Dir", "C:\\QLink",
                                                   "C:\\Bad\\DirLink\\t.txt", "C:\\Bad\\DirLink"};
    for (const std::string& path : throughLinks) {
        reports.clear();
        BackupEngine engine;
        engine.InitBackup();
        engine.AddFile_Folder(path);
        engine.AddFile_Folder("C:\\Bad\\lone.exe");
        engine.OutputFolder(Entry());
        engine.OutputName(kThreat);
        engine.StartBackUp();
        // One unreadable item fails the whole run; the outcome text names the path, and no archive
        // is written even for lone.exe.
        EXPECT_EQ(engine.Outcome(), bk::kStatusItemUnreadable) << path;
        EXPECT_NE(engine.OutcomeText().find(path), std::string::npos) << engine.OutcomeText();
        EXPECT_TRUE(Reported("AddFile_Folder", "")) << path;
        EXPECT_FALSE(There(Entry() + "\\" + kThreat)) << path;
    }
    // The next run of the same object starts afresh.
    BackupEngine engine;
    engine.InitBackup();
    engine.AddFile_Folder("C:\\QLink");
    engine.InitBackup();
    engine.AddFile_Folder("C:\\Bad\\lone.exe");
    engine.OutputFolder(Entry());
    engine.OutputName(kThreat);
    engine.StartBackUp();
    EXPECT_EQ(engine.Outcome(), bk::kStatusOk);
    fs::remove(m.Host("C:\\QLink"));
    fs::remove_all(m.Host("C:\\Bad"));
    EXPECT_EQ(Restore(), bk::kStatusOk);
    EXPECT_EQ(m.ReadFile("C:\\Bad\\lone.exe"), "MZ lone");
    // The restore brings back no link, neither at the top nor inside C:\Bad.
    EXPECT_FALSE(There("C:\\QLink"));
    EXPECT_FALSE(There("C:\\Bad\\DirLink"));
}

// Quarantining a shortcut archives the program it starts, which its removal takes too, so that a
// restore brings both back; a document it opens is neither archived nor removed. So for the
// shortcuts in a quarantined folder.
TEST_F(BackupEngineTest, AShortcutsArchiveHoldsTheProgramItStarts) {
    // Writes a shortcut file at `at` whose local base path is `target`.
    const auto link = [&](const std::string& at, const std::string& target) {
        vantrell::test::LinkSpec shortcut;
        shortcut.localBasePath = target;
        m.WriteFile(at, vantrell::test::BuildLink(shortcut));
    };
    const std::string thesis = "C:\\Documents and Settings\\User\\My Documents\\thesis2.doc";
    m.WriteFile(thesis, "thesis");
    m.WriteFile("C:\\Bad\\Tools\\payload.exe", "payload");
    m.WriteFile("C:\\Other\\tool.exe", "tool");
    link("C:\\Bad\\run.lnk", "C:\\Bad\\Tools\\payload.exe");
    // A shortcut to a document, whose target must be neither archived nor removed.
    link("C:\\Bad\\knote.lnk", thesis);
    // A shortcut inside a folder that is quarantined as a whole, pointing outside that folder.
    link("C:\\Bad\\Dir\\tool.lnk", "C:\\Other\\tool.exe");
    {
        BackupEngine engine;
        engine.InitBackup();
        engine.AddFile_Folder("C:\\Bad\\run.lnk");
        engine.AddFile_Folder("C:\\Bad\\knote.lnk");
        engine.AddFile_Folder("C:\\Bad\\Dir");
        engine.OutputFolder(Entry());
        engine.OutputName(kThreat);
        engine.StartBackUp();
        ASSERT_EQ(engine.Outcome(), bk::kStatusOk);
    }
    {
        RemoveEngine remover;
        EXPECT_TRUE(remover.RemoveFile(0, "C:\\Bad\\run.lnk"));
        EXPECT_TRUE(remover.RemoveFile(0, "C:\\Bad\\knote.lnk"));
        std::string folder = "C:\\Bad\\Dir";
        EXPECT_TRUE(remover.RemoveFolder(0, folder));
    }
    // Removing the shortcuts took the programs they start, even the one outside the quarantined
    // folder, but not the document.
    EXPECT_FALSE(There("C:\\Bad\\Tools\\payload.exe"));
    EXPECT_FALSE(There("C:\\Other\\tool.exe"));
    EXPECT_EQ(m.ReadFile(thesis), "thesis");
    // The document changes after the backup so a wrongful restore of it would show.
    m.WriteFile(thesis, "thesis, chapter two");

    EXPECT_EQ(Restore(), bk::kStatusOk);
    EXPECT_TRUE(There("C:\\Bad\\run.lnk"));
    EXPECT_TRUE(There("C:\\Bad\\knote.lnk"));
    EXPECT_TRUE(There("C:\\Bad\\Dir\\tool.lnk"));
    EXPECT_EQ(m.ReadFile("C:\\Bad\\Tools\\payload.exe"), "payload");
    EXPECT_EQ(m.ReadFile("C:\\Other\\tool.exe"), "tool");
    EXPECT_EQ(m.ReadFile(thesis), "thesis, chapter two") << "the document was never archived";
}

TEST_F(BackupEngineTest, ArchiveFolderLiesBelowTheQuarantineOrTools) {
    const std::string q = Quarantine(), tools = EngineFolder() + "\\Tools";
    fs::create_directories(m.Host(tools));
    fs::create_directories(m.Host("C:\\Outside"));
    // A link inside the quarantine leading to a folder outside it must not be accepted as an
    // archive folder.
    fs::create_directory_symlink(m.Host("C:\\Outside"), m.Host(q + "\\Link"));
    struct Case {
        std::string given;
        std::optional<std::string> placed;
    };
    // Accepted folders come back normalized: a doubled backslash collapsed, the base's spelled
    // case restored, a nested name flattened into one part ("a\b" becomes "a_b"), leading dots
    // stripped, a trailing backslash dropped. Refused are either base itself, escapes through
    // "..", look-alike prefixes such as "Quarantinex" and "Toolsy", the engine folder, other
    // folders, relative or empty paths, and the link.
    const std::vector<Case> cases = {
        {q + "\\Foo", q + "\\Foo"},
        {q + "\\\\Foo", q + "\\Foo"},
        {win::ToUpper(q) + "\\Foo", q + "\\Foo"},
        {q + "\\a\\b", q + "\\a_b"},
        {q + "\\..hidden", q + "\\hidden"},
        {tools + "\\BHO", tools + "\\BHO"},
        {tools + "\\Startup\\", tools + "\\Startup"},
        {q, std::nullopt},
        {q + "\\", std::nullopt},
        {tools, std::nullopt},
        {q + "\\..\\..\\..\\Windows", std::nullopt},
        {q + "x\\Foo", std::nullopt},
        {EngineFolder() + "\\Toolsy\\BHO", std::nullopt},
        {EngineFolder(), std::nullopt},
        {"C:\\Windows\\Temp\\Foo", std::nullopt},
        {"Quarantine\\Foo", std::nullopt},
        {"", std::nullopt},
        {q + "\\Link", std::nullopt},
    };
    // nullopt marks a refused folder.
    for (const auto& c : cases) EXPECT_EQ(PlaceArchiveFolder(c.given), c.placed) << c.given;

    // The setting names the quarantine folder, also with its stored trailing backslash.
    vantrell::test::PutText(kGeneralSettingsKey, "Qurantine Path", "C:\\Q\\");
    EXPECT_EQ(PlaceArchiveFolder("C:\\Q\\\\Foo"), "C:\\Q\\Foo");
    // Once the setting names another folder, the engine folder's own quarantine is no longer
    // accepted.
    EXPECT_EQ(PlaceArchiveFolder(q + "\\Foo"), std::nullopt);
}

}  // namespace

namespace {

// A threat beside a user's file that Windows cannot tell from it, both held by the host. Paths are
// the host's own names below drive C:.
struct TwinLayout {
    const char* name;
    const char* threat;       // holds the threat's bytes
    const char* user;         // holds the user's bytes
    const char* quarantined;  // the Windows path the threat is quarantined by
    const char* removed;      // what its removal takes
    bool viaShortcut = false;  // quarantined as the program a shortcut starts
};

// In the folder cases the removal takes the whole threat folder, so the user's folder, which holds
// a file of the same name, must survive it.
const TwinLayout kTwinLayouts[] = {
    {"case twin", "Apps/KeyNote.exe", "Apps/keynote.exe", "C:\\Apps\\KeyNote.exe", "Apps/KeyNote.exe"},
    {"upper-case twin", "Apps/KeyNote.exe", "Apps/KEYNOTE.EXE", "C:\\Apps\\KeyNote.exe", "Apps/KeyNote.exe"},
    {"trailing blank", "Apps/keynote.exe ", "Apps/keynote.exe", "C:\\Apps\\keynote.exe ", "Apps/keynote.exe "},
    {"trailing dot", "Apps/keynote.exe.", "Apps/keynote.exe", "C:\\Apps\\keynote.exe.", "Apps/keynote.exe."},
    {"twin folder", "Apps/KeyNote/KN.exe", "Apps/keynote/KN.exe", "C:\\Apps\\KeyNote", "Apps/KeyNote"},
    {"file of a twin folder", "Apps/KeyNote/KN.exe", "Apps/keynote/KN.exe", "C:\\Apps\\KeyNote\\KN.exe",
     "Apps/KeyNote"},
    {"shortcut's target", "Apps/KeyNote.exe", "Apps/keynote.exe", "C:\\Apps\\KeyNote.exe", "Apps/KeyNote.exe", true},
};

// Creates the parent folders first and writes the bytes unchanged.
void PutHostFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// nullopt for anything that is not a regular file, a link included, since the status is taken
// without following it; otherwise the whole contents.
std::optional<std::string> HostContent(const fs::path& path) {
    if (!fs::is_regular_file(fs::symlink_status(path))) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A restore writes the threat back under the exact name it was archived by, beside the user's
// file, and leaves that file as it was: on NT and 9x alike.
TEST(BackupEngineTwinTest, RestoreWritesTheArchivedNameAndNeverTheTwinBesideIt) {
    // Every layout runs on each OS kind, each in a fresh machine with its own quarantine.
    for (const win::OsKind os : {win::OsKind::Xp, win::OsKind::Win98}) {
        for (const TwinLayout& layout : kTwinLayouts) {
            SCOPED_TRACE(std::string(layout.name) + (os == win::OsKind::Xp ? " on NT" : " on 9x"));
            TestMachine m(os);
            vantrell::test::TrappedReports trapped{true};
            const std::string entry = EngineFolder() + "\\Quarantine\\" + kThreat;
            fs::create_directories(m.Host(EngineFolder() + "\\Quarantine"));
            const fs::path c = m.Host("C:\\");
            PutHostFile(c / layout.threat, "threat");
            PutHostFile(c / layout.user, "user");
            if (layout.viaShortcut) {
                vantrell::test::LinkSpec shortcut;
                shortcut.localBasePath = layout.quarantined;
                PutHostFile(c / "Bad" / "run.lnk", vantrell::test::BuildLink(shortcut));
            }
            {
                BackupEngine engine;
                engine.InitBackup();
                // In the shortcut case only the shortcut is added; its target is archived with it.
                engine.AddFile_Folder(layout.viaShortcut ? std::string("C:\\Bad\\run.lnk") : layout.quarantined);
                engine.OutputFolder(entry);
                engine.OutputName(kThreat);
                engine.StartBackUp();
                ASSERT_EQ(engine.Outcome(), bk::kStatusOk);
            }
            // The host deletes exactly the threat's name, leaving the user's twin in place.
            fs::remove_all(c / layout.removed);
            if (layout.viaShortcut) fs::remove(c / "Bad" / "run.lnk");
            // Guards against a layout whose removal did not take the threat, which would make the
            // restore checks pass for nothing.
            ASSERT_FALSE(HostContent(c / layout.threat));
            {
                BackupEngine engine;
                engine.InitRestore();
                engine.OutputFolder(entry);
                engine.OutputName(kThreat);
                EXPECT_EQ(engine.UnBackUp(), 0);
                EXPECT_EQ(engine.Outcome(), bk::kStatusOk);
            }
            // The threat comes back under its archived name, and the user's file keeps its own
            // bytes.
            EXPECT_EQ(HostContent(c / layout.threat), "threat");
            EXPECT_EQ(HostContent(c / layout.user), "user");
            if (layout.viaShortcut) {
                EXPECT_TRUE(HostContent(c / "Bad" / "run.lnk"));
            }
            EXPECT_TRUE(trapped.list.empty()) << trapped.list.front().method << " " << trapped.list.front().extra;
        }
    }
}

}  // namespace
