#pragma once
// Where the running program is, as the machine sees it.
#include <string>

namespace vantrell::platform {

// The Windows folder of the running program ("C:\Program Files\Vantrell"); the install folder
// when the program runs from outside the machine (a build folder).
std::string ProgramFolder();

}  // namespace vantrell::platform
