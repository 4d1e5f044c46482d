#pragma once
// What the About page tells of the program: its version, the definitions' version and the Windows
// it runs on. The definitions' date is one of the home page's figures.
#include <string>

#include "components/player/MoviePlayer.h"

namespace vantrell::shell {

// "Windows XP (5.1, build 2600), Service Pack 2": the name of the running Windows version, its
// numbers and its service pack; "Windows (unknown version)" when the query fails.
std::string WindowsVersionName();

// Key "DB_Version" of section "Database" of "\db.ini" in `sFolder`; empty when there is none.
std::string DefinitionsVersion(const std::string& sFolder);

// Sets variable::DefVersion_N and variable::WindowsVersion; the start-up has set variable::Version.
void ShowAboutFigures(player::MoviePlayer& flash, const std::string& sFolder);

}  // namespace vantrell::shell
