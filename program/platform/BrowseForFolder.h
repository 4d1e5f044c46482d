#pragma once
// The folder picker as the settings page calls it.
#include <cstdint>
#include <string>

#include "os/shell/ShellUi.h"

namespace vantrell::platform {

// The chosen folder's path, or "" when the user cancels. An empty title gives "Select A
// Directory"; a root that is empty or not an existing folder gives the desktop.
std::string ShowBrowseForFolder(const std::string& sTitle, const std::string& sRootFolder, const std::string& sStartFolder,
                                win::HWND OwnerForm, bool bNewStyle, bool bIncludeFiles);
win::INT BrowseCallbackProc(win::HWND hWnd, win::UINT uMsg, win::LPARAM lParam, win::LPARAM lpData);
std::intptr_t FuncAddress(std::intptr_t address);

}  // namespace vantrell::platform
