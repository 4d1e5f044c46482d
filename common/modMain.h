#pragma once
// Small routines of the main module that both deliverables link: cutting a text that came back
// from Windows at its NUL, the Windows family, and the language-file lookup behind both
// deliverables' GetLangMessage.
#include <string>

#include "os/types/WinTypes.h"

namespace modMain {

// Cuts `s` itself before its first NUL and returns it; a text without a NUL is left alone.
std::string StripNulls(std::string& s);

// -1 Win32s or another platform, 0 Windows 9x and ME, 1 the NT family, 2 CE.
win::LONG GetOSPlatform();

// The text under `sKey` in section "Messages" of the INI file `sLangFile`, or `sDefault` when the
// file or the key is missing; leading blanks dropped, at most 499 characters. Each deliverable's
// GetLangMessage names its own language file and calls this.
std::string ReadLangMessage(const std::string& sLangFile, const std::string& sKey, const std::string& sDefault);

// The folder of the image of `module` (the running program's by default: "C:\Program
// Files\Vantrell"), or `sDefault` when the image lies outside the machine (a build folder) or there
// is no machine.
std::string ImageFolder(const std::string& sDefault, win::HMODULE module = nullptr);
// The folder of an image's Windows path ("C:\" for one at a drive's root); `sDefault` for a path
// without a folder.
std::string FolderOfImage(const std::string& sImage, const std::string& sDefault);

}  // namespace modMain
