#pragma once
// The MD5 digest of a file, as the scanners compare it with the definitions: 32 lower-case
// hexadecimal digits.
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrell {

// The digest of the file at a Windows path of the current machine; empty for a file that cannot
// be read (missing, a folder, no permission, outside the machine, a link).
std::string MDFile(std::string_view windowsPath);

// The same for a host path.
std::string Md5OfHostFile(const std::filesystem::path& hostPath);

}  // namespace vantrell
