#pragma once
// Whether a file is the image of a running process: Windows keeps such a file from being
// deleted or overwritten.
#include <filesystem>

namespace win {

// Compares the file's device and inode with the images (/proc/PID/exe) of the processes this
// user can see. Not cached: callers ask only right before they delete or overwrite.
bool IsImageOfRunningProcess(const std::filesystem::path& hostPath);

}  // namespace win
