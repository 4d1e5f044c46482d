/*
 * Sets up a test machine's folder with the built regsvr32 and Engine library at their Windows
 * paths, or runs the built machine installer over the whole folder.
 */
#include "tests/support/InstalledEngine.h"

namespace vantrell::test {

namespace fs = std::filesystem;

void InstallRegsvr32(const TestMachine& m) {
    const fs::path installed = m.Host(kRegsvr32Path);
    fs::create_directories(installed.parent_path());
    fs::copy_file(BuiltProgram("regsvr32"), installed, fs::copy_options::overwrite_existing);
}

int InstallEngine(const TestMachine& m, const fs::path& library) {
    InstallRegsvr32(m);
    const fs::path installed = m.Host(kEnginePath);
    fs::create_directories(installed.parent_path());
    // Without overwrite options, copy_file throws if the library is already there, so this runs
    // once per machine.
    fs::copy_file(library, installed);
    return RunProgram({BuiltProgram("regsvr32").string(), "/s", "--machine", m.Folder().string(), kEnginePath});
}

ProgramRun InstallProduct(const TestMachine& m) {
    return RunBuiltCommand("machine", "install '" + m.Folder().string() + "'", true);
}

}  // namespace vantrell::test
