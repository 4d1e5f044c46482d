#pragma once
// What removal may touch. Definitions come from outside: a found item that names a drive root, the
// Windows or system folder, Program Files, a profile root, the program's own folder, a registry
// root or a first-level key, or a path that is not absolute and free of macros, is refused.
#include <string>

namespace vantrell::scan {

// A file or folder path after macro expansion.
bool IsRemovablePath(const std::string& sPath);
// A key path written with the root's full name.
bool IsRemovableKey(const std::string& sKey);

}  // namespace vantrell::scan
