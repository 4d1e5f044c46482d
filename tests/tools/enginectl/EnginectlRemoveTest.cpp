// enginectl's removal verbs against the Engine installed and registered in a test machine.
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

class EnginectlRemoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Program(m, "machine", {"install", m.Folder().string()}).status, 0);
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

TEST_F(EnginectlRemoveTest, FilesAndFolders) {
    m.WriteFile("C:\\Bad\\Sub\\a.exe", "a");
    m.WriteFile("C:\\Bad\\b.txt", "b");
    m.WriteFile("C:\\shred.txt", std::string(1000, 'x'));

    Result run = Enginectl({"remove-folder", "C:\\Bad", "--shred"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "path\tC:\\Bad\\\nremove-folder\tTrue\n");
    EXPECT_FALSE(fs::exists(m.Host("C:\\Bad")));
    run = Enginectl({"remove-file", "C:\\shred.txt"});
    EXPECT_EQ(run.out, "remove-file\tTrue\n");
    EXPECT_FALSE(fs::exists(m.Host("C:\\shred.txt")));
    // Refused: still there, and the call says nothing is left for the restart.
    run = Enginectl({"remove-folder", "C:\\WINDOWS"});
    EXPECT_EQ(run.out, "path\tC:\\WINDOWS\\\nremove-folder\tTrue\n");
    EXPECT_TRUE(fs::exists(m.Host("C:\\WINDOWS\\system32")));
    EXPECT_EQ(Enginectl({"remove-file"}).status, 2);
    EXPECT_EQ(Enginectl({"remove-key", "a", "b"}).status, 2);
}

TEST_F(EnginectlRemoveTest, KeysAndValues) {
    ASSERT_EQ(Reg({"add", "HKCU\\Software\\Bad\\Sub", "/v", "x", "/d", "1", "/f"}).status, 0);
    ASSERT_EQ(Reg({"add", "HKCU\\Software\\Bad", "/v", "Result", "/d", "evil", "/f"}).status, 0);

    Result run = Enginectl({"remove-value", "HKEY_CURRENT_USER\\Software\\Bad", "Result"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "remove-value\tFalse\n");
    EXPECT_NE(Reg({"query", "HKCU\\Software\\Bad", "/v", "Result"}).status, 0);
    // A short root selects nothing: the call fails.
    EXPECT_EQ(Enginectl({"remove-value", "HKCU\\Software\\Bad\\Sub", "x"}).status, 2);
    EXPECT_EQ(Reg({"query", "HKCU\\Software\\Bad\\Sub", "/v", "x"}).status, 0);

    run = Enginectl({"remove-key", "HKEY_CURRENT_USER\\Software\\Bad"});
    EXPECT_EQ(run.out, "remove-key\tFalse\n");
    EXPECT_NE(Reg({"query", "HKCU\\Software\\Bad"}).status, 0);
}

}  // namespace
