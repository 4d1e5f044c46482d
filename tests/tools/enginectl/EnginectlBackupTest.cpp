// enginectl's backup verbs against the Engine installed and registered in a test machine.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/enginectl/EnginectlFixture.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::EnginectlFixture;
using vantrell::test::ProgramRun;

// Every backup here that is meant to succeed writes its entry's folder beneath this path, and
// SetUp creates it on the host before each test.
constexpr char kQuarantine[] = "C:\\Program Files\\Vantrell\\Quarantine";

class EnginectlBackupTest : public EnginectlFixture {
protected:
    void SetUp() override {
        EnginectlFixture::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so this check keeps a
        // failed install from going on to create folders on a broken machine.
        if (HasFatalFailure()) return;
        fs::create_directories(m.Host(kQuarantine));
    }
};

TEST_F(EnginectlBackupTest, BackupThenRestorePutsEverythingBack) {
    m.WriteFile("C:\\Bad\\Sub\\a.exe", "a");
    m.WriteFile("C:\\Bad\\b.txt", "b");
    ASSERT_EQ(Reg({"add", "HKCU\\Software\\Bad\\Sub", "/v", "x", "/d", "1", "/f"}).code, 0);
    ASSERT_EQ(Reg({"add", "HKLM\\Software\\Run2", "/v", "Bad", "/d", "evil", "/f"}).code, 0);
    const std::string folder = std::string(kQuarantine) + "\\Bad";

    // Each kind of target is given by its own option: a folder by --file, a key by its full root
    // name after --key, and a value by its key and then its name after --value. Each step prints
    // one line, and "Outcome 0" ends a run that succeeded.
    ProgramRun run = Enginectl({"backup", "--folder", folder, "--name", "Bad", "--file", "C:\\Bad", "--key",
                                "HKEY_CURRENT_USER\\Software\\Bad", "--value", "HKEY_LOCAL_MACHINE\\Software\\Run2",
                                "Bad"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out,
              "InitBackup\tOK\nAddFile_Folder\tOK\nAddRegKey\tOK\nAddRegKeyValue\tOK\nOutputFolder\tOK\n"
              "OutputName\tOK\nStartBackUp\tOK\nOutcome\t0\n");
    // The originals are deleted first, so the checks that follow the restore can only pass if the
    // restore itself recreated them.
    fs::remove_all(m.Host("C:\\Bad"));
    ASSERT_EQ(Reg({"delete", "HKCU\\Software\\Bad", "/f"}).code, 0);
    ASSERT_EQ(Reg({"delete", "HKLM\\Software\\Run2", "/f"}).code, 0);

    run = Enginectl({"restore", "--folder", folder, "--name", "Bad"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out, "InitRestore\tOK\nOutputFolder\tOK\nOutputName\tOK\nUnBackUp\t0\nOutcome\t0\n");
    EXPECT_EQ(m.ReadFile("C:\\Bad\\Sub\\a.exe"), "a");
    EXPECT_EQ(m.ReadFile("C:\\Bad\\b.txt"), "b");
    EXPECT_EQ(Reg({"query", "HKCU\\Software\\Bad\\Sub", "/v", "x"}).code, 0);
    EXPECT_EQ(Reg({"query", "HKLM\\Software\\Run2", "/v", "Bad"}).code, 0);
    // A successful restore also removes the entry's folder from the quarantine.
    EXPECT_FALSE(fs::exists(m.Host(folder)));

    // Nothing left to restore: the outcome says so and the exit status follows it.
    run = Enginectl({"restore", "--folder", folder, "--name", "Bad"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "InitRestore\tOK\nOutputFolder\tOK\nOutputName\tOK\nUnBackUp\t0\nOutcome\t1008\n");
}

// A quarantined file and folder beside the user's of another spelling come back under their own
// names; the user's keep their bytes.
TEST_F(EnginectlBackupTest, RestoreWritesTheArchivedNamesBesideTheirTwins) {
    const fs::path apps = m.Host("C:\\") / "Apps";
    // Files are written straight through their host paths, so each spelling that differs only in
    // case becomes a file of its own.
    const auto put = [](const fs::path& path, const std::string& content) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    };
    const auto content = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<none>");
    };
    put(apps / "KeyNote.exe", "threat");
    put(apps / "keynote.exe", "user");
    put(apps / "KeyNote" / "KN.exe", "threat's");
    put(apps / "keynote" / "KN.exe", "user's");
    const std::string folder = std::string(kQuarantine) + "\\KeyNote";
    ProgramRun run = Enginectl({"backup", "--folder", folder, "--name", "KeyNote", "--file", "C:\\Apps\\KeyNote.exe",
                                "--file", "C:\\Apps\\KeyNote"});
    ASSERT_EQ(run.code, 0) << run.out;
    // Only the threat's spellings are removed, so the restore has to recreate them beside the
    // user's twins without touching the twins' bytes.
    fs::remove(apps / "KeyNote.exe");
    fs::remove_all(apps / "KeyNote");

    run = Enginectl({"restore", "--folder", folder, "--name", "KeyNote"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out, "InitRestore\tOK\nOutputFolder\tOK\nOutputName\tOK\nUnBackUp\t0\nOutcome\t0\n");
    EXPECT_EQ(content(apps / "KeyNote.exe"), "threat");
    EXPECT_EQ(content(apps / "keynote.exe"), "user");
    EXPECT_EQ(content(apps / "KeyNote" / "KN.exe"), "threat's");
    EXPECT_EQ(content(apps / "keynote" / "KN.exe"), "user's");
}

TEST_F(EnginectlBackupTest, RefusedFolderAndBadArguments) {
    m.WriteFile("C:\\Bad\\b.txt", "b");
    // A destination under C:\Windows is refused. The run exits 1, reports its outcome among the
    // printed lines, and creates no folder.
    const ProgramRun run = Enginectl({"backup", "--folder", "C:\\Windows\\Bad", "--name", "Bad", "--file", "C:\\Bad"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("Outcome\t2001\n"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(m.Host("C:\\Windows\\Bad")));
    // Each of these argument lists is malformed in a different way, for example a --file with no
    // path, a --value with only a key, a --file given to restore, or a repeated --folder. Every
    // one must exit 2, and the streamed size tells the cases apart.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"backup", "--folder", "F"},
             {"backup", "--name", "N", "--file"},
             {"backup", "--folder", "F", "--name", "N", "--value", "K"},
             {"restore", "--folder", "F", "--name", "N", "--file", "x"},
             {"restore", "--folder", "F", "--folder", "G", "--name", "N"},
         })
        EXPECT_EQ(Enginectl(args).code, 2) << args.size();
}

// The temporary files of killed backups ("." NAME ".bk-.tmp-PID-N") in a folder.
std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder sets ec, so the loop never runs and the list comes back empty rather than
    // throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find(".bk-.tmp-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// A backup killed while it writes leaves its temporary file in its entry's folder; the next backup
// of any entry removes it, and leaves the temporary of a process that still runs.
TEST_F(EnginectlBackupTest, ABackupClearsWhatKilledBackupsLeftBesideEveryEntryButNotALiveOnes) {
    // The fixed seed makes the content the same on every run. Eight files of 1 MiB of
    // pseudo-random bytes give the backup enough to write that a kill can land while the temporary
    // file exists.
    std::mt19937_64 random(5);
    for (int i = 0; i < 8; ++i) {
        std::string content(1 << 20, '\0');
        for (char& c : content) c = static_cast<char>(random());
        m.WriteFile("C:\\Big\\file" + std::to_string(i) + ".bin", content);
    }
    const fs::path first = m.Host(std::string(kQuarantine) + "\\First");
    std::vector<std::string> left;
    // The kill must land while the archive is written; a backup that finished first is tried again.
    for (int attempt = 0; attempt < 5 && left.empty(); ++attempt) {
        const pid_t pid = vantrell::test::StartProgram({vantrell::test::BuiltProgram("enginectl").string(), "--machine", m.Folder().string(),
                                 "backup", "--folder", std::string(kQuarantine) + "\\First", "--name", "First",
                                 "--file", "C:\\Big"});
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The loop polls every millisecond until a temporary file appears, 60 seconds pass, or
        // waitpid with WNOHANG reports that the child has already exited.
        while (Temporaries(first).empty() && std::chrono::steady_clock::now() < deadline &&
               waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(pid, SIGKILL);
        // Waiting here reaps the killed child. If it had already finished, no temporary file
        // remains, and the next attempt starts a new backup.
        waitpid(pid, nullptr, 0);
        left = Temporaries(first);
    }
    ASSERT_FALSE(left.empty()) << "no backup was caught while it wrote";

    // A temporary of a process that still runs, in another entry.
    const pid_t live = fork();
    if (live == 0) {
        pause();
        _exit(0);
    }
    // The name follows the same ".NAME.bk-.tmp-PID-N" shape as a real temporary file, but it
    // carries the live child's pid.
    const std::string liveName = ".Third.bk-.tmp-" + std::to_string(live) + "-0";
    m.WriteFile(std::string(kQuarantine) + "\\Third\\" + liveName, "in use");

    m.WriteFile("C:\\Small\\a.txt", "a");
    // This backup writes to a third entry, Second, so any cleanup of First and Third has to come
    // from a sweep of the whole quarantine.
    const ProgramRun run = Enginectl({"backup", "--folder", std::string(kQuarantine) + "\\Second", "--name", "Second",
                                      "--file", "C:\\Small"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(Temporaries(first).empty());
    EXPECT_EQ(Temporaries(m.Host(std::string(kQuarantine) + "\\Third")), std::vector<std::string>{liveName});
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
}

// Whatever the umask, an archive and the folder made for it are their owner's alone.
TEST_F(EnginectlBackupTest, ArchivesAndTheirFoldersArePrivateWhateverTheUmask) {
    m.WriteFile("C:\\Bad\\b.txt", "b");
    // With the umask at 0, the enginectl child inherits no restrictive bits, so any private mode
    // it ends up with must be set by enginectl itself. The old mask is put back straight after the
    // run.
    const mode_t old = umask(0);
    const ProgramRun run = Enginectl({"backup", "--folder", std::string(kQuarantine) + "\\Bad", "--name", "Bad",
                                      "--file", "C:\\Bad"});
    umask(old);
    ASSERT_EQ(run.code, 0) << run.out;
    struct stat st {};
    ASSERT_EQ(stat(m.Host(std::string(kQuarantine) + "\\Bad").c_str(), &st), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits too, so the folder must be
    // exactly 0700. The archive, named Bad inside the folder Bad, must be exactly 0600.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat(m.Host(std::string(kQuarantine) + "\\Bad\\Bad").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
