#pragma once
// The MD5 digest of a host file, for the backup kit's archives, which hold host files; the
// digest itself and that of a machine's file are common/Md5.h.
#include <filesystem>
#include <string>

#include "common/Md5.h"

namespace vantrell {

// The digest of the file at a host path; empty for a file that cannot be read (missing, a folder,
// no permission, a link).
std::string Md5OfHostFile(const std::filesystem::path& hostPath);

}  // namespace vantrell
