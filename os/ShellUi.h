#pragma once
// The shell's dialogs as services: message boxes and the folder picker. The process has one set
// of UI services; the default is headless (no screen): it records every call and answers from a
// script, or with the box's default button and a cancelled picker. The program puts in its Qt
// services at start-up.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/ItemIdList.h"
#include "os/WinTypes.h"

namespace win {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr INT IDOK = 1;
constexpr INT IDCANCEL = 2;
constexpr INT IDABORT = 3;
constexpr INT IDRETRY = 4;
constexpr INT IDIGNORE = 5;
constexpr INT IDYES = 6;
constexpr INT IDNO = 7;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_STATUSTEXT = 0x0004;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BIF_UAHINT = 0x0100;
constexpr UINT BIF_BROWSEINCLUDEFILES = 0x4000;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSTATUSTEXTA = 1124;
constexpr UINT BFFM_SETSELECTIONA = 1126;

using BFFCALLBACK = INT (*)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFO {
    HWND hwndOwner = 0;
    LPCITEMIDLIST pidlRoot = nullptr;  // nullptr: the desktop
    LPSTR pszDisplayName = nullptr;    // MAX_PATH characters: the chosen folder's name
    LPCSTR lpszTitle = nullptr;
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    INT iImage = 0;
};

// nullptr when the user cancelled.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info);

INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline INT MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBox(owner, text, caption, type);
}

struct MessageBoxCall {
    HWND owner = 0;
    std::string text;
    std::string caption;
    UINT type = 0;
    INT answer = 0;
};

struct FolderPickerCall {
    HWND owner = 0;
    std::string title;
    std::string root;  // Windows path; empty for the desktop
    UINT flags = 0;
    bool hasCallback = false;
    // The caller's callback and its data, for a picker that talks to it.
    BFFCALLBACK callback = nullptr;
    LPARAM callbackData = 0;
    std::optional<std::string> answer;  // the chosen folder; nullopt when cancelled
};

class UiServices {
public:
    virtual ~UiServices() = default;
    virtual INT ShowMessageBox(const MessageBoxCall& call) = 0;
    virtual std::optional<std::string> BrowseForFolder(const FolderPickerCall& call) = 0;
};

// The buttons of a message box type, in order, and the one it answers by default.
std::vector<INT> MessageBoxButtons(UINT type);
INT DefaultMessageBoxButton(UINT type);

class HeadlessUi : public UiServices {
public:
    // Answers given in order, one per call. A box answer that is not one of the box's buttons is
    // passed over in favour of the box's default button.
    void QueueMessageBoxAnswer(INT answer);
    void QueueFolderAnswer(std::optional<std::string> windowsPath);

    INT ShowMessageBox(const MessageBoxCall& call) override;
    std::optional<std::string> BrowseForFolder(const FolderPickerCall& call) override;

    std::vector<MessageBoxCall> MessageBoxCalls() const;
    std::vector<FolderPickerCall> FolderPickerCalls() const;

private:
    mutable std::mutex mutex_;
    std::deque<INT> boxAnswers_;
    std::deque<std::optional<std::string>> folderAnswers_;
    std::vector<MessageBoxCall> boxCalls_;
    std::vector<FolderPickerCall> folderCalls_;
};

// Replaces the services (nullptr: a fresh headless set); returns the ones in place before.
std::shared_ptr<UiServices> SetUiServices(std::shared_ptr<UiServices> services);
std::shared_ptr<UiServices> GetUiServices();

}  // namespace win
