#pragma once
// A test machine with the product installed, and enginectl and reg run on it as child processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/InstalledEngine.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {

class EnginectlFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const ProgramRun install = InstallProduct(m);
        ASSERT_EQ(install.code, 0) << install.out;
    }
    ProgramRun Enginectl(std::vector<std::string> args) { return OnMachine("enginectl", std::move(args)); }
    ProgramRun Reg(std::vector<std::string> args) { return OnMachine("reg", std::move(args)); }

    TestMachine m;

private:
    ProgramRun OnMachine(const char* program, std::vector<std::string> args) {
        args.insert(args.begin(), {"--machine", m.Folder().string()});
        return RunBuiltProgram(m.Folder(), program, std::move(args));
    }
};

}  // namespace vantrell::test
