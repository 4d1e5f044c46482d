/*
 * Routes the shell's folder picker and message box calls to one process-wide UiServices object. It
 * also supplies HeadlessUi, which answers those calls from queues filled in advance and records
 * each call with the answer it got. SHBrowseForFolder and MessageBox copy the caller's record into
 * a call structure and pass it to GetUiServices(). For the picker, the path that comes back
 * becomes an item list, and its last component is copied into the caller's display-name buffer.
 * gUi is shared under gUiMutex and is made a HeadlessUi on first use, so a service is always there
 * to answer.
 */
#include "os/shell/ShellUi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "os/machine/Paths.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace win {

namespace {

// Guards gUi; both SetUiServices and GetUiServices take it.
std::mutex gUiMutex;
std::shared_ptr<UiServices> gUi;

const char* PathOf(LPCITEMIDLIST list) { return ItemIdListPath(list); }

}  // namespace

LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info) {
    if (info == nullptr) return nullptr;
    FolderPickerCall call;
    call.owner = info->hwndOwner;
    call.title = TextOrEmpty(info->lpszTitle);
    // A null root reaches the service as an empty string.
    call.root = info->pidlRoot == nullptr ? std::string() : std::string(PathOf(info->pidlRoot));
    call.flags = info->ulFlags;
    call.hasCallback = info->lpfn != nullptr;
    call.callback = info->lpfn;
    call.callbackData = info->lParam;
    const auto answer = GetUiServices()->BrowseForFolder(call);
    // An empty answer means the picker was cancelled, so no item list is made and pszDisplayName
    // is left untouched.
    if (!answer) return nullptr;
    LPITEMIDLIST chosen = ILCreateFromPath(answer->c_str());
    if (chosen != nullptr && info->pszDisplayName != nullptr) {
        const std::string path = PathOf(chosen);
        const auto slash = path.find_last_of('\\');
        // The display name is the text after the last backslash, for example "Work" for
        // "C:\Data\Work". A path with no backslash, or one ending in a backslash such as "C:\", is
        // kept whole.
        std::string name = slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
        // The name is cut to 259 bytes so that it and its NUL fit pszDisplayName, which must hold
        // MAX_PATH (260) bytes.
        name.resize(std::min<std::size_t>(name.size(), MAX_PATH - 1));
        std::memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
    }
    return chosen;
}

INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    MessageBoxCall call;
    call.owner = owner;
    call.text = TextOrEmpty(text);
    // A null caption shows as "Error".
    call.caption = caption == nullptr ? "Error" : caption;
    call.type = type;
    return GetUiServices()->ShowMessageBox(call);
}

std::vector<INT> MessageBoxButtons(UINT type) {
    // The low four bits of the type pick the button group; any value not listed gives a lone OK
    // button.
    switch (type & 0xF) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

INT DefaultMessageBoxButton(UINT type) {
    const auto buttons = MessageBoxButtons(type);
    // Bits 8 to 11 give the default button's position in the group. For example, index 1 with
    // MB_YESNO gives IDNO, while index 2 with MB_YESNO is past the end and falls back to IDYES.
    const std::size_t index = (type & 0xF00) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

void HeadlessUi::QueueMessageBoxAnswer(INT answer) {
    std::lock_guard lock(mutex_);
    boxAnswers_.push_back(answer);
}

void HeadlessUi::QueueFolderAnswer(std::optional<std::string> windowsPath) {
    std::lock_guard lock(mutex_);
    folderAnswers_.push_back(std::move(windowsPath));
}

INT HeadlessUi::ShowMessageBox(const MessageBoxCall& call) {
    std::lock_guard lock(mutex_);
    INT answer = DefaultMessageBoxButton(call.type);
    // A queued answer is used up even when it names a button the box does not have; the default
    // button is answered then.
    if (!boxAnswers_.empty()) {
        const auto buttons = MessageBoxButtons(call.type);
        if (std::find(buttons.begin(), buttons.end(), boxAnswers_.front()) != buttons.end())
            answer = boxAnswers_.front();
        boxAnswers_.pop_front();
    }
    // The call is recorded with the answer actually returned.
    boxCalls_.push_back(call);
    boxCalls_.back().answer = answer;
    return answer;
}

std::optional<std::string> HeadlessUi::BrowseForFolder(const FolderPickerCall& call) {
    std::lock_guard lock(mutex_);
    std::optional<std::string> answer;
    // With no queued answer the picker reports a cancel.
    if (!folderAnswers_.empty()) {
        answer = folderAnswers_.front();
        folderAnswers_.pop_front();
    }
    folderCalls_.push_back(call);
    folderCalls_.back().answer = answer;
    return answer;
}

// Returns a copy taken under the lock, so the caller can read it while other threads go on showing
// boxes.
std::vector<MessageBoxCall> HeadlessUi::MessageBoxCalls() const {
    std::lock_guard lock(mutex_);
    return boxCalls_;
}

std::vector<FolderPickerCall> HeadlessUi::FolderPickerCalls() const {
    std::lock_guard lock(mutex_);
    return folderCalls_;
}

// A null argument installs a fresh HeadlessUi. If no service had been set yet, the "previous" one
// returned is a new HeadlessUi rather than null.
std::shared_ptr<UiServices> SetUiServices(std::shared_ptr<UiServices> services) {
    std::lock_guard lock(gUiMutex);
    auto previous = gUi ? gUi : std::make_shared<HeadlessUi>();
    gUi = services ? std::move(services) : std::make_shared<HeadlessUi>();
    return previous;
}

std::shared_ptr<UiServices> GetUiServices() {
    std::lock_guard lock(gUiMutex);
    if (!gUi) gUi = std::make_shared<HeadlessUi>();
    return gUi;
}

}  // namespace win
