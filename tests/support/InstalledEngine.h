#pragma once
// The product installed into a test's machine the way the installer does it.
#include <filesystem>

#include "tests/support/ChildProgram.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {

// Where the installer puts the Engine library.
inline constexpr const char* kEnginePath = "C:\\Program Files\\Vantrell\\Engine.dll";

// Where the installer puts regsvr32, which the product starts as a program of the machine.
inline constexpr const char* kRegsvr32Path = "C:\\WINDOWS\\system32\\regsvr32.exe";

// Copies the built regsvr32 to kRegsvr32Path (the call `machine install` makes).
void InstallRegsvr32(const TestMachine& m);

// Installs regsvr32, copies the built Engine `library` to kEnginePath and registers it with the built regsvr32 (the
// call `machine install` makes); regsvr32's exit code.
int InstallEngine(const TestMachine& m, const std::filesystem::path& library);

// The whole product through the built `machine install`; its output with its errors.
ProgramRun InstallProduct(const TestMachine& m);

}  // namespace vantrell::test
