#pragma once
// Where the Engine library itself lies, as a Windows path of the machine: its logs and its
// language file are kept there.
#include <filesystem>
#include <string>

// The Windows folder of the Engine library's file (of the running program when the engine is
// linked into it); "C:\Program Files\Vantrell" when that file is not on the machine.
std::string EngineFolder();

// The Windows folder of an image file on the host, with the same fallback.
std::string EngineFolderOf(const std::filesystem::path& hostImage);
