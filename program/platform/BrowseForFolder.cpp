/*
 * Shows the shell's folder picker and returns the chosen folder's path, or an empty string on
 * cancel. ShowBrowseForFolder stores the start folder in gStartFolder before opening the dialog,
 * because the dialog passes 0 as the callback's data and BrowseCallbackProc has no other way to
 * reach it. The callback selects that folder once the dialog is initialised and, while the
 * selection changes, shows the selected item's path as status text. The item lists for the root
 * and for the choice are freed once the dialog returns.
 */
#include "program/platform/BrowseForFolder.h"

#include <cstring>

#include "os/com/ComApartment.h"
#include "os/files/FileAttributes.h"
#include "os/files/Files.h"
#include "os/shell/ItemIdList.h"
#include "os/windows/Windows.h"

namespace vantrell::platform {

namespace {
// The start folder of the picker that is open, for its callback.
std::string gStartFolder;

bool IsFolder(const std::string& path) {
    const win::DWORD attributes = win::GetFileAttributes(path.c_str());
    return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}
}  // namespace

std::intptr_t FuncAddress(std::intptr_t address) { return address; }

win::INT BrowseCallbackProc(win::HWND hWnd, win::UINT uMsg, win::LPARAM lParam, win::LPARAM) {
    if (uMsg == win::BFFM_INITIALIZED) {
        // A wParam of TRUE tells the dialog that lParam is a path string rather than an item list.
        win::SendMessage(hWnd, win::BFFM_SETSELECTIONA, win::TRUE, reinterpret_cast<win::LPARAM>(gStartFolder.c_str()));
    } else if (uMsg == win::BFFM_SELCHANGED) {
        char path[win::MAX_PATH] = {};
        // Items with no file-system path fail here, and the status text is left as it was.
        if (win::SHGetPathFromIDList(reinterpret_cast<win::LPCITEMIDLIST>(lParam), path))
            win::SendMessage(hWnd, win::BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<win::LPARAM>(path));
    }
    return 0;
}

std::string ShowBrowseForFolder(const std::string& sTitle, const std::string& sRootFolder, const std::string& sStartFolder,
                                win::HWND OwnerForm, bool bNewStyle, bool bIncludeFiles) {
    win::LPITEMIDLIST root = nullptr;
    // A root that stays null makes the picker start at the desktop.
    if (!sRootFolder.empty() && IsFolder(sRootFolder)) root = win::ILCreateFromPath(sRootFolder.c_str());
    gStartFolder = sStartFolder;
    const std::string title = sTitle.empty() ? "Select A Directory" : sTitle;
    win::BROWSEINFO info;
    info.hwndOwner = OwnerForm;
    info.pidlRoot = root;
    info.lpszTitle = title.c_str();
    info.ulFlags = win::BIF_RETURNONLYFSDIRS;
    if (bIncludeFiles) info.ulFlags |= win::BIF_BROWSEINCLUDEFILES;
    if (bNewStyle) {
        // The new-style picker needs OLE on the thread.
        win::CoInitialize(nullptr);
        info.ulFlags |= win::BIF_NEWDIALOGSTYLE | win::BIF_UAHINT;
    } else {
        // Status text is only set for the old-style dialog, which is why the callback's
        // SETSTATUSTEXT messages matter only there.
        info.ulFlags |= win::BIF_STATUSTEXT;
    }
    info.lpfn = &BrowseCallbackProc;
    info.lParam = 0;
    char name[win::MAX_PATH] = {};
    info.pszDisplayName = name;
    win::LPITEMIDLIST chosen = win::SHBrowseForFolder(&info);
    if (root != nullptr) win::ILFree(root);
    if (chosen == nullptr) return "";
    char path[win::MAX_PATH] = {};
    win::SHGetPathFromIDList(chosen, path);
    win::ILFree(chosen);
    // strnlen keeps the length within the buffer even when no terminator was written.
    return std::string(path, strnlen(path, sizeof path));
}

}  // namespace vantrell::platform
