#pragma once
// The popups' side of the main window: making a popup window, the `PendingUnload` queue with
// `tmrUnload`, and what an alert's buttons call back (the lists, the shields' alerts, the main
// movie).
// `ShowMessage` and `ShowAlert` are the only way in.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ShieldRecords.h"
#include "program/modules/LangMessages.h"
#include "program/shell/AlertAnswers.h"
#include "program/shell/PopupView.h"
#include "program/shell/SettingsFront.h"
#include "program/shell/TimerService.h"

namespace vantrell::shell {

class frmPopup;

class PopupQueue {
public:
    struct Callbacks {
        // The main movie's variable (`SetMainVar`).
        std::function<void(const std::string& sName, const std::string& sValue)> SetMainVar;
        // The alert's manage link: the main movie to the alerts page, then the home page active.
        std::function<void()> ManageAlerts;
    };
    PopupQueue(PopupFactory factory, TimerService& timers, SettingsFront& settings, const LangMessages& lang,
               AlertAnswers& answers, Callbacks callbacks)
        : factory_(std::move(factory)),
          timers_(timers),
          settings_(settings),
          lang_(lang),
          answers_(answers),
          callbacks_(std::move(callbacks)) {}
    ~PopupQueue();

    long ShowMessage(long ShowType, long mType, long iNumberOfButtons, long miTYpe, const std::string& sMessageContent,
                     const std::string& sTitle, const std::string& sLeftButtonCaption,
                     const std::string& sMiddleButtonCaption, const std::string& sRightButtonCaption, win::HWND hOwner,
                     std::string& sReturenedString, const std::string& sDefaultButtonCaption = "");
    long ShowAlert(long ShowType, long mType, const ALERT_INFO& mAlertData, long iNumberOfButtons, long miTYpe,
                   const std::string& sMessageContent, const std::string& sTitle,
                   const std::string& sLeftButtonCaption, const std::string& sMiddleButtonCaption,
                   const std::string& sRightButtonCaption, const std::string& sAlertString,
                   const std::string& sAlertItem, win::HWND hOwner);

    // Closes every alert showing `sAlertString` that waits for its answer, unanswered.
    void WithdrawAlert(const std::string& sAlertString);
    // A form that closed itself; `tmrUnload` unloads it.
    void Park(std::shared_ptr<frmPopup> form);
    // The tick of `tmrUnload`: unloads every parked form.
    void UnloadPending();
    size_t PendingCount() const { return pending_.size(); }
    // Forms alive now (shown, or parked and not yet unloaded).
    size_t LiveCount() const { return shown_.size() + pending_.size(); }
    // Unloads every popup at once (the program's end).
    void UnloadAll();

    SettingsFront& Settings() { return settings_; }
    const LangMessages& Lang() const { return lang_; }
    AlertAnswers& Answers() { return answers_; }
    const Callbacks& Calls() const { return callbacks_; }

private:
    PopupFactory factory_;
    TimerService& timers_;
    SettingsFront& settings_;
    const LangMessages& lang_;
    AlertAnswers& answers_;
    Callbacks callbacks_;
    std::vector<std::shared_ptr<frmPopup>> pending_;
    std::vector<std::shared_ptr<frmPopup>> shown_;
};

}  // namespace vantrell::shell
