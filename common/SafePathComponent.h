#pragma once
// A name (a threat's) as one path component Windows can hold, the way the quarantine and the tool
// backups name their folders and archives.
#include <string>
#include <string_view>

// Forbidden characters and control codes become "_", leading dots and blanks and trailing dots and
// blanks go, a device name gets a leading "_", and an empty result is "_".
std::string SafePathComponent(std::string_view name);
