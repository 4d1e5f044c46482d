/*
 * Builds message and alert popups over views the factory makes. Each form is kept in shown_ while
 * open, and once it closes itself Park moves it to pending_, where the unload timer's tick unloads
 * it later. WithdrawAlert closes alerts by their text, and destruction unloads every parked and
 * shown form.
 */
#include "program/shell/PopupQueue.h"

#include <algorithm>

#include "common/ErrorTrap.h"
#include "os/windows/Windows.h"
#include "program/shell/frmMessage.h"
#include "program/modules/modMain.h"

namespace vantrell::shell {

// Destruction unloads parked forms first, then shown ones.
PopupQueue::~PopupQueue() { UnloadAll(); }

long PopupQueue::ShowMessage(long, long mType, long iNumberOfButtons, long miTYpe, const std::string& sMessageContent,
                             const std::string& sTitle, const std::string& sLeftButtonCaption,
                             const std::string& sMiddleButtonCaption, const std::string& sRightButtonCaption,
                             win::HWND hOwner, std::string& sReturenedString,
                             const std::string& sDefaultButtonCaption) {
    // When the factory gives no view, 0 is returned and nothing is shown.
    auto view = factory_(PopupType::Message);
    if (!view) return 0;
    view->LoadMovie();
    view->ApplySkin(modMain::AppPath() + "\\Main.skn", "Message_Mask");
    auto form = frmMessage::Create(std::move(view), *this);
    // Added to shown_ before ShowMe, so a Park during showing finds it there and moves it to
    // pending_.
    shown_.push_back(form);
    form->Fill(mType, iNumberOfButtons, miTYpe, sMessageContent, sTitle, sLeftButtonCaption, sMiddleButtonCaption,
               sRightButtonCaption, sDefaultButtonCaption);
    // The box's window carries its title, so that a task list names it.
    win::SetWindowText(form->View().Hwnd(), sTitle.c_str());
    return form->ShowMe(sReturenedString, hOwner);
}

long PopupQueue::ShowAlert(long ShowType, long mType, const ALERT_INFO& mAlertData, long iNumberOfButtons,
                           long miTYpe, const std::string& sMessageContent, const std::string& sTitle,
                           const std::string& sLeftButtonCaption, const std::string& sMiddleButtonCaption,
                           const std::string& sRightButtonCaption, const std::string& sAlertString,
                           const std::string& sAlertItem, win::HWND hOwner) {
    auto view = factory_(PopupType::Alert);
    if (!view) return 0;
    view->LoadMovie();
    auto form = frmAlert::Create(std::move(view), *this);
    shown_.push_back(form);
    form->Fill(mType, iNumberOfButtons, miTYpe, sMessageContent, sTitle, sLeftButtonCaption, sMiddleButtonCaption,
               sRightButtonCaption);
    form->sAlertItem = sAlertItem;
    form->SetAlertData(mAlertData);
    // A ShowType of 1 passes 1; any other value passes 0.
    return form->ShowMe(ShowType == 1 ? 1 : 0, sAlertString, hOwner);
}

void PopupQueue::WithdrawAlert(const std::string& sAlertString) {
    // Taken first: closing parks the form, which takes it out of the shown ones.
    std::vector<std::shared_ptr<frmAlert>> going;
    // The cast skips message forms; only alerts whose text matches are collected.
    for (const auto& form : shown_)
        if (auto alert = std::dynamic_pointer_cast<frmAlert>(form); alert && alert->AlertText() == sAlertString)
            going.push_back(alert);
    // Withdraw may Park the form, which erases it from shown_, so iterating the copy avoids
    // invalidating the loop.
    for (const auto& alert : going) alert->Withdraw();
}

void PopupQueue::Park(std::shared_ptr<frmPopup> form) {
    std::erase(shown_, form);
    // A form parked twice is queued once, but the timer is enabled on every park.
    if (std::find(pending_.begin(), pending_.end(), form) == pending_.end()) pending_.push_back(std::move(form));
    timers_.SetEnabled(ShellTimer::Unload, true);
}

void PopupQueue::UnloadPending() {
    // Taken first: an unload may park another form.
    std::vector<std::shared_ptr<frmPopup>> parked;
    // Swapping out pending_ means forms parked by these unloads wait in the fresh pending_ for the
    // next tick.
    parked.swap(pending_);
    for (auto& form : parked) form->Unload();
}

void PopupQueue::UnloadAll() {
    UnloadPending();
    std::vector<std::shared_ptr<frmPopup>> shown;
    // Swapped out before unloading, so a form that parks itself during its unload cannot alter the
    // vector being iterated.
    shown.swap(shown_);
    for (auto& form : shown) form->Unload();
}

}  // namespace vantrell::shell
