/*
 * Drives BackupKit backups and restores on a TestMachine and checks what each leaves on the
 * machine and in the archive folder. Backup and Restore build a job by option name, run it and
 * return the status, with the outcome and event log available for checks. The fixture seeds files
 * with attributes and a key holding every value type. Tests cover round trips, replace and skip
 * rules, selections, destination folders, and refusal of damaged or hostile archives without
 * changes. They also cover links raced against runs, leftovers after killed processes, the folder
 * lock, path rules and job options.
 */
#include "components/BackupKit.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "components/BackupKitArchive.h"
#include "components/BackupKitManifest.h"
#include "os/files/FileAttributes.h"
#include "os/registry/RegFile.h"
#include "os/registry/Registry.h"
#include "os/types/WinError.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/LinkExchanger.h"
#include "tests/support/ListingWatch.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

namespace bk = vantrell::backupkit;
namespace fs = std::filesystem;
using vantrell::test::DeleteKeyTree;
using vantrell::test::ExportKey;
using vantrell::test::TestMachine;

// Every archive the tests write uses this password, including hand-made ones, so those open and
// reach the kit's content checks.
constexpr char kPassword[] = "Kp3ToTestTheKitWith0123456789abcdefgh";
constexpr char kFolder[] = "C:\\Quarantine\\Threat";
constexpr char kName[] = "Threat";
// The Windows path of the archive file itself, kFolder plus kName, which ArchiveReader opens
// directly; Archive() gives the same file's host path.
constexpr char kArchive[] = "C:\\Quarantine\\Threat\\Threat";
// SetUp fills this key and SelectAll backs it up.
constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\BadThing";

// ---- registry helpers ----

void SetValue(const std::string& key, const char* name, win::DWORD type, const std::string& data) {
    // An ASSERT failing here returns only from this helper, so the calling test goes on with the
    // failure recorded.
    win::HKEY root = nullptr;
    std::string sub;
    ASSERT_TRUE(win::SplitRegistryPath(key, root, sub));
    win::HKEY h = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(root, sub.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
    // The string's full size is written, so data built with an explicit length keeps its NULs:
    // "default\0" stores eight bytes.
    ASSERT_EQ(win::RegSetValueEx(h, name, 0, type, reinterpret_cast<const win::BYTE*>(data.data()),
                                 static_cast<win::DWORD>(data.size())),
              0);
    win::RegCloseKey(h);
}

// Type and data of a value; type 0xFFFF when it is not there.
std::pair<win::DWORD, std::string> QueryValue(const std::string& key, const char* name) {
    // An open failure gives the same 0xFFFF pair as an absent value, so a caller cannot tell a
    // missing key from a missing value.
    win::HKEY root = nullptr;
    std::string sub;
    win::SplitRegistryPath(key, root, sub);
    win::HKEY h = nullptr;
    if (win::RegOpenKeyEx(root, sub.c_str(), 0, win::KEY_READ, &h) != 0) return {0xFFFF, ""};
    win::DWORD type = 0, size = 0;
    std::pair<win::DWORD, std::string> out{0xFFFF, ""};
    // The first query passes no buffer and only learns the size; the second fills a buffer of that
    // size, which is then trimmed to the size returned.
    if (win::RegQueryValueEx(h, name, nullptr, &type, nullptr, &size) == 0) {
        std::string data(size, '\0');
        win::RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<win::BYTE*>(data.data()), &size);
        data.resize(size);
        out = {type, data};
    }
    win::RegCloseKey(h);
    return out;
}

// Every file under drive C: with its content, and the user's and machine's registry: what a
// refused restore must leave exactly as it was.
std::string MachineSnapshot(const TestMachine& m) {
    // Files go into a sorted map keyed by path, so two snapshots compare equal whatever order the
    // directory walk takes. Folders enter with empty content, so an added or removed folder shows
    // too.
    std::ostringstream out;
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(m.Folder() / "drive_c")) {
        std::string content;
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            content = s.str();
        }
        files[e.path().string()] = content;
    }
    for (const auto& [path, content] : files) out << path << '\n' << content << '\n';
    // Both registry trees are appended, so a change to any key or value under them changes the
    // snapshot.
    out << ExportKey("HKEY_CURRENT_USER") << ExportKey("HKEY_LOCAL_MACHINE\\SOFTWARE");
    return out.str();
}

// Reads the file in binary mode, so line endings and NULs come back byte for byte.
std::string ReadHost(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- kit runs ----

struct Recorder : bk::BackupKitEvents {
    // One line per event in call order; tests compare the whole vector, so both the order and the
    // count of events matter.
    std::vector<std::string> log;
    // The thread's last error at the moment of each skip event, so a test can check the cause
    // behind a skip.
    std::vector<win::DWORD> skipErrors;
    // Answered as skip to every ReplacingFile event.
    bool skipFiles = false;
    // Answered as the action to every ReplacingRegKey event.
    std::uint32_t keyAction = bk::kRegKeyReplace;

    void ReplacingFile(const std::string& name, long existingSize, std::uint32_t, bk::DATE, bk::DATE, bk::DATE,
                       long size, std::uint32_t, bk::DATE, bk::DATE, bk::DATE, long, bool& skip) override {
        // The sizes show as old->new: "7->13" is evil.dll holding "changed" (7 bytes) being
        // replaced by the archived "MZ not really" (13 bytes).
        log.push_back("ReplacingFile " + name + " " + std::to_string(existingSize) + "->" + std::to_string(size));
        skip = skipFiles;
    }
    void ReplacingRegKey(const std::string& key, std::uint32_t& action) override {
        log.push_back("ReplacingRegKey " + key);
        action = keyAction;
    }
    void SkippingFile(const std::string& name, long, std::uint32_t, bk::DATE, bk::DATE, bk::DATE,
                      std::uint32_t reason) override {
        log.push_back("SkippingFile " + name + " " + std::to_string(reason));
        skipErrors.push_back(win::GetLastError());
    }
    void SkippingRegKey(const std::string& key, std::uint32_t reason) override {
        log.push_back("SkippingRegKey " + key + " " + std::to_string(reason));
        skipErrors.push_back(win::GetLastError());
    }
};

// Sets every backup option by name, so a misspelt or mistyped option fails an EXPECT, and returns
// the run's status.
long Backup(const std::function<void(bk::Selection&)>& select, bk::JobOutcome* outcome = nullptr,
            bool failOnMissing = false, const std::string& folder = kFolder) {
    bk::BackupKit kit;
    bk::BackupJob job;
    // The kit's folder and the job's ArchiveFolder get the same folder, so one argument moves
    // both.
    kit.SetFolder(folder);
    EXPECT_TRUE(job.Set("ArchiveFolder", folder));
    EXPECT_TRUE(job.Set("ArchiveName", std::string(kName)));
    EXPECT_TRUE(job.Set("CompressionLevel", 9L));
    EXPECT_TRUE(job.Set("Password", std::string(kPassword)));
    EXPECT_TRUE(job.Set("FailOnMissingItem", failOnMissing));
    EXPECT_TRUE(job.Set("SplitSize", 0L));
    select(job.selection);
    long status = -1;
    kit.RunBackup(job, status);
    // The outcome must record the same status the run returned.
    EXPECT_EQ(kit.LastOutcome().status, status);
    if (outcome != nullptr) *outcome = kit.LastOutcome();
    return status;
}

// Defaults restore everything: "*" for files and for keys picks every item the archive holds, with
// replacing, recreated folders and attributes on.
struct RestoreOptions {
    bool replace = true;
    bool recreate = true;
    bool attributes = true;
    std::string password = kPassword;
    std::function<void(bk::Selection&)> select = [](bk::Selection& s) {
        s.AddFiles("*", true);
        s.AddRegistryKey("*");
    };
};

long Restore(const RestoreOptions& o, Recorder* events = nullptr, bk::JobOutcome* outcome = nullptr) {
    bk::BackupKit kit;
    bk::RestoreJob job;
    kit.SetFolder(kFolder);
    // Events may be null, and most callers pass none.
    kit.Advise(events);
    // Set by name, the way a caller holding only the job does it.
    EXPECT_TRUE(job.Set("archivename", std::string(kName)));
    EXPECT_TRUE(job.Set("Password", o.password));
    // An empty destination sends each file back to the path stored in the archive.
    EXPECT_TRUE(job.Set("DestinationFolder", std::string()));
    EXPECT_TRUE(job.Set("ReplaceExisting", o.replace));
    EXPECT_TRUE(job.Set("RecreateFolders", o.recreate));
    // Passed as a number on purpose; the kit accepts a number for a Boolean option.
    EXPECT_TRUE(job.Set("RestoreAttributes", o.attributes ? 1L : 0L));
    o.select(job.selection);
    long status = -1;
    kit.RunRestore(job, status);
    if (outcome != nullptr) *outcome = kit.LastOutcome();
    return status;
}

std::vector<std::string> FolderNames(const fs::path& folder) {
    // Sorted so a comparison with a literal vector does not depend on listing order.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class BackupKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m.Host("C:\\Quarantine"));  // the archive's folder is made below it
        m.WriteFile("C:\\Evil\\run.txt", "top level");
        // Twelve bytes, given by length, so the NUL, the 0xff byte and the CR LF all reach the
        // archive.
        m.WriteFile("C:\\Evil\\Sub\\data.bin", std::string("\0\x01\xff binary\r\n", 12));
        // 200003 bytes in a third-level folder, with hidden and system attributes set below.
        m.WriteFile("C:\\Evil\\Sub\\Deeper\\Hidden.dat", std::string(200000, 'x') + "end");
        // An empty folder, which a restore must recreate on its own.
        fs::create_directories(m.Host("C:\\Evil\\Sub\\Empty"));
        m.WriteFile("C:\\Windows\\evil.dll", "MZ not really");
        // The read-only attribute must come back after a restore; tests grant owner_write on the
        // host before removing the tree.
        ASSERT_TRUE(win::SetFileAttributes("C:\\Evil\\run.txt", win::FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(win::SetFileAttributes("C:\\Evil\\Sub\\Deeper\\Hidden.dat",
                                           win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM));

        // The empty name writes the key's default value, stored with its terminating NUL.
        SetValue(kKey, "", win::REG_SZ, std::string("default\0", 8));
        SetValue(kKey, "Text", win::REG_SZ, std::string("some text\0", 10));
        SetValue(kKey, "Expand", win::REG_EXPAND_SZ, std::string("%SystemRoot%\\x.dll\0", 19));
        SetValue(kKey, "Bytes", win::REG_BINARY, std::string("\x00\x01\x02\xfe\xff", 5));
        SetValue(kKey, "Number", win::REG_DWORD, std::string("\x78\x56\x34\x12", 4));
        SetValue(kKey, "Multi", win::REG_MULTI_SZ, std::string("one\0two\0\0", 9));
        // A binary value of zero bytes, which must come back empty rather than missing.
        SetValue(kKey, "Empty", win::REG_BINARY, "");
        // A value two levels below the key, so a restore must rebuild subkeys.
        SetValue(std::string(kKey) + "\\Child\\Grand", "Deep", win::REG_SZ, std::string("deep\0", 5));
    }

    // Paths are given in mixed case on purpose; outcomes and events name the file
    // C:\WINDOWS\evil.dll whatever case selected it.
    void SelectAll(bk::Selection& s) {
        s.AddFiles("c:\\evil", true);
        s.AddFiles("C:\\WINDOWS\\evil.dll", true);
        s.AddRegistryKey(kKey);
    }

    fs::path Archive() const { return m.Host(std::string(kFolder) + "\\" + kName); }

    TestMachine m;
};

TEST_F(BackupKitTest, RestorePutsBackFilesAttributesAndEveryValueType) {
    const std::vector<std::string> files = {"C:\\Evil\\run.txt", "C:\\Evil\\Sub\\data.bin",
                                            "C:\\Evil\\Sub\\Deeper\\Hidden.dat", "C:\\Windows\\evil.dll"};
    std::map<std::string, std::pair<std::string, win::DWORD>> before;
    // Content and attributes are saved before the backup, to check after the restore.
    for (const auto& f : files) before[f] = {m.ReadFile(f), win::GetFileAttributes(f.c_str())};
    const auto modified = fs::last_write_time(m.Host("C:\\Evil\\Sub\\data.bin"));
    const std::string keyBefore = ExportKey(kKey);
    const auto multi = QueryValue(kKey, "Multi");

    bk::JobOutcome outcome;
    // Four files: run.txt, data.bin, Hidden.dat and evil.dll; the empty folder is not counted as a
    // file.
    ASSERT_EQ(Backup([&](bk::Selection& s) { SelectAll(s); }, &outcome), bk::kStatusOk) << outcome.error;
    EXPECT_EQ(outcome.files.size(), 4u);
    EXPECT_EQ(outcome.keys, std::vector<std::string>{kKey});
    // Only the archive is left in its folder, with no temporary beside it.
    EXPECT_EQ(FolderNames(Archive().parent_path()), std::vector<std::string>{kName});

    // The kit only reads what it backs up.
    for (const auto& f : files) EXPECT_EQ(m.ReadFile(f), before[f].first);
    fs::permissions(m.Host("C:\\Evil\\run.txt"), fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(m.Host("C:\\Evil"));
    fs::remove(m.Host("C:\\Windows\\evil.dll"));
    DeleteKeyTree(kKey);
    // ExportKey gives "<missing>" for a key that is absent.
    ASSERT_EQ(ExportKey(kKey), "<missing>");

    Recorder events;
    ASSERT_EQ(Restore({}, &events, &outcome), bk::kStatusOk) << outcome.error;
    EXPECT_TRUE(events.log.empty()) << events.log.front();  // nothing was there to replace
    for (const auto& f : files) {
        EXPECT_EQ(m.ReadFile(f), before[f].first) << f;
        EXPECT_EQ(win::GetFileAttributes(f.c_str()), before[f].second) << f;
    }
    // The modification time comes back as well, not only the content.
    EXPECT_EQ(fs::last_write_time(m.Host("C:\\Evil\\Sub\\data.bin")), modified);
    EXPECT_TRUE(fs::is_directory(m.Host("C:\\Evil\\Sub\\Empty")));
    EXPECT_EQ(ExportKey(kKey), keyBefore);
    EXPECT_EQ(QueryValue(kKey, "Multi"), multi);
    EXPECT_EQ(QueryValue(kKey, "Number"), std::make_pair(win::REG_DWORD, std::string("\x78\x56\x34\x12", 4)));
    EXPECT_EQ(QueryValue(kKey, "Expand").first, win::REG_EXPAND_SZ);
    EXPECT_EQ(QueryValue(kKey, "Bytes"), std::make_pair(win::REG_BINARY, std::string("\x00\x01\x02\xfe\xff", 5)));
    EXPECT_EQ(QueryValue(kKey, "Empty"), std::make_pair(win::REG_BINARY, std::string()));
    EXPECT_EQ(QueryValue(std::string(kKey) + "\\Child\\Grand", "Deep").second, std::string("deep\0", 5));
    // A restore leaves the archive to its caller.
    EXPECT_TRUE(fs::exists(Archive()));
}

// Each round first sets evil.dll to "changed", adds the value Added and alters Text, so every case
// restores over the same state. Replace drops Added while merge keeps it. A handler's skip and
// ReplaceExisting off both leave file and key as changed and give kStatusItemsSkipped.
TEST_F(BackupKitTest, ReplacingAndSkippingFollowOptionsAndHandlers) {
    ASSERT_EQ(Backup([&](bk::Selection& s) {
                  s.AddFiles("C:\\Windows\\evil.dll", true);
                  s.AddRegistryKey(kKey);
              }),
              bk::kStatusOk);
    const std::string file = "C:\\Windows\\evil.dll";
    const std::string fileEvent = "ReplacingFile C:\\WINDOWS\\evil.dll 7->13";
    const std::string keyEvent = std::string("ReplacingRegKey ") + kKey;
    struct Case {
        const char* name;
        bool replace;
        bool skipFiles;
        std::uint32_t keyAction;
        bool fileRestored;
        bool extraValueKept;
        bool textRestored;
        std::vector<std::string> log;
        long status;
    };
    // The reason is 1 when ReplaceExisting is off, with no Replacing event first, and 2 when a
    // handler answered skip after the Replacing event.
    const std::string skipFileExists = "SkippingFile C:\\WINDOWS\\evil.dll 1";
    const std::string skipKeyExists = std::string("SkippingRegKey ") + kKey + " 1";
    const std::string skipFileHandler = "SkippingFile C:\\WINDOWS\\evil.dll 2";
    const std::string skipKeyHandler = std::string("SkippingRegKey ") + kKey + " 2";
    const Case cases[] = {
        {"replace", true, false, bk::kRegKeyReplace, true, false, true, {fileEvent, keyEvent}, bk::kStatusOk},
        {"merge", true, false, bk::kRegKeyMerge, true, true, true, {fileEvent, keyEvent}, bk::kStatusOk},
        {"handler skips", true, true, bk::kRegKeySkip, false, true, false,
         {fileEvent, skipFileHandler, keyEvent, skipKeyHandler}, bk::kStatusItemsSkipped},
        {"no replacing", false, false, bk::kRegKeyReplace, false, true, false, {skipFileExists, skipKeyExists},
         bk::kStatusItemsSkipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.WriteFile(file, "changed");
        SetValue(kKey, "Added", win::REG_SZ, std::string("new\0", 4));
        SetValue(kKey, "Text", win::REG_SZ, std::string("altered\0", 8));
        Recorder events;
        events.skipFiles = c.skipFiles;
        events.keyAction = c.keyAction;
        RestoreOptions options;
        options.replace = c.replace;
        EXPECT_EQ(Restore(options, &events), c.status);
        EXPECT_EQ(events.log, c.log);
        EXPECT_EQ(m.ReadFile(file), c.fileRestored ? "MZ not really" : "changed");
        EXPECT_EQ(QueryValue(kKey, "Added").first != 0xFFFF, c.extraValueKept);
        EXPECT_EQ(QueryValue(kKey, "Text").second, c.textRestored ? std::string("some text\0", 10)
                                                                  : std::string("altered\0", 8));
    }
}

TEST_F(BackupKitTest, RestoreTakesOnlyTheSelectedItems) {
    // Everything is backed up and then removed, so that only the selected items can reappear.
    ASSERT_EQ(Backup([&](bk::Selection& s) { SelectAll(s); }), bk::kStatusOk);
    fs::permissions(m.Host("C:\\Evil\\run.txt"), fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(m.Host("C:\\Evil"));
    fs::remove(m.Host("C:\\Windows\\evil.dll"));
    DeleteKeyTree(kKey);

    RestoreOptions options;
    options.select = [](bk::Selection& s) {
        // Lower case still matches the archived path.
        s.AddFiles("C:\\evil\\sub", false);  // the folder's own files, not what lies deeper
        // Naming a subkey of the archived key restores no part of it, so kKey stays missing.
        s.AddRegistryKey(std::string(kKey) + "\\Child");
    };
    ASSERT_EQ(Restore(options), bk::kStatusOk);
    EXPECT_TRUE(fs::exists(m.Host("C:\\Evil\\Sub\\data.bin")));
    EXPECT_FALSE(fs::exists(m.Host("C:\\Evil\\run.txt")));
    EXPECT_FALSE(fs::exists(m.Host("C:\\Evil\\Sub\\Deeper\\Hidden.dat")));
    EXPECT_FALSE(fs::exists(m.Host("C:\\Windows\\evil.dll")));
    EXPECT_EQ(ExportKey(kKey), "<missing>");
}

// Other destinations are refused with kStatusBadOption before anything is written: a relative
// folder, a path climbing above C:\, and another drive.
TEST_F(BackupKitTest, ADestinationFolderTakesTheFilesUnderTheirDriveAndPath) {
    ASSERT_EQ(Backup([](bk::Selection& s) { s.AddFiles("C:\\Windows\\evil.dll", true); }), bk::kStatusOk);
    m.WriteFile("C:\\Windows\\evil.dll", "current");
    bk::BackupKit kit;
    bk::RestoreJob job;
    kit.SetFolder(kFolder);
    job.Set("ArchiveName", std::string(kName));
    job.Set("Password", std::string(kPassword));
    job.Set("RecreateFolders", true);
    job.selection.AddFiles("*", true);
    long status = -1;
    // The same kit and job are reused across runs, so each refusal must leave them fit for the
    // next run.
    for (const char* refused : {"Restored", "C:\\..\\..", "D:\\Restored"}) {
        job.Set("DestinationFolder", std::string(refused));
        kit.RunRestore(job, status);
        EXPECT_EQ(status, bk::kStatusBadOption) << refused;
    }
    job.Set("DestinationFolder", std::string("C:\\Restored"));
    kit.RunRestore(job, status);
    ASSERT_EQ(status, bk::kStatusOk) << kit.LastOutcome().error;
    // The drive letter becomes a folder under the destination, and the original file keeps its
    // current content.
    EXPECT_EQ(m.ReadFile("C:\\Restored\\C\\WINDOWS\\evil.dll"), "MZ not really");
    EXPECT_EQ(m.ReadFile("C:\\Windows\\evil.dll"), "current");
}

TEST_F(BackupKitTest, MissingItemsAreReportedOrFailTheBackup) {
    bk::JobOutcome outcome;
    auto select = [](bk::Selection& s) {
        s.AddFiles("C:\\Windows\\evil.dll", true);
        s.AddFiles("C:\\Windows\\gone.exe", true);
        s.AddRegistryKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\NoSuchKey");
    };
    // With FailOnMissingItem off, the run succeeds, lists the absent file and key in missing, and
    // archives only the file found.
    ASSERT_EQ(Backup(select, &outcome, false), bk::kStatusOk);
    EXPECT_EQ(outcome.missing,
              (std::vector<std::string>{"C:\\Windows\\gone.exe", "HKEY_LOCAL_MACHINE\\SOFTWARE\\NoSuchKey"}));
    EXPECT_EQ(outcome.files, std::vector<std::string>{"C:\\WINDOWS\\evil.dll"});

    // The first run's archive is removed so the empty listing below shows that the failing run
    // wrote nothing.
    fs::remove_all(Archive().parent_path());
    EXPECT_EQ(Backup(select, &outcome, true), bk::kStatusItemMissing);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_TRUE(FolderNames(Archive().parent_path()).empty());

    // "*" picks from an archive; it means nothing to a backup.
    EXPECT_EQ(Backup([](bk::Selection& s) { s.AddFiles("*", true); }, &outcome), bk::kStatusBadSelection);
    // The kit makes the archive's own folder but not a missing parent, so this run fails with
    // kStatusCannotWrite.
    EXPECT_EQ(Backup([](bk::Selection& s) { s.AddFiles("C:\\Windows\\evil.dll", true); }, &outcome, false,
                     "C:\\No\\Such\\Parent"),
              bk::kStatusCannotWrite);
}

// ---- refusals ----

// An archive made by hand with libzip, as a hostile or broken writer would, under the kit's
// password unless told otherwise.
void WriteRawArchive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
                     const char* password = kPassword) {
    // The parent folders are created, so a raw archive can be written before any backup has made
    // its folder.
    fs::create_directories(path.parent_path());
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    // Reserved so push_back never moves the strings: zip_source_buffer keeps pointers to their
    // bytes, and zip_close reads them later.
    std::vector<std::string> kept;
    kept.reserve(entries.size());
    for (const auto& [name, content] : entries) {
        kept.push_back(content);
        zip_source_t* src = zip_source_buffer(z, kept.back().data(), kept.back().size(), 0);
        const zip_int64_t i = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
        ASSERT_GE(i, 0);
        // Every entry is encrypted with AES-256 under the given password, as the kit's own
        // archives are, so only the manifest and content checks can refuse it.
        ASSERT_EQ(zip_file_set_encryption(z, static_cast<zip_uint64_t>(i), ZIP_EM_AES_256, password), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// Builds one tab-separated manifest file line with the entry name, the Windows path, the content
// size and its MD5. For "pwned" the size field is 5.
std::string FileLine(const std::string& entry, const std::string& path, const std::string& content) {
    return "file\t" + entry + "\t" + path + "\t0\t" + std::to_string(content.size()) + "\t0\t" +
           bk::Md5OfText(content) + "\n";
}

TEST_F(BackupKitTest, BrokenOrHostileArchivesAreRefusedWithoutWritingAnything) {
    const std::string header = "VantrellBackupManifest 1\n";
    const std::string payload = "pwned";
    // A sibling of the machine's folder on the host, where a path escaping the machine would land.
    const fs::path outside = m.Folder().parent_path() / (m.Folder().filename().string() + "-outside");
    const std::string regText = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                                "\"x\"=\"y\"\r\n\r\n";
    const std::string regDelete = "Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_CURRENT_USER\\Software\\BadThing]\r\n\r\n";
    // A key name with a NUL inside it, given by explicit length so the NUL stays in the text.
    const std::string regNul = "REGEDIT4\r\n\r\n[" + std::string(kKey) + std::string(1, '\0') + "x]\r\n\"x\"=\"y\"\r\n\r\n";
    // A manifest key line whose digest matches the given text, so only the text's content can make
    // the archive refused.
    auto keyLine = [](const std::string& text) {
        return "key\tregistry/000001.reg\t" + std::string(kKey) + "\t" + bk::Md5OfText(text) + "\n";
    };

    // A good archive, written once; every case starts from its bytes.
    ASSERT_EQ(Backup([&](bk::Selection& s) { SelectAll(s); }), bk::kStatusOk);
    const std::string good = ReadHost(Archive());
    m.WriteFile("C:\\Windows\\evil.dll", "current");  // a restore that got through would change it

    struct Case {
        const char* name;
        std::function<void()> make;
        long status;
    };
    // Entries are copied into the lambda, so each case owns its data until it runs.
    auto raw = [&](std::vector<std::pair<std::string, std::string>> entries) {
        return [this, entries] { WriteRawArchive(Archive(), entries); };
    };
    // Copies the good bytes, applies one change and writes the result over the archive.
    auto damaged = [&](std::function<void(std::string&)> change) {
        return [this, good, change] {
            std::string bytes = good;
            change(bytes);
            std::ofstream(Archive(), std::ios::binary | std::ios::trunc) << bytes;
        };
    };
    const Case cases[] = {
        {"wrong password", [] {}, bk::kStatusWrongPassword},
        {"flipped byte in the middle", damaged([](std::string& b) { b[b.size() / 2] ^= 0x5a; }), bk::kStatusNotAnArchive},
        {"flipped byte in the directory", damaged([](std::string& b) { b[b.size() - 30] ^= 0x01; }),
         bk::kStatusNotAnArchive},
        {"truncated to half", damaged([](std::string& b) { b.resize(b.size() / 2); }), bk::kStatusNotAnArchive},
        {"last byte missing", damaged([](std::string& b) { b.pop_back(); }), bk::kStatusNotAnArchive},
        {"empty file", damaged([](std::string& b) { b.clear(); }), bk::kStatusNotAnArchive},
        {"dot-dot in a path",
         raw({{"manifest.txt", header + FileLine("files/000001", "C:\\Windows\\..\\..\\..\\pwned", payload)},
              {"files/000001", payload}}),
         bk::kStatusHostileArchive},
        {"host absolute path",
         raw({{"manifest.txt", header + FileLine("files/000001", (outside / "pwned").string(), payload)},
              {"files/000001", payload}}),
         bk::kStatusHostileArchive},
        {"relative path",
         raw({{"manifest.txt", header + FileLine("files/000001", "Windows\\pwned", payload)}, {"files/000001", payload}}),
         bk::kStatusHostileArchive},
        {"other drive",
         raw({{"manifest.txt", header + FileLine("files/000001", "D:\\pwned", payload)}, {"files/000001", payload}}),
         bk::kStatusHostileArchive},
        {"entry the manifest does not name",
         raw({{"manifest.txt", header + FileLine("files/000001", "C:\\Windows\\evil.dll", payload)},
              {"files/000001", payload},
              {"../../pwned", payload}}),
         bk::kStatusHostileArchive},
        {"entry named but absent",
         raw({{"manifest.txt", header + FileLine("files/000001", "C:\\Windows\\evil.dll", payload) +
                                   FileLine("files/000002", "C:\\Windows\\two.dll", payload)},
              {"files/000001", payload}}),
         bk::kStatusNotAnArchive},
        {"content not matching its digest",
         raw({{"manifest.txt", header + FileLine("files/000001", "C:\\Windows\\evil.dll", payload)},
              {"files/000001", "other"}}),
         bk::kStatusNotAnArchive},
        {"key text writing another key",
         raw({{"manifest.txt", header + keyLine(regText)}, {"registry/000001.reg", regText}}),
         bk::kStatusHostileArchive},
        {"key text deleting", raw({{"manifest.txt", header + keyLine(regDelete)}, {"registry/000001.reg", regDelete}}),
         bk::kStatusHostileArchive},
        {"key name holding NUL",
         raw({{"manifest.txt", header + "key\tregistry/000001.reg\t" + kKey + "%00x\t" + bk::Md5OfText(regNul) + "\n"},
              {"registry/000001.reg", regNul}}),
         bk::kStatusHostileArchive},
        {"no manifest", raw({{"files/000001", payload}}), bk::kStatusNotAnArchive},
        {"unencrypted entry",
         [this, header, payload] {
             // The archive is written with only a manifest and then reopened to add a plain entry
             // without encryption.
             WriteRawArchive(Archive(), {{"manifest.txt", header}});
             int code = 0;
             zip_t* z = zip_open(Archive().c_str(), 0, &code);
             zip_file_add(z, "files/000001", zip_source_buffer(z, payload.data(), payload.size(), 0), 0);
             zip_close(z);
         },
         bk::kStatusNotAnArchive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good archive is put back before each case, so one case's damage never carries into
        // the next.
        std::ofstream(Archive(), std::ios::binary | std::ios::trunc) << good;
        c.make();
        // Taken after the case's change; a refused restore must leave the archive byte for byte as
        // it was.
        const std::string archiveBefore = ReadHost(Archive());
        const std::string before = MachineSnapshot(m);
        RestoreOptions options;
        if (std::string(c.name) == "wrong password") options.password = "NotThePassword1234567890abcdefghijklm";
        Recorder events;
        bk::JobOutcome outcome;
        const long status = Restore(options, &events, &outcome);
        // A wrong password passes the archive's two-byte password check once in 65,536 archives
        // (the salt is random); the entry then fails to inflate and reads as damaged.
        if (c.status == bk::kStatusWrongPassword && status == bk::kStatusNotAnArchive) {
            EXPECT_NE(outcome.error.find("manifest"), std::string::npos) << outcome.error;
        } else {
            EXPECT_EQ(status, c.status) << outcome.error;
        }
        // Every expected status, including the rare wrong-password fallback, must count as a
        // refused restore.
        EXPECT_TRUE(bk::IsRefusedRestore(status));
        EXPECT_FALSE(outcome.error.empty());
        // No event at all: the refusal comes before any item is touched.
        EXPECT_TRUE(events.log.empty());
        // The whole machine snapshot must match, so no file, folder, key or value may have
        // changed.
        EXPECT_EQ(MachineSnapshot(m), before);
        EXPECT_EQ(ReadHost(Archive()), archiveBefore);
        EXPECT_FALSE(fs::exists(outside / "pwned"));
        EXPECT_FALSE(fs::exists(m.Folder() / "pwned"));
    }
}

TEST_F(BackupKitTest, KeysWithAnyNameComeBackAndOlderArchivesStillRestore) {
    // The key and value names hold a line feed, a CR LF, quotes and backslashes. The data holds
    // bytes above 0x7f. Each must survive export and import unchanged.
    const std::string odd = std::string(kKey) + "\\Line\nKey";
    SetValue(odd, "a\nb", win::REG_EXPAND_SZ, std::string("%x%\\\x80\0", 7));
    SetValue(odd, "c\r\n", win::REG_SZ, std::string("y\0", 2));
    SetValue(kKey, "\"quoted\" \\n", win::REG_MULTI_SZ, std::string("\xe9\0\0", 3));
    const std::string before = ExportKey(kKey);
    bk::JobOutcome outcome;
    ASSERT_EQ(Backup([&](bk::Selection& s) { s.AddRegistryKey(kKey); }, &outcome), bk::kStatusOk) << outcome.error;
    DeleteKeyTree(kKey);
    ASSERT_EQ(Restore({}, nullptr, &outcome), bk::kStatusOk) << outcome.error;
    EXPECT_EQ(ExportKey(kKey), before);

    // An archive of an older kit: a Version 5.00 header over single-byte data, and a line feed
    // written as it stands inside a value name.
    const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[" + std::string(kKey) +
                             "]\r\n\"old\nname\"=hex(2):25,78,25,00\r\n\r\n";
    // A hand-made archive with a manifest line whose digest matches the text, so the old format is
    // the only thing under test.
    WriteRawArchive(Archive(), {{"manifest.txt", "VantrellBackupManifest 1\nkey\tregistry/000001.reg\t" +
                                                     std::string(kKey) + "\t" + bk::Md5OfText(text) + "\n"},
                                {"registry/000001.reg", text}});
    DeleteKeyTree(kKey);
    ASSERT_EQ(Restore({}, nullptr, &outcome), bk::kStatusOk) << outcome.error;
    // The line feed in the name is kept, and the data comes back as an expandable string of four
    // bytes.
    EXPECT_EQ(QueryValue(kKey, "old\nname"), std::make_pair(win::REG_EXPAND_SZ, std::string("%x%\0", 4)));
}

TEST_F(BackupKitTest, RestoringAParentLeavesAReadOnlyKeyBelowIt) {
    ASSERT_EQ(Backup([&](bk::Selection& s) { s.AddRegistryKey(kKey); }), bk::kStatusOk);
    // A subkey added after the backup, then made read-only for the user, so replacing the parent
    // cannot remove it.
    SetValue(std::string(kKey) + "\\Locked", "mine", win::REG_SZ, std::string("kept\0", 5));
    ASSERT_EQ(win::SetKeyReadOnlyForUser(std::string(kKey) + "\\Locked", true), 0);
    SetValue(kKey, "Text", win::REG_SZ, std::string("altered\0", 8));
    const std::string before = ExportKey(kKey);
    Recorder events;
    bk::JobOutcome outcome;
    // The key is announced for replacing, then skipped with reason 5 and access denied. The export
    // shows the key left exactly as it was, even Text keeps its altered value.
    EXPECT_EQ(Restore({}, &events, &outcome), bk::kStatusItemsSkipped);
    EXPECT_EQ(events.log, (std::vector<std::string>{std::string("ReplacingRegKey ") + kKey,
                                                    std::string("SkippingRegKey ") + kKey + " 5"}));
    EXPECT_EQ(events.skipErrors, std::vector<win::DWORD>{win::ERROR_ACCESS_DENIED});
    EXPECT_EQ(ExportKey(kKey), before);
}

TEST_F(BackupKitTest, RestoreNeverFollowsALinkOutOfTheMachine) {
    ASSERT_EQ(Backup([&](bk::Selection& s) { s.AddFiles("C:\\Evil\\Sub", true); }), bk::kStatusOk);
    const fs::path outside = m.Folder().parent_path() / (m.Folder().filename().string() + "-outside");
    fs::create_directories(outside);
    fs::remove_all(m.Host("C:\\Evil\\Sub"));
    // The folder the archive's files belong in is now a link leading outside the machine.
    fs::create_directory_symlink(outside, m.Host("C:\\Evil\\Sub"));

    bk::JobOutcome outcome;
    // Files under the link are skipped, so the run reports skipped items and the folder outside
    // stays empty.
    EXPECT_EQ(Restore({}, nullptr, &outcome), bk::kStatusItemsSkipped);
    EXPECT_TRUE(fs::is_empty(outside));
    fs::remove_all(outside);
}

// A selected path with a link anywhere on it, on the way or at its end, is a failed item: the
// backup says so and writes no archive, and nothing outside is read.
TEST_F(BackupKitTest, ABackupOfAPathThroughALinkFails) {
    // Four spellings are tried: through a folder link, at a folder link in other case, at a file
    // link, and at a file link with a trailing backslash. Each must fail with
    // kStatusItemUnreadable and a message naming the link.
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "r.txt") << "secret";
    fs::create_directories(m.Host("C:\\Data"));
    fs::create_directory_symlink(outside, m.Host("C:\\Data\\Linked"));
    fs::create_symlink(outside / "r.txt", m.Host("C:\\Data\\link.txt"));
    for (const char* path : {"C:\\Data\\Linked\\r.txt", "c:\\data\\LINKED", "C:\\Data\\link.txt",
                             "C:\\DATA\\Link.txt\\"}) {
        bk::JobOutcome outcome;
        EXPECT_EQ(Backup([&](bk::Selection& s) { s.AddFiles(path, true); }, &outcome), bk::kStatusItemUnreadable)
            << path;
        EXPECT_NE(outcome.error.find("link"), std::string::npos) << outcome.error;
        EXPECT_FALSE(fs::exists(Archive())) << path;
    }
}

// Rounds of the races below: fewer under the sanitizers, which are several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRaceRounds = 10;
#else
// Even this count must show at least one swap, or the test fails.
constexpr int kRaceRounds = 30;
#endif

// A restore into a folder that a link has taken the place of, standing or exchanged with the
// folder again and again meanwhile, never lists the folder outside: none of its names is read.
TEST_F(BackupKitTest, ARestoreIntoALinkNeverListsTheFolderOutside) {
    // A single archived file, removed below, so every restore has to write it back into the
    // folder.
    m.WriteFile("C:\\Data\\y\\r.txt", "archived");
    ASSERT_EQ(Backup([](bk::Selection& s) { s.AddFiles("C:\\Data\\y", true); }), bk::kStatusOk);
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside);
    // The only file outside. It must still be the only one at the end, and the watch reports any
    // listing of the folder.
    std::ofstream(outside / "marker-5be21d-outside.txt") << "keep";
    vantrell::test::ListingWatch watch;
    ASSERT_TRUE(watch.Watch(outside));
    {
        fs::remove(m.Host("C:\\Data\\y\\r.txt"));
        vantrell::test::LinkExchanger exchanger(m.Host("C:\\Data\\y"), outside);
        for (int round = 0; round < kRaceRounds; ++round) {
            const long status = Restore({});
            // Either outcome may happen, depending on whether the link stood when the restore
            // reached the folder.
            EXPECT_TRUE(status == bk::kStatusOk || status == bk::kStatusItemsSkipped) << status;
        }
        exchanger.Stop();
        // Swaps above zero show that the exchange really ran during the restores.
        EXPECT_GT(exchanger.Swaps(), 0);
        EXPECT_FALSE(watch.Read()) << "the folder outside was listed while a link was exchanged with it";
    }
    // The link is then left standing, with no race, and the restore must skip its file.
    fs::remove_all(m.Host("C:\\Data\\y"));
    fs::create_directory_symlink(outside, m.Host("C:\\Data\\y"));
    EXPECT_EQ(Restore({}), bk::kStatusItemsSkipped);
    EXPECT_FALSE(watch.Read()) << "the folder outside was listed through the link";
    EXPECT_EQ(FolderNames(outside), std::vector<std::string>{"marker-5be21d-outside.txt"});
}

// Restores of C:\Data\y\r.txt while another thread keeps exchanging C:\Data\y with a link to a
// folder outside: each restore writes into the folder really there or leaves the file out; no file
// outside is ever written or replaced.
TEST_F(BackupKitTest, ARestoreRacingALinkExchangeWritesNothingOutside) {
    m.WriteFile("C:\\Data\\y\\r.txt", "archived");
    ASSERT_EQ(Backup([](bk::Selection& s) { s.AddFiles("C:\\Data\\y", true); }), bk::kStatusOk);
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside);
    // The file outside has the same name as the archived one, so a restore writing through the
    // link would replace it.
    std::ofstream(outside / "r.txt") << "keep";
    vantrell::test::LinkExchanger exchanger(m.Host("C:\\Data\\y"), outside);
    for (int round = 0; round < kRaceRounds; ++round) {
        const long status = Restore({});
        EXPECT_TRUE(status == bk::kStatusOk || status == bk::kStatusItemsSkipped) << status;
    }
    exchanger.Stop();
    EXPECT_GT(exchanger.Swaps(), 0);
    // Outside still holds only its own file, with its own content.
    EXPECT_EQ(FolderNames(outside), std::vector<std::string>{"r.txt"});
    EXPECT_EQ(ReadHost(outside / "r.txt"), "keep");
}

// Backups of C:\Data\y\r.txt while the same exchange races them: an archive written holds the
// file really in the machine, never the one outside, so no restore can bring that in.
TEST_F(BackupKitTest, ABackupRacingALinkExchangeNeverArchivesAnOutsideFile) {
    // The file in the machine and the one outside share a name and differ in content, so the
    // archive shows which of them was read.
    m.WriteFile("C:\\Data\\y\\r.txt", "inside");
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "r.txt") << "secret";
    vantrell::test::LinkExchanger exchanger(m.Host("C:\\Data\\y"), outside);
    for (int round = 0; round < kRaceRounds; ++round) {
        std::error_code ec;
        // Starts each round with no archive.
        fs::remove(Archive(), ec);
        const long status = Backup([](bk::Selection& s) { s.AddFiles("C:\\Data\\y\\r.txt", true); });
        if (status != bk::kStatusOk) {
            // A backup that met the link fails, with either an unreadable item or a failed check;
            // only a backup that succeeded is opened.
            EXPECT_TRUE(status == bk::kStatusItemUnreadable || status == bk::kStatusCheckFailed) << status;
            continue;
        }
        bk::ArchiveReader reader;
        std::string error;
        ASSERT_EQ(reader.Open(kArchive, kPassword, error), bk::kStatusOk) << error;
        std::string content;
        // Reads the one file entry, up to 1 MiB, and it must hold the machine's content.
        ASSERT_EQ(reader.ReadText("files/000001", 1 << 20, "", content, error), bk::kStatusOk) << error;
        EXPECT_EQ(content, "inside") << "round " << round;
    }
    exchanger.Stop();
    EXPECT_GT(exchanger.Swaps(), 0);
    EXPECT_EQ(ReadHost(outside / "r.txt"), "secret");
}

// Every file below `folder` with its content, by its path there.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    // Keyed by the path relative to the folder, with "<folder>" standing for each subfolder, so a
    // comparison catches added, removed or changed entries.
    std::map<std::string, std::string> contents;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        contents[fs::relative(e.path(), folder).string()] = e.is_regular_file() ? ReadHost(e.path()) : "<folder>";
    return contents;
}

// Backups and restores while the archive's folder, or the folder above it, keeps being exchanged
// with a link to a folder outside that holds an archive of the same name, a stale-looking
// temporary of the kit and a file of its own: no archive or temporary is written there, nothing
// there is removed or replaced, and no restore reads the archive there.
TEST_F(BackupKitTest, ArchivesRacingALinkExchangeOfTheirFolderStayInTheMachine) {
    // Two cases: the link replaces the archive's folder, or the folder above it. The archive
    // outside sits where either link would lead.
    const fs::path outside = m.Folder() / "outside";
    const struct {
        const char* exchanged;  // Windows folder exchanged with the link
        fs::path archiveFolder;  // where the archive's folder is seen through the link
    } cases[] = {
        {kFolder, outside},
        {"C:\\Quarantine", outside / "Threat"},
    };
    // The child exits at once and is reaped, leaving a process id with no running process behind
    // it. A temporary named with it looks left by a dead run, like those the kit clears in its own
    // folder.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exchanged);
        // The archive outside holds what a restore must never bring in.
        m.WriteFile("C:\\Data\\r.txt", "outside");
        ASSERT_EQ(Backup([](bk::Selection& s) { s.AddFiles("C:\\Data\\r.txt", true); }), bk::kStatusOk);
        fs::remove_all(outside);
        fs::create_directories(c.archiveFolder);
        fs::copy_file(Archive(), c.archiveFolder / kName);
        // Named like a kit temporary of a dead process; it must survive because it lies outside
        // the machine.
        std::ofstream(c.archiveFolder / ("." + std::string(kName) + ".bk-.tmp-" + std::to_string(gone) + "-0"))
            << "not the kit's";
        std::ofstream(c.archiveFolder / "keep.txt") << "keep";
        // The archive in the machine is then remade with "inside", the text every restore must
        // bring back.
        m.WriteFile("C:\\Data\\r.txt", "inside");
        ASSERT_EQ(Backup([](bk::Selection& s) { s.AddFiles("C:\\Data\\r.txt", true); }), bk::kStatusOk);
        const auto before = FolderContents(outside);

        vantrell::test::LinkExchanger exchanger(m.Host(c.exchanged), outside);
        for (int round = 0; round < kRaceRounds; ++round) {
            // Statuses are ignored; the only checks are that r.txt stays "inside" and that outside
            // does not change.
            Backup([](bk::Selection& s) { s.AddFiles("C:\\Data\\r.txt", true); });
            Restore({});
            ASSERT_EQ(m.ReadFile("C:\\Data\\r.txt"), "inside") << "round " << round;
        }
        exchanger.Stop();
        EXPECT_GT(exchanger.Swaps(), 0);
        EXPECT_EQ(FolderContents(outside), before);
    }
    fs::remove_all(outside);
}

// ---- the archive's life ----

TEST_F(BackupKitTest, AFailedCheckLeavesNoTemporaryAndNoNewArchive) {
    // An older archive is already in place; a failed commit must leave it and nothing else.
    const fs::path target = Archive();
    fs::create_directories(target.parent_path());
    std::ofstream(target) << "older archive";
    std::string error;

    bk::ArchiveWriter writer;
    ASSERT_EQ(writer.Open(win::MachineFolder(kFolder), kName, kPassword, 9, error), bk::kStatusOk);
    ASSERT_TRUE(writer.AddText("manifest.txt", "what was written", error));
    // The entry holds "what was written", 16 bytes, but the expected digest is that of "what was
    // expected", so Commit finds the mismatch and gives kStatusCheckFailed.
    EXPECT_EQ(writer.Commit({{"manifest.txt", 16, bk::Md5OfText("what was expected")}}, error), bk::kStatusCheckFailed);
    EXPECT_EQ(FolderNames(target.parent_path()), std::vector<std::string>{kName});
    EXPECT_EQ(ReadHost(target), "older archive");

    // Nor after a write that fails outright: the file to add vanished.
    bk::ArchiveWriter second;
    ASSERT_EQ(second.Open(win::MachineFolder(kFolder), kName, kPassword, 9, error), bk::kStatusOk);
    // 13 is the size of "MZ not really". The file is read at Commit, so removing it after AddFile
    // still makes Commit fail.
    ASSERT_TRUE(second.AddFile("files/000001", "C:\\Windows\\evil.dll", 13, error));
    fs::remove(m.Host("C:\\Windows\\evil.dll"));
    EXPECT_NE(second.Commit({{"files/000001", 13, bk::Md5OfText("MZ not really")}}, error), bk::kStatusOk);
    EXPECT_EQ(FolderNames(target.parent_path()), std::vector<std::string>{kName});
    EXPECT_EQ(ReadHost(target), "older archive");
}

TEST_F(BackupKitTest, ABackupReplacesItsArchiveAndClearsWhatAKilledRunLeft) {
    const fs::path target = Archive();
    fs::create_directories(target.parent_path());
    // A process id with no running process, for temporaries that look left by a killed backup.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string killed = std::to_string(gone);
    // The kit's temporary pattern of a dead process, with and without a suffix and for another
    // archive name: the backup must remove all of them. keep.txt, which matches no pattern, stays.
    std::ofstream(target.parent_path() / ("." + std::string(kName) + ".bk-.tmp-" + killed + "-0")) << "half";
    std::ofstream(target.parent_path() / ("." + std::string(kName) + ".bk-.tmp-" + killed + "-0.Ab12Cd")) << "half";
    // A killed backup of another name is found too.
    std::ofstream(target.parent_path() / (".Other.bk-.tmp-" + killed + "-2")) << "half";
    std::ofstream(target.parent_path() / "keep.txt") << "not ours";
    std::ofstream(target) << "older archive";

    ASSERT_EQ(Backup([](bk::Selection& s) { s.AddFiles("C:\\Windows\\evil.dll", true); }), bk::kStatusOk);
    EXPECT_EQ(FolderNames(target.parent_path()), (std::vector<std::string>{kName, "keep.txt"}));
    m.WriteFile("C:\\Windows\\evil.dll", "changed");
    EXPECT_EQ(Restore({}), bk::kStatusOk);
    EXPECT_EQ(m.ReadFile("C:\\Windows\\evil.dll"), "MZ not really");
}

TEST_F(BackupKitTest, ABusyFolderIsReportedUntilItsJobEnds) {
    ASSERT_EQ(Backup([](bk::Selection& s) { s.AddFiles("C:\\Windows\\evil.dll", true); }), bk::kStatusOk);
    bk::BackupKit kit;
    kit.SetFolder(kFolder);
    bk::Selection all;
    all.AddFiles("*", true);
    long status = -1;
    {
        // While another holder has the folder's lock, PreRestore, Retry and a whole backup all
        // report the folder busy.
        bk::ArchiveFolderLock other(kFolder);
        ASSERT_TRUE(other.Held());
        kit.PreRestore(all, kName, status);
        EXPECT_EQ(status, bk::kStatusArchiveBusy);
        kit.Retry(kName, kFolder, status);
        EXPECT_EQ(status, bk::kStatusArchiveBusy);
        EXPECT_EQ(Backup([](bk::Selection& s) { s.AddFiles("C:\\Windows\\evil.dll", true); }),
                  bk::kStatusArchiveBusy);
    }
    // Once the lock's scope ends, the same calls succeed; an archive name not in the folder gives
    // kStatusArchiveNotFound.
    kit.Retry(kName, kFolder, status);
    EXPECT_EQ(status, bk::kStatusOk);
    kit.PreRestore(all, kName, status);
    EXPECT_EQ(status, bk::kStatusOk);
    kit.PreRestore(all, "NoSuchArchive", status);
    EXPECT_EQ(status, bk::kStatusArchiveNotFound);
}

// Whether an archive passes the whole check a restore makes, holding `files` files.
bool IsCompleteArchive(std::string_view archive, size_t files) {
    // Opens the archive and reads the manifest, up to 1 MiB. It needs exactly `files` file lines
    // and `files` + 1 entries, the manifest being the extra one. Every file entry must then match
    // its recorded size and MD5.
    bk::ArchiveReader reader;
    std::string error, text;
    if (reader.Open(archive, kPassword, error) != bk::kStatusOk) return false;
    if (reader.ReadText(bk::kManifestEntry, 1 << 20, "", text, error) != bk::kStatusOk) return false;
    const auto manifest = bk::ParseManifest(text, error);
    if (!manifest || manifest->files.size() != files || reader.EntryNames().size() != files + 1) return false;
    for (const auto& f : manifest->files)
        if (reader.ReadEntry(f.entry, f.size, f.md5, nullptr, error) != bk::kStatusOk) return false;
    return true;
}

TEST_F(BackupKitTest, AKilledBackupLeavesTheOriginalsOrACompleteArchive) {
    constexpr size_t kFiles = 24;
    // A fixed seed makes the content the same on every run: 24 files of 256 KiB, each byte below
    // 64.
    std::mt19937_64 random(7);
    std::map<std::string, std::string> originals;
    for (size_t i = 0; i < kFiles; ++i) {
        std::string content(256 * 1024, '\0');
        for (char& c : content) c = static_cast<char>(random() % 64);
        const std::string path = "C:\\Big\\file" + std::to_string(i) + ".bin";
        m.WriteFile(path, content);
        originals[path] = content;
    }
    // The helper program is given the machine folder, archive folder, name, password and source
    // folder, and runs a full backup on its own.
    const std::vector<std::string> args = {vantrell::test::BuiltProgram("components_backuprun").string(),
                                           m.Folder().string(), kFolder, kName, kPassword, "C:\\Big"};
    // Whenever the kill lands, before, during or after the write.
    for (int delayMs : {0, 10, 40, 100, 250, 500, 900, 1500}) {
        SCOPED_TRACE(delayMs);
        const pid_t pid = vantrell::test::StartProgram(args);
        ASSERT_GT(pid, 0);
        // Delays from 0 to 1500 ms let the kill land at different points of the run.
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(pid, SIGKILL);
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        // The sources must be untouched, and any archive left must pass the full check, never be
        // half written.
        for (const auto& [path, content] : originals) ASSERT_EQ(m.ReadFile(path), content) << path;
        if (fs::exists(Archive())) {
            EXPECT_TRUE(IsCompleteArchive(kArchive, kFiles));
        }
    }
    // A run left to finish clears whatever the killed ones left beside the archive.
    const pid_t pid = vantrell::test::StartProgram(args);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // The last run must end normally with exit code 0, leaving only the archive in its folder.
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    EXPECT_EQ(FolderNames(Archive().parent_path()), std::vector<std::string>{kName});
    EXPECT_TRUE(IsCompleteArchive(kArchive, kFiles));
}

// A restore killed at any moment leaves no temporary file in the user's folder, and one left to
// finish clears what an older run of another kind left there.
TEST_F(BackupKitTest, AKilledRestoreLeavesNothingInTheUsersFolder) {
    // 8 MiB of seeded bytes, large enough that a kill can land while the file is being written.
    std::string content(8 << 20, '\0');
    std::mt19937_64 random(11);
    for (char& c : content) c = static_cast<char>(random() % 64);
    m.WriteFile("C:\\Docs\\big.bin", content);
    m.WriteFile("C:\\Docs\\small.txt", "small");
    const std::string program = vantrell::test::BuiltProgram("components_backuprun").string();
    const pid_t backup = vantrell::test::StartProgram({program, m.Folder().string(), kFolder, kName, kPassword, "C:\\Docs"});
    int wstatus = 0;
    waitpid(backup, &wstatus, 0);
    // The backup must have finished before the restores start.
    ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    // The file then differs from the archive, so a restore shows in its content.
    m.WriteFile("C:\\Docs\\big.bin", "changed");

    const std::vector<std::string> args = {program, m.Folder().string(), kFolder, kName, kPassword, "--restore"};
    for (int delayMs : {0, 20, 60, 150, 400}) {
        SCOPED_TRACE(delayMs);
        const pid_t pid = vantrell::test::StartProgram(args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        // Only the two names may be there, and big.bin must hold either the changed text or the
        // whole archived content, never a part of it.
        EXPECT_EQ(FolderNames(m.Host("C:\\Docs")), (std::vector<std::string>{"big.bin", "small.txt"}));
        const std::string now = m.ReadFile("C:\\Docs\\big.bin");
        EXPECT_TRUE(now == "changed" || now == content);
    }
    // What a run without unnamed files would leave, of a process that is gone.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, &wstatus, 0);
    // A temporary of big.bin in the user's folder and one of another archive in the archive
    // folder, both named with the dead process id. The full run must clear both.
    const std::string stale = ".big.bin.tmp-" + std::to_string(gone) + "-0";
    std::ofstream(m.Host("C:\\Docs") / stale) << "half";
    std::ofstream(Archive().parent_path() / (".Other.bk-.tmp-" + std::to_string(gone) + "-3")) << "half";
    const pid_t pid = vantrell::test::StartProgram(args);
    waitpid(pid, &wstatus, 0);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    EXPECT_EQ(FolderNames(m.Host("C:\\Docs")), (std::vector<std::string>{"big.bin", "small.txt"}));
    EXPECT_EQ(FolderNames(Archive().parent_path()), std::vector<std::string>{kName});
    EXPECT_EQ(m.ReadFile("C:\\Docs\\big.bin"), content);
}

// Only absolute paths on upper-case C: with backslashes are accepted. The root alone, "." or ".."
// segments, doubled or trailing separators, forward slashes, "?", other drives, shares, relative
// paths and empty text are refused.
TEST(BackupKitManifest, PathsOutsideTheMachineAreRefused) {
    const struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"C:\\Windows\\evil.dll", true},  {"C:\\a b\\c.d", true},       {"C:\\", false},
        {"C:\\a\\..\\b", false},         {"C:\\..\\b", false},         {"C:\\a\\.\\b", false},
        {"c:\\a", false},                {"C:/a", false},              {"C:\\a\\\\b", false},
        {"C:\\a\\", false},              {"/etc/passwd", false},       {"a\\b", false},
        {"\\\\server\\share\\x", false}, {"D:\\x", false},             {"C:\\a\\b?c", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(bk::IsRestorableWindowsPath(c.path), c.ok) << c.path;
}

// Option names match in any case, and an unknown name is refused. A value of the wrong type is
// refused, except that a number stands for a Boolean. Options start at their defaults:
// ReplaceExisting false and an empty DestinationFolder.
TEST(BackupKitJobs, OptionsAreSetByNameWithTheirOwnTypes) {
    bk::RestoreJob job;
    EXPECT_FALSE(job.ReplaceExisting());
    EXPECT_TRUE(job.Set("REPLACEEXISTING", true));
    EXPECT_TRUE(job.ReplaceExisting());
    EXPECT_TRUE(job.Set("RecreateFolders", 1L));  // a number stands for a Boolean
    EXPECT_TRUE(job.RecreateFolders());
    EXPECT_FALSE(job.Set("Password", true));
    EXPECT_FALSE(job.Set("NoSuchOption", true));
    EXPECT_EQ(std::get<std::string>(*job.Get("DestinationFolder")), "");
    bk::BackupJob backup;
    EXPECT_FALSE(backup.Set("CompressionLevel", std::string("9")));
    EXPECT_TRUE(backup.Set("compressionlevel", 9L));
    EXPECT_EQ(backup.CompressionLevel(), 9);
}

}  // namespace
