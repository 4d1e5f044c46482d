#pragma once
// A machine of its own for one test, in a temporary folder that goes away with it.
#include <filesystem>
#include <string>
#include <string_view>

#include "os/machine/Machine.h"

namespace vantrell::test {

class TestMachine {
public:
    explicit TestMachine(const win::MachineOptions& options = {});
    // A machine of this OS kind, the other options at their defaults.
    explicit TestMachine(win::OsKind os);
    ~TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    // The host path of a Windows path on this machine.
    std::filesystem::path Host(std::string_view windowsPath) const;
    // Writes a file (creating its folders) at a Windows path.
    void WriteFile(std::string_view windowsPath, std::string_view content) const;
    std::string ReadFile(std::string_view windowsPath) const;

private:
    std::filesystem::path folder_;
};

// A built program of the project (tools, test helpers): build/bin/NAME.
std::filesystem::path BuiltProgram(std::string_view name);

}  // namespace vantrell::test
