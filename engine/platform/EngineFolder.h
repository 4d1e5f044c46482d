#pragma once
// Where the Engine library itself lies, as a Windows path of the machine: its logs and its
// language file are kept there.
#include <string>

// The Windows folder of the Engine library's file (of the running program when the engine is
// linked into it); "C:\Program Files\Vantrell" when that file is not on the machine.
std::string EngineFolder();

// The folder of a module's Windows path, with the same fallback for a path without one.
std::string EngineFolderOf(const std::string& sImage);
