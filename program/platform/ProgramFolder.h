#pragma once
// Where the running program is, as the machine sees it.
#include <filesystem>
#include <string>

namespace vantrell::program {

// The machine a program copied into a machine's drive_c runs on: that machine's folder, or empty
// when the program lies outside every machine.
std::filesystem::path MachineOfImage(const std::filesystem::path& image);
// The Windows folder of the running program ("C:\Program Files\Vantrell"); the install folder
// when the program runs from outside the machine (a build folder).
std::string ProgramFolder();

}  // namespace vantrell::program
