#pragma once
// Rewriting a file without ever leaving it half-written: the new content goes to a temporary file
// in the same folder, which then replaces the old one by a rename.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace win {

// Creates a new, empty temporary file beside `target` (same folder). Returns an open descriptor and
// fills `tempPath`; -1 with `error` set when the folder cannot take a file.
int CreateTempBeside(const std::filesystem::path& target, std::filesystem::path& tempPath, std::error_code& error);

// Writes `content` as the whole of `target` through a temporary file and a rename. On failure the
// old file is untouched and the temporary file is removed.
bool ReplaceFileContent(const std::filesystem::path& target, std::string_view content, std::error_code& error);

}  // namespace win
