/*
 * Returns modMain::ImageFolder's result, with the default install path as its argument.
 */
#include "program/platform/ProgramFolder.h"

#include "common/modMain.h"

namespace vantrell::platform {

std::string ProgramFolder() { return modMain::ImageFolder("C:\\Program Files\\Vantrell"); }

}  // namespace vantrell::platform
