/*
 * Runs the popup boxes whose embedded movie sends the button presses: plain messages (frmMessage)
 * and shield alerts (frmAlert), both built on frmPopup. Create makes the form as a shared object
 * and wires the movie's commands to FSCommand through a weak pointer. Fill writes the texts and
 * button layout into the movie and chooses the default button. ShowMe shows the box, modally or,
 * for alerts, also modelessly. The pressed button's upper-cased caption becomes a numeric result
 * through MessageButtonCode or AlertButtonCode. Close marks the form closed and parks it in the
 * PopupQueue.
 */
#include "program/shell/frmMessage.h"

#include <algorithm>
#include <cctype>

#include "common/VBRuntime.h"
#include "common/ErrorTrap.h"
#include "common/ShieldLocationTable.h"
#include "program/shell/PopupQueue.h"
#include "program/modules/modMain.h"
#include "program/shell/MovieContract.h"

namespace vantrell::shell {

namespace {


// A button's caption as the movie sends it: the language's text, upper-cased.
std::string Caption(const LangMessages& lang, const LangText::Text& text) {
    return VBRuntime::UCase(lang.GetLangMessage(text));
}

}  // namespace

// The upper-cased command is compared with each row in order, and the first match wins. Yes and
// End both give 6. Cancel, Abort, Ignore, No and Retry also ask to hide at once, so "cancel" gives
// 2 with the hide flag set. An unknown command gives 0 and no hide. bHideAtOnce may be null.
long MessageButtonCode(const LangMessages& lang, const std::string& sCommand, bool* bHideAtOnce) {
    const auto Lang = [&lang](const LangText::Text& text) { return Caption(lang, text); };
    struct Row {
        std::string caption;
        long code;
        bool hide;
    };
    const Row rows[] = {
        {Lang(LangText::OkButton), 1, false},     {Lang(LangText::YesButton), 6, false},
        {Lang(LangText::EndButton), 6, false},    {Lang(LangText::CancelButton), 2, true},
        {Lang(LangText::MinimizeButton), 5, false}, {"ABORT", 3, true},
        {"IGNORE", 5, true},                      {Lang(LangText::NoButton), 7, true},
        {"RETRY", 4, true},
    };
    const std::string command = VBRuntime::UCase(sCommand);
    for (const Row& row : rows) {
        if (command == row.caption) {
            if (bHideAtOnce != nullptr) *bHideAtOnce = row.hide;
            return row.code;
        }
    }
    if (bHideAtOnce != nullptr) *bHideAtOnce = false;
    return 0;
}

long AlertButtonCode(const LangMessages& lang, const std::string& sCommand) {
    const auto Lang = [&lang](const LangText::Text& text) { return Caption(lang, text); };
    const std::string command = VBRuntime::UCase(sCommand);
    // Unlike the message table, Cancel is matched as the fixed text "CANCEL" and no hide flag is
    // returned.
    const std::pair<std::string, long> rows[] = {
        {Lang(LangText::OkButton), 1}, {Lang(LangText::YesButton), 6},   {"CANCEL", 2},
        {"ABORT", 3},                  {"IGNORE", 5},                    {Lang(LangText::NoButton), 7},
        {"RETRY", 4},                  {Lang(LangText::BlockButton), 7}, {Lang(LangText::AllowButton), 6},
    };
    for (const auto& [caption, code] : rows)
        if (command == caption) return code;
    return 0;
}

frmPopup::~frmPopup() = default;

void frmPopup::Wire() {
    // The handler holds only a weak pointer, so the movie does not keep the form alive. A closed
    // form ignores further commands, so a second press cannot answer twice.
    std::weak_ptr<frmPopup> weak = weak_from_this();
    view_->Flash().SetFSCommandHandler([weak](const std::string& command, const std::string& args) {
        if (auto self = weak.lock()) {
            if (!self->closed_) self->FSCommand(command, args);
        }
    });
}

void frmPopup::Fill(long mType, long iNumberOfButtons, long miTYpe, const std::string& sMessage,
                    const std::string& sTitle, const std::string& sLeft, const std::string& sMiddle,
                    const std::string& sRight, const std::string& sDefault) {
    player::MoviePlayer& flash = view_->Flash();
    // Type 0 uses fixed frames of the Msg and Sign clips. Any other type takes frame 0 of Msg and
    // frame miTYpe of Sign.
    flash.TGotoFrame(movie::clip::Msg, mType == 0 ? 1 : 0);
    flash.TGotoFrame(movie::clip::Sign, mType == 0 ? 4 : static_cast<int>(miTYpe));
    // The button count is clamped to 1–3 and made zero-based: 5 buttons give frame 2, and 0
    // buttons give frame 0.
    flash.TGotoFrame(movie::clip::NumberOfButtons, static_cast<int>(std::clamp(iNumberOfButtons, 1L, 3L) - 1));
    flash.SetVariable(movie::variable::title, sTitle);
    flash.SetVariable(movie::variable::message, sMessage);
    flash.SetVariable(movie::variable::Left, sLeft);
    flash.SetVariable(movie::variable::Right, sRight);
    flash.SetVariable(movie::variable::Middle, sMiddle);
    // As the movie has it: of three buttons the last (Cancel, which changes nothing), else the first.
    defaultButton_ = iNumberOfButtons <= 1 ? sMiddle : iNumberOfButtons >= 3 ? sRight : sLeft;
    // A question whose first answer does what cannot be undone names the other as its default.
    if (!sDefault.empty()) {
        flash.SetVariable(movie::variable::Default, sDefault);
        defaultButton_ = sDefault;
    }
    view_->Flush();
}

// closed_ is set first, so the modal wait ends and later movie commands are dropped. Parking uses
// shared_from_this, so the form must already be owned by a shared pointer, as Create ensures.
void frmPopup::Close(bool bHide) {
    closed_ = true;
    if (bHide && view_) view_->Hide();
    queue_.Park(shared_from_this());
}

void frmPopup::RunModal() {
    // The default caption goes through FSCommand, so result_ and any list changes are exactly
    // those of a real press.
    if (!view_->Answerable()) {
        // Nobody could press a button: the box answers as its default button would.
        FSCommand(defaultButton_, "");
        if (!closed_) Close(true);
        return;
    }
    inModal_ = true;
    // keep holds the form alive through the modal loop even if the queue lets go of it while the
    // loop runs.
    std::shared_ptr<frmPopup> keep = shared_from_this();
    view_->ShowModal([this] { return closed_ || unloadAfterModal_; });
    inModal_ = false;
    if (unloadAfterModal_) view_.reset();
}

// While the modal loop runs, the view is only hidden and flagged. RunModal releases it after the
// loop returns, so the view is never destroyed under its own loop.
void frmPopup::Unload() {
    if (!view_) return;
    if (inModal_) {
        unloadAfterModal_ = true;
        view_->Hide();
        return;
    }
    view_.reset();
}

std::shared_ptr<frmMessage> frmMessage::Create(std::unique_ptr<PopupView> view, PopupQueue& queue) {
    auto form = std::make_shared<frmMessage>(std::move(view), queue);
    form->Wire();
    return form;
}

long frmMessage::ShowMe(std::string& sReturnedString, win::HWND hOwner) {
    view_->CenterOn(hOwner);
    // A caption no table knows leaves result_ as it was, and returned_ holds the arguments of the
    // last command received.
    RunModal();
    sReturnedString = returned_;
    return result_;
}

void frmMessage::FSCommand(const std::string& sCommand, const std::string& sArgs) {
    returned_ = sArgs;
    const std::string upper = VBRuntime::UCase(sCommand);
    // Dragging moves the box and never closes it.
    if (upper == movie::command::PopupDrag) {
        view_->Drag();
        return;
    }
    bool hide = false;
    const long code = MessageButtonCode(queue_.Lang(), sCommand, &hide);
    if (code != 0) result_ = code;
    // Every other command closes the box, even one with no known caption. Only rows flagged to
    // hide take the view off the screen at once.
    Close(hide);
}

std::shared_ptr<frmAlert> frmAlert::Create(std::unique_ptr<PopupView> view, PopupQueue& queue) {
    auto form = std::make_shared<frmAlert>(std::move(view), queue);
    form->Wire();
    return form;
}

// Type 1 waits for the answer and returns its code. Any other type shows the alert without waiting
// and returns 0; the answer is handled later in FSCommand.
long frmAlert::ShowMe(long ShowType, const std::string& sAlertText, win::HWND hOwner) {
    showType_ = ShowType;
    alertText_ = sAlertText;
    // A shield's alert comes from the corner; one about an entry of the window opens beside it.
    if (hOwner != 0) {
        view_->PlaceBeside(hOwner);
    } else {
        view_->PlaceBottomRight();
        view_->StartSlideIn();
    }
    if (ShowType == 1) {
        RunModal();
        return result_;
    }
    view_->ShowModeless();
    return 0;
}

void frmAlert::FSCommand(const std::string& sCommand, const std::string& sArgs) {
    (void)sArgs;
    const std::string upper = VBRuntime::UCase(sCommand);
    if (upper == movie::command::PopupDrag) {
        view_->Drag();
        return;
    }
    SettingsFront& settings = queue_.Settings();
    AlertAnswers& answers = queue_.Answers();
    const auto& calls = queue_.Calls();
    // Manage opens the alert settings without answering or closing, and it works even after an
    // answer.
    if (upper == movie::command::PopupManage) {
        ErrorTrap("Alert FSCommand").step([&] { if (calls.ManageAlerts) calls.ManageAlerts(); });
        return;
    }
    // Only the first answer acts, so a double press cannot add the item to a list twice.
    if (answering_) return;
    answering_ = true;
    const long code = AlertButtonCode(queue_.Lang(), sCommand);
    const auto Lang = [this](const LangText::Text& text) { return Caption(queue_.Lang(), text); };
    if (code != 0) result_ = code;
    // A failing action is reported and the alert still closes.
    ErrorTrap trap("Alert FSCommand");
    // One list holds the data: the answer takes it off the other.
    const auto List = [&](LIST_TYPE into) {
        trap.step([&] { settings.AddItemToList(into, sAlertItem); });
        trap.step([&] { settings.RemoveItemFromList(into == BLOCKED_LIST ? ALLOWED_LIST : BLOCKED_LIST, sAlertItem); });
    };
    // Which row matched decides the action: Block and Yes share 7 and 6 with No and Allow.
    if (upper == Lang(LangText::YesButton)) {
        List(BLOCKED_LIST);
    } else if (upper == Lang(LangText::NoButton)) {
        List(ALLOWED_LIST);
    } else if (upper == Lang(LangText::BlockButton)) {
        trap.step([&] { answers.BlockAlert(alert_, true); });
        List(BLOCKED_LIST);
        trap.step([&] { settings.SetSettingsIntoFlash(); });
        trap.step([&] {
            if (calls.SetMainVar) calls.SetMainVar(movie::variable::RefreshAlerts, "1");
        });
    } else if (upper == Lang(LangText::AllowButton)) {
        trap.step([&] { answers.AddToShieldData(alert_); });
        List(ALLOWED_LIST);
        trap.step([&] { settings.SetSettingsIntoFlash(); });
        trap.step([&] {
            if (calls.SetMainVar) calls.SetMainVar(movie::variable::RefreshAlerts, "1");
        });
        // For a process alert, Allow also resumes the thread whose id is read from sOriginalItem
        // with std::stol.
        if (alert_.Path_ID == ShieldPath::ProcessAlert) trap.step([&] { answers.Thread_Resume(std::stol(alert_.sOriginalItem)); });
    }
    // Answered, the alert leaves the screen at once: the next alert waiting takes its place.
    Close(true);
    // The shown-alert entry is removed by the alert's text after Close, so the same alert can be
    // raised again later.
    trap.step([&] { answers.RemoveFromShownAlerts(alertText_); });
}

// Withdraws an alert nobody answered: result_ is left unchanged and no list is touched. A form
// that is already closed is left alone.
void frmAlert::Withdraw() {
    if (closed_) return;
    Close(true);
}

}  // namespace vantrell::shell
