#pragma once
// Shortcut (.lnk) files: the target they point to, and the script host's shell object through which
// the product asks for it.
#include <string>
#include <string_view>

namespace win {

struct ShellLinkInfo {
    std::string TargetPath;  // full path; empty when the link names none
    std::string Arguments;
    std::string WorkingDirectory;
};

// Reads the bytes of a .lnk file. The target comes from the link's LinkInfo (local base path and
// common path suffix, or the network share and suffix); without LinkInfo from its relative path,
// taken from `linkFolder` (a Windows folder). False, with nothing filled, for a malformed link.
bool ParseShellLink(std::string_view bytes, std::string_view linkFolder, ShellLinkInfo& info);

class WshShortcut {
public:
    std::string FullName;
    std::string TargetPath;
    std::string Arguments;
    std::string WorkingDirectory;
};

// The script host's shell object, as far as the product uses it.
class WshShell {
public:
    // Opens the shortcut at a Windows path ("...\x.lnk" or an Internet shortcut "...\x.url"). A
    // missing or malformed file gives a shortcut with an empty target, as the object opens new
    // shortcuts too; a name with another extension raises run-time error 5.
    WshShortcut CreateShortcut(const std::string& pathName) const;
};

}  // namespace win
