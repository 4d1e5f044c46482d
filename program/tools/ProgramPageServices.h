#pragma once
// The page services of the running program: its one main window, its tooltip and the settings'
// record of running shields.
#include "program/tools/PageServices.h"

namespace modTools {

// Empty members when the main window does not exist (yet).
PageServices ProgramPageServices();

}  // namespace modTools
