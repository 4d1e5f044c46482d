#pragma once
// Definitions a journey makes for itself: the product installed into the machine with only the
// given "[threat]" sections as its definitions (built with the definitions compiler), and a
// registry-only scan so that the journey's scans are short.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ChildProgram.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test::e2e {

// True once the product is installed with these definitions.
inline bool InstallWithThreats(const TestMachine& machine, const std::string& threats) {
    const ProgramRun installed = RunBuiltCommand("machine", "install '" + machine.Folder().string() + "'");
    EXPECT_EQ(installed.code, 0) << installed.out;
    std::string source =
        "[definitions]\nseparator = 31\n[table 0]\n0 = record type\n1 = Spyware\n[table 1]\n0 = level\n1 = Severe\n"
        "2 = High\n3 = Moderate\n4 = Low\n[table 2]\n0 = action\n1 = Remove\n[table 3]\n0 = field type\n";
    for (int f = 1; f <= 50; ++f) source += std::to_string(f) + " = Field " + std::to_string(f) + "\n";
    const std::filesystem::path src = machine.Folder() / "journey.defs";
    std::ofstream(src, std::ios::binary) << source << threats;
    const std::filesystem::path program = machine.Host("C:\\Program Files\\Vantrell");
    std::filesystem::remove(program / "Def1.vd1");
    std::filesystem::remove(program / "Def2.vd1");
    const ProgramRun built = RunBuiltProgram(machine.Folder(), "vdc", {"build", src.string(), "-o", program.string()});
    EXPECT_EQ(built.code, 0) << built.out << built.err;
    return installed.code == 0 && built.code == 0;
}

// Scans look at the registry alone.
inline void ScanTheRegistryOnly() {
    for (const char* phase : {"Is Scan Files Folders", "Is Scan Memory", "Is Scan Cookies"})
        PutText("HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\Vantrell Options", phase, "False");
}

// A threat found by a value of HKEY_CURRENT_USER\Software\Journey.
inline std::string ValueThreat(const std::string& name, const std::string& value) {
    return "[threat]\nname = " + name + "\ntype = 01 Spyware\nlevel = 02 High\naction = Remove\ndesc = " + name +
           ".\n13 = HKEY_CURRENT_USER\\Software\\Journey<14>" + value + "\n\n";
}

}  // namespace vantrell::test::e2e
