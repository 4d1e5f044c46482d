#pragma once
// Name matching with "*" (any run of characters, also none) and "?" (exactly one character), over
// the whole name and without regard to case (ASCII letters fold). The file-list filters and the
// registry wildcards share it.
#include <string_view>

namespace vantrell {

// As on Windows, a pattern ending in ".*" also matches a name without any extension, so "*.*"
// matches every name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace vantrell
