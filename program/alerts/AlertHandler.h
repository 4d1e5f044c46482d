#pragma once
// The change handler of the hidden text box for a shield's report: the changes of the reported
// location become a silent acceptance, a silent undo, a notice or an Allow/Block alert, by the
// allowed and blocked lists and the alerts already on screen. It runs on the user-interface
// thread, also nested inside a scan or any modal loop.
//
// The alert windows are shown without a loop of their own, so each one on screen takes its own
// answer, in any order, while the reporting watcher goes on. The screen holds only so many: the
// alerts beyond them wait, in the order they came, and each takes the place of one answered; the
// windows on screen tell how many wait.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ShieldRecords.h"
#include "program/engine/ShieldMonitor.h"
#include "program/modules/LangMessages.h"
#include "program/shell/SettingsFront.h"

namespace vantrell::alerts {

// What the handler asks of the program: the lists, the tools' removal, the alert windows and the
// text box.
class AlertHandlerHost {
public:
    virtual ~AlertHandlerHost() = default;
    // The tools' removal of a blocked helper object's or toolbar's module.
    virtual void RemoveActiveX(std::string& sListKey, const std::string& sClassId) = 0;
    virtual std::vector<std::string> ReadList(vantrell::shell::LIST_TYPE iList) = 0;
    // Shows one alert window (modal when ShowType is 1, returning once it closed); gives whether
    // the window came to exist.
    virtual bool ShowAlert(long ShowType, const vantrell::ALERT_INFO& alert, long iNumberOfButtons, long miTYpe,
                           const std::string& sMessage, const std::string& sTitle, const std::string& sLeft,
                           const std::string& sMiddle, const std::string& sRight, const std::string& sAlertString,
                           const std::string& sAlertItem) = 0;
    // Sets the text box's text to the empty text.
    virtual void ClearTextBox() = 0;
    // How many alert windows the screen holds side by side (SIZE_MAX: no limit).
    virtual size_t AlertRoom() = 0;
    // Tells the alert windows on screen how many alerts wait for a place (0: none).
    virtual void ShowWaiting(size_t waiting) = 0;
    // The language texts of the alerts' messages.
    virtual const LangMessages& Lang() = 0;
    // Runs `work` at a later turn of the window's loop (by default at once).
    virtual void Later(std::function<void()> work) { work(); }
    // Closes the alert window showing `sAlertString` unanswered: what it asks about is settled.
    virtual void WithdrawAlert(const std::string& sAlertString) { (void)sAlertString; }
};

class IESuspension;

class AlertHandler {
public:
    // `monitor` is the engine the shields report through; without one every report is an error.
    AlertHandler(engine_client::ShieldMonitor* monitor, AlertHandlerHost& host);
    ~AlertHandler();
    AlertHandler(const AlertHandler&) = delete;
    AlertHandler& operator=(const AlertHandler&) = delete;

    // One text written into the box: "" does nothing; otherwise the decimal ShieldPathId of the
    // location that changed. Every change of the location is handled; one whose text is empty is
    // skipped. The box is cleared on every way out; an error is reported under
    // "txtMonitor_Change" and ends the handler.
    void txtMonitor_Change(const std::string& sText);

    // An alert window was answered and its text left the screen: the alert that waited longest
    // takes its place at a later turn of the loop, one window a turn (making a window is the
    // longest step of all; with the answer in the same turn the window would stand still for both).
    void AlertAnswered(const std::string& sAlertText);
    // The alerts waiting for a place on the screen.
    size_t Waiting() const { return waiting_.size(); }

    // The removal of a module as blocking uses it.
    void RemoveActiveX(std::string& sListKey, const std::string& sClassId) { host_.RemoveActiveX(sListKey, sClassId); }

private:
    // One alert window to show, or shown: what it is made of, its place in the alerts on screen,
    // and the browser held still until it is answered (ActiveX approvals).
    struct Alert {
        std::uint64_t id = 0;
        long ShowType = 0, iNumberOfButtons = 0, miTYpe = 0;
        vantrell::ALERT_INFO alert;
        std::string sMessage, sLeft, sMiddle, sRight, sShownAs, sKey;
        size_t slot = 0;
        std::shared_ptr<IESuspension> suspension;
        // An approval (Allow and Block), not a notice.
        bool Asks() const { return iNumberOfButtons == 2; }
    };

    void HandleChange(const vantrell::ALERT_INFO& change, std::string& sAlertText);
    // The approval of the change shown as `sShownAs`, open or waiting, goes unanswered: the lists
    // have decided about that change. Its window closes before anything else runs, and a closed
    // window takes no answer. True when there was one.
    bool WithdrawApproval(const std::string& sShownAs);
    // Adds the window's text (`sShownAs`) to the alerts on screen for as long as the window lives
    // (or waits to be shown); a window that does not come to exist leaves nothing behind. The
    // message is the label followed by the alert text.
    void Show(long ShowType, const vantrell::ALERT_INFO& alert, long iNumberOfButtons, long miTYpe,
              const std::string& sLabel, const std::string& sLeft, const std::string& sMiddle,
              const std::string& sRight, const std::string& sAlertText, const std::string& sShownAs,
              const std::string& sKey, std::shared_ptr<IESuspension> suspension = nullptr);
    // Opens the window of an alert now.
    void Open(Alert alert);
    // Opens the alert that waited longest when there is room, at the loop's next turn, and the
    // others one a turn after it.
    void OpenWaitingLater();
    size_t Room() const;
    void TellWaiting();

    engine_client::ShieldMonitor* monitor_;
    AlertHandlerHost& host_;
    std::uint64_t nextId_ = 0;
    std::vector<Alert> open_;
    std::deque<Alert> waiting_;
    bool openingLater_ = false;
    // Gone with the handler: a turn of the loop asked for before then does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The text as a 16-bit number: raises 13 when it is none, 6 when it does not fit.
std::int16_t ShieldPathIdOf(const std::string& sText);

}  // namespace vantrell::alerts
