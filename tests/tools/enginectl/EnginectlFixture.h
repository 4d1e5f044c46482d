#pragma once
// A test machine with the product installed, and enginectl and reg run on it as child processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/InstalledEngine.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {

// enginectl's output without its progress lines ("event CurrentScanned"), which name whatever the
// machine happens to hold.
inline std::string WithoutProgress(const std::string& out) {
    std::string kept;
    size_t from = 0;
    for (size_t at; (at = out.find('\n', from)) != std::string::npos; from = at + 1) {
        const std::string line = out.substr(from, at - from);
        if (line.rfind("event CurrentScanned", 0) != 0) kept += line + "\n";
    }
    return kept;
}

class EnginectlFixture : public ::testing::Test {
protected:
    explicit EnginectlFixture(const win::MachineOptions& options = {}) : m(options) {}
    void SetUp() override {
        const ProgramRun install = InstallProduct(m);
        ASSERT_EQ(install.code, 0) << install.out;
    }
    ProgramRun Enginectl(std::vector<std::string> args) { return OnMachine("enginectl", std::move(args)); }
    ProgramRun Reg(std::vector<std::string> args) { return OnMachine("reg", std::move(args)); }
    // The machine's restart: what waits for it is carried out.
    ProgramRun Reboot() { return RunBuiltProgram(m.Folder(), "machine", {"reboot", m.Folder().string()}); }

    TestMachine m;

private:
    ProgramRun OnMachine(const char* program, std::vector<std::string> args) {
        args.insert(args.begin(), {"--machine", m.Folder().string()});
        return RunBuiltProgram(m.Folder(), program, std::move(args));
    }
};

}  // namespace vantrell::test
