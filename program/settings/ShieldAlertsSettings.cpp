/*
 * Wires the settings model into the shields' alert pipeline. The constructor points the change
 * handler's host at this object's monitor and list reader. SetAlertWindows later adds the shell's
 * alert window and text-box clearing. Each override passes its call on to a shield function or to
 * the handler.
 */
#include "program/settings/ShieldAlertsSettings.h"

#include "program/settings/BlockAlert.h"
#include "program/settings/ShownAlerts.h"
#include "program/tools/modToolsThreads.h"

namespace vantrell::settings {

ShieldAlertsSettings::ShieldAlertsSettings(shell::ShellEngine& engine, SettingsHost host, bool bWindows9x,
                                           std::function<engine::_Monitor_Engine*()> monitor)
    : modSettings(engine, std::move(host), bWindows9x), monitor_(std::move(monitor)), handler_({}) {
    // The handler starts with an empty host, so its hooks are filled here. monitor_ is declared
    // before handler_, so it is already built when its address is taken.
    handler_.Host().monitor = &monitor_;
    handler_.Host().ReadList = [this](shell::LIST_TYPE iList) { return ReadList(iList); };
}

void ShieldAlertsSettings::SetAlertWindows(decltype(modSheilds::AlertHandlerHost::ShowAlert) showAlert,
                                           std::function<void()> clear) {
    handler_.Host().ShowAlert = std::move(showAlert);
    handler_.Host().ClearTextBox = std::move(clear);
}

void ShieldAlertsSettings::BlockAlert(const ALERT_INFO& alert, bool bNoRefresh) {
    modSheilds::BlockAlert(alert, bNoRefresh);
}

void ShieldAlertsSettings::AddToShieldData(const ALERT_INFO& alert) { modSheilds::AddToShieldData(monitor_, alert); }

void ShieldAlertsSettings::RemoveFromShownAlerts(const std::string& sAlert) {
    modSheilds::RemoveFromShownAlerts(sAlert);
}

void ShieldAlertsSettings::Thread_Resume(long lThreadId) {
    modTools::Thread_Resume(static_cast<win::DWORD>(lThreadId));
}

void ShieldAlertsSettings::ShieldChanged(const std::string& sText) { handler_.txtMonitor_Change(sText); }

}  // namespace vantrell::settings
