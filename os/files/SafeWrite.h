#pragma once
// Rewriting a file without ever leaving it half-written: the new content goes to a temporary file
// in the same folder, which then replaces the old one by a rename.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace win {

// Creates a new, empty temporary file beside `target` (same folder). Returns an open descriptor and
// fills `tempPath`; -1 with `error` set when the folder cannot take a file. The file's mode is
// `mode` through the umask, or exactly 0600 with `ownerOnly`.
int CreateTempBeside(const std::filesystem::path& target, std::filesystem::path& tempPath, std::error_code& error,
                     bool ownerOnly = false);

// Whether the temporary file `name` was left by a process that has ended: the process number
// stands at `pidAt` ("...tmp-PID-N"), followed by "-". A name that does not read so, or whose
// process still runs, is no stale file.
bool IsTempOfEndedProcess(std::string_view name, size_t pidAt);

// A new file beside `target` that has no name yet, so nothing is left behind when the process dies
// before PutTempInPlace. Where the file system cannot make one it is a named temporary file as
// CreateTempBeside makes (its name in `tempPath`, which is empty for an unnamed file), that
// RemoveStaleTempsBeside finds later. -1 with `error` set when the folder cannot take a file.
int CreateUnnamedBeside(const std::filesystem::path& target, std::filesystem::path& tempPath, std::error_code& error);

// Puts a file made by CreateUnnamedBeside in the place of `target` (replacing it); the descriptor
// stays open. On failure no name of the file is left.
bool PutTempInPlace(int fd, const std::filesystem::path& tempPath, const std::filesystem::path& target,
                    std::error_code& error);

// Removes the temporary files beside `target` that a process no longer running left there.
void RemoveStaleTempsBeside(const std::filesystem::path& target);

// Writes `content` as the whole of `target` through a temporary file and a rename. On failure the
// old file is untouched and the temporary file is removed. A replaced file keeps its mode; a new
// one gets 0666 through the umask, or exactly 0600 with `ownerOnly`.
bool ReplaceFileContent(const std::filesystem::path& target, std::string_view content, std::error_code& error,
                        bool ownerOnly = false);

// ReplaceFileContent of the machine's file `fileName` (a Windows path, found without regard to
// case; a new file keeps the case given, and is its owner's alone). A path that names no place of
// the machine fails with std::errc::invalid_argument.
bool WriteWholeFile(std::string_view fileName, std::string_view content, std::error_code& error);

}  // namespace win
