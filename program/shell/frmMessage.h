#pragma once
// The message box and the shield alert: a popup window playing "\Message.swf" or "\Alert.swf".
// The movie sends the pressed button's caption as its command; the form maps it to a result code,
// closes, and parks itself in the main window's `PendingUnload` queue, which `tmrUnload` empties
// 50 ms later. A modal ShowMe returns as soon as the result is set.
#include <memory>
#include <string>

#include "common/ShieldRecords.h"
#include "program/modules/LangMessages.h"
#include "program/shell/PopupView.h"

namespace vantrell::shell {

class PopupQueue;

// The code of a message box's button caption (upper-cased compare), and whether the box hides at
// once; 0 when the caption is none of them.
long MessageButtonCode(const LangMessages& lang, const std::string& sCommand, bool* bHideAtOnce = nullptr);
// The code of an alert's button caption, 0 when none.
long AlertButtonCode(const LangMessages& lang, const std::string& sCommand);

class frmPopup : public std::enable_shared_from_this<frmPopup> {
public:
    frmPopup(std::unique_ptr<PopupView> view, PopupQueue& queue) : view_(std::move(view)), queue_(queue) {}
    virtual ~frmPopup();

    PopupView& View() { return *view_; }
    long Result() const { return result_; }
    bool Closed() const { return closed_; }
    // Sends the three clips to their frames and sets the five texts. `sDefault` names the caption
    // of the default button where the box's own rule would pick another.
    void Fill(long mType, long iNumberOfButtons, long miTYpe, const std::string& sMessage, const std::string& sTitle,
              const std::string& sLeft, const std::string& sMiddle, const std::string& sRight,
              const std::string& sDefault = "");
    // Drops the window (the unload); a window whose modal loop still runs goes when it returns.
    void Unload();

protected:
    void Wire();
    virtual void FSCommand(const std::string& sCommand, const std::string& sArgs) = 0;
    // Hides (when asked), parks the form and arms `tmrUnload`.
    void Close(bool bHide);
    // Shows modal until the result is set (or the window is gone).
    void RunModal();

    std::unique_ptr<PopupView> view_;
    PopupQueue& queue_;
    long result_ = 0;
    bool closed_ = false;
    bool inModal_ = false;
    bool unloadAfterModal_ = false;
    // The caption of the button a box answers with by default: the movie's default button.
    std::string defaultButton_;
};

class frmMessage : public frmPopup {
public:
    using frmPopup::frmPopup;
    static std::shared_ptr<frmMessage> Create(std::unique_ptr<PopupView> view, PopupQueue& queue);
    // Always modal; `sReturnedString` gets the argument of the command that closed the box.
    long ShowMe(std::string& sReturnedString, win::HWND hOwner);

protected:
    void FSCommand(const std::string& sCommand, const std::string& sArgs) override;

private:
    std::string returned_;
};

class frmAlert : public frmPopup {
public:
    using frmPopup::frmPopup;
    static std::shared_ptr<frmAlert> Create(std::unique_ptr<PopupView> view, PopupQueue& queue);
    std::string sAlertItem;
    void SetAlertData(const ALERT_INFO& mA) { alert_ = mA; }
    // 1 modal (returns the code), 0 modeless (returns 0 at once).
    long ShowMe(long ShowType, const std::string& sAlertText, win::HWND hOwner);
    const std::string& AlertText() const { return alertText_; }
    // Closes the alert unanswered: nothing it would do is done, and a command that comes later is
    // none.
    void Withdraw();

protected:
    void FSCommand(const std::string& sCommand, const std::string& sArgs) override;

private:
    ALERT_INFO alert_;
    std::string alertText_;
    long showType_ = 0;
    // An answer is being carried out: its file writes let the loop run, and a second click must
    // not answer twice.
    bool answering_ = false;
};

}  // namespace vantrell::shell
