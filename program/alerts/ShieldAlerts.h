#pragma once
// The shields' alert pipeline: the hidden text box's shield reports go to the change handler, and
// the alert boxes' answers to the undo and accept routines.
#include <functional>
#include <string>

#include "program/alerts/AlertHandler.h"
#include "program/alerts/BlockAlert.h"
#include "program/engine/ComShieldMonitor.h"
#include "program/shell/AlertAnswers.h"

namespace vantrell::alerts {

class ShieldAlerts : public shell::AlertAnswers {
public:
    // `monitor` gives the program's Monitor_Engine when it is asked for; `host` gives the rest:
    // the lists, the removal of a blocked helper object's or toolbar's module, the alert windows
    // and their room on the screen.
    ShieldAlerts(std::function<engine::_Monitor_Engine*()> monitor, AlertHandlerHost& host);
    ShieldAlerts(const ShieldAlerts&) = delete;
    ShieldAlerts& operator=(const ShieldAlerts&) = delete;

    // A text written into the hidden text box by a shield.
    void ShieldChanged(const std::string& sText) { handler_.txtMonitor_Change(sText); }

    void BlockAlert(const ALERT_INFO& alert, bool bKeepSnapshot) override;
    void AddToShieldData(const ALERT_INFO& alert) override;
    void Thread_Resume(long lThreadId) override;
    void RemoveFromShownAlerts(const std::string& sAlert) override;

    AlertHandler& Handler() { return handler_; }

private:
    engine_client::ComShieldMonitor monitor_;
    AlertHandler handler_;
};

}  // namespace vantrell::alerts
