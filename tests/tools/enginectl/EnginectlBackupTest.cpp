// enginectl's backup verbs against the Engine installed and registered in a test machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/enginectl/EnginectlFixture.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::EnginectlFixture;
using vantrell::test::ProgramRun;

constexpr char kQuarantine[] = "C:\\Program Files\\Vantrell\\Quarantine";

class EnginectlBackupTest : public EnginectlFixture {
protected:
    void SetUp() override {
        EnginectlFixture::SetUp();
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

    ProgramRun run = Enginectl({"backup", "--folder", folder, "--name", "Bad", "--file", "C:\\Bad", "--key",
                                "HKEY_CURRENT_USER\\Software\\Bad", "--value", "HKEY_LOCAL_MACHINE\\Software\\Run2",
                                "Bad"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out,
              "InitBackup\tOK\nAddFile_Folder\tOK\nAddRegKey\tOK\nAddRegKeyValue\tOK\nOutputFolder\tOK\n"
              "OutputName\tOK\nStartBackUp\tOK\nOutcome\t0\n");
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
    EXPECT_FALSE(fs::exists(m.Host(folder)));

    // Nothing left to restore: the outcome says so and the exit status follows it.
    run = Enginectl({"restore", "--folder", folder, "--name", "Bad"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "InitRestore\tOK\nOutputFolder\tOK\nOutputName\tOK\nUnBackUp\t0\nOutcome\t1008\n");
}

TEST_F(EnginectlBackupTest, RefusedFolderAndBadArguments) {
    m.WriteFile("C:\\Bad\\b.txt", "b");
    const ProgramRun run = Enginectl({"backup", "--folder", "C:\\Windows\\Bad", "--name", "Bad", "--file", "C:\\Bad"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("Outcome\t2001\n"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(m.Host("C:\\Windows\\Bad")));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"backup", "--folder", "F"},
             {"backup", "--name", "N", "--file"},
             {"backup", "--folder", "F", "--name", "N", "--value", "K"},
             {"restore", "--folder", "F", "--name", "N", "--file", "x"},
             {"restore", "--folder", "F", "--folder", "G", "--name", "N"},
         })
        EXPECT_EQ(Enginectl(args).code, 2) << args.size();
}

}  // namespace
