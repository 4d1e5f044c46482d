#pragma once
// The settings model with the shields' alert pipeline in it: the hidden text box's shield reports
// go to the change handler, and the alert window's answers undo or accept the change.
#include <functional>
#include <memory>

#include "program/settings/AlertHandler.h"
#include "program/settings/ShieldMonitor.h"
#include "program/settings/modSettings.h"

namespace vantrell::settings {

class ShieldAlertsSettings : public modSettings {
public:
    // `monitor` gives the program's Monitor_Engine when it is asked for.
    ShieldAlertsSettings(shell::ShellEngine& engine, SettingsHost host, bool bWindows9x,
                         std::function<engine::_Monitor_Engine*()> monitor);

    // The windows of the alerts (the shell's ShowAlert) and the clearing of the text box; set once
    // the shell exists.
    void SetAlertWindows(decltype(modSheilds::AlertHandlerHost::ShowAlert) showAlert, std::function<void()> clear);

    void BlockAlert(const ALERT_INFO& alert, bool bNoRefresh) override;
    void AddToShieldData(const ALERT_INFO& alert) override;
    void RemoveFromShownAlerts(const std::string& sAlert) override;
    void Thread_Resume(long lThreadId) override;
    void ShieldChanged(const std::string& sText) override;

    modSheilds::AlertHandler& Handler() { return handler_; }

private:
    modSheilds::ComShieldMonitor monitor_;
    modSheilds::AlertHandler handler_;
};

}  // namespace vantrell::settings
