#pragma once
// The road to the machine's files, for the rest of the product: a file opened in a folder held
// open, and the host path a library that opens files itself is handed. Everything else reaches the
// machine's files through the Windows calls.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace win {

// The one careful open of a file the product did not just make: `name` directly in the held
// `folder`, with the host `flags`, O_NOFOLLOW and O_CLOEXEC added. It opens without blocking (a
// pipe, socket or device in the file's place is refused, never waited on or read) and keeps the
// file only when the opened one is plain and, given `checked` (the caller's lstat of the name), that
// very file; the caller's blocking is given back unless `flags` asked for O_NONBLOCK. `info`
// receives the opened file's fstat. -1 with the last error set (anything but a plain file, a link,
// a file swapped in since `checked`: ERROR_ACCESS_DENIED) and errno as the open left it.
int OpenPlainFile(int folder, const char* name, int flags, const struct stat* checked = nullptr,
                  struct stat* info = nullptr);

// The host file of a Windows path, for a library that opens files itself by name (Qt's image
// readers, libzip, the dynamic loader). Found as the machine finds it: without regard to case, a
// missing part kept as given; nullopt for a malformed path or a drive other than C:.
std::optional<std::filesystem::path> PathForLibrary(std::string_view windowsPath);

}  // namespace win
