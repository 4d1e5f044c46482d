// enginectl's backup verbs against the Engine installed and registered in a test machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

struct Result {
    int status = -1;
    std::string out;
};

Result Program(const TestMachine& m, const std::string& name, std::vector<std::string> args) {
    const fs::path out = m.Folder() / (name + ".out");
    const std::string program = vantrell::test::BuiltProgram(name).string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open("/dev/null", O_WRONLY);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Result run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    std::ostringstream text;
    text << in.rdbuf();
    run.out = text.str();
    return run;
}

constexpr char kQuarantine[] = "C:\\Program Files\\Vantrell\\Quarantine";

class EnginectlBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Program(m, "machine", {"install", m.Folder().string()}).status, 0);
        fs::create_directories(m.Host(kQuarantine));
    }
    Result Enginectl(std::vector<std::string> args) {
        args.insert(args.begin(), {"--machine", m.Folder().string()});
        return Program(m, "enginectl", args);
    }
    Result Reg(std::vector<std::string> args) {
        args.insert(args.begin(), {"--machine", m.Folder().string()});
        return Program(m, "reg", args);
    }
    TestMachine m;
};

TEST_F(EnginectlBackupTest, BackupThenRestorePutsEverythingBack) {
    m.WriteFile("C:\\Bad\\Sub\\a.exe", "a");
    m.WriteFile("C:\\Bad\\b.txt", "b");
    ASSERT_EQ(Reg({"add", "HKCU\\Software\\Bad\\Sub", "/v", "x", "/d", "1", "/f"}).status, 0);
    ASSERT_EQ(Reg({"add", "HKLM\\Software\\Run2", "/v", "Bad", "/d", "evil", "/f"}).status, 0);
    const std::string folder = std::string(kQuarantine) + "\\Bad";

    Result run = Enginectl({"backup", "--folder", folder, "--name", "Bad", "--file", "C:\\Bad", "--key",
                            "HKEY_CURRENT_USER\\Software\\Bad", "--value", "HKEY_LOCAL_MACHINE\\Software\\Run2", "Bad"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out,
              "InitBackup\tOK\nAddFile_Folder\tOK\nAddRegKey\tOK\nAddRegKeyValue\tOK\nOutputFolder\tOK\n"
              "OutputName\tOK\nStartBackUp\tOK\nOutcome\t0\n");
    fs::remove_all(m.Host("C:\\Bad"));
    ASSERT_EQ(Reg({"delete", "HKCU\\Software\\Bad", "/f"}).status, 0);
    ASSERT_EQ(Reg({"delete", "HKLM\\Software\\Run2", "/f"}).status, 0);

    run = Enginectl({"restore", "--folder", folder, "--name", "Bad"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "InitRestore\tOK\nOutputFolder\tOK\nOutputName\tOK\nUnBackUp\t0\nOutcome\t0\n");
    EXPECT_EQ(m.ReadFile("C:\\Bad\\Sub\\a.exe"), "a");
    EXPECT_EQ(m.ReadFile("C:\\Bad\\b.txt"), "b");
    EXPECT_EQ(Reg({"query", "HKCU\\Software\\Bad\\Sub", "/v", "x"}).status, 0);
    EXPECT_EQ(Reg({"query", "HKLM\\Software\\Run2", "/v", "Bad"}).status, 0);
    EXPECT_FALSE(fs::exists(m.Host(folder)));

    // Nothing left to restore: the outcome says so and the exit status follows it.
    run = Enginectl({"restore", "--folder", folder, "--name", "Bad"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "InitRestore\tOK\nOutputFolder\tOK\nOutputName\tOK\nUnBackUp\t0\nOutcome\t1008\n");
}

TEST_F(EnginectlBackupTest, RefusedFolderAndBadArguments) {
    m.WriteFile("C:\\Bad\\b.txt", "b");
    const Result run = Enginectl({"backup", "--folder", "C:\\Windows\\Bad", "--name", "Bad", "--file", "C:\\Bad"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Outcome\t2001\n"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(m.Host("C:\\Windows\\Bad")));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"backup", "--folder", "F"},
             {"backup", "--name", "N", "--file"},
             {"backup", "--folder", "F", "--name", "N", "--value", "K"},
             {"restore", "--folder", "F", "--name", "N", "--file", "x"},
             {"restore", "--folder", "F", "--folder", "G", "--name", "N"},
         })
        EXPECT_EQ(Enginectl(args).status, 2) << args.size();
}

}  // namespace
