#pragma once
// Whether a file is the image of a running process: Windows keeps such a file from being
// deleted or overwritten.
#include <filesystem>

namespace win {

// Compares the file's device and inode with the images (/proc/PID/exe) of the processes this
// user can see. Not cached: callers ask only right before they delete or overwrite.
bool IsImageOfRunningProcess(const std::filesystem::path& hostPath);

// Whether the process runs the same image file as the calling process, inside the machine or not
// (a build folder). False for a process that is gone or not this user's.
bool IsProcessOfCurrentImage(long processId);

}  // namespace win
