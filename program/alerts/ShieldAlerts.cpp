#include "program/alerts/ShieldAlerts.h"

#include "program/alerts/BlockAlert.h"
#include "program/alerts/ShownAlerts.h"
#include "program/tools/modToolsThreads.h"

namespace vantrell::alerts {

ShieldAlerts::ShieldAlerts(settings::modSettings& settings, std::function<engine::_Monitor_Engine*()> monitor,
                           RemoveActiveXRoutine removeActiveX)
    : monitor_(std::move(monitor)), handler_({}) {
    handler_.Host().monitor = &monitor_;
    handler_.Host().RemoveActiveX = std::move(removeActiveX);
    handler_.Host().ReadList = [&settings](shell::LIST_TYPE iList) { return settings.ReadList(iList); };
    settings::SettingsExtensions& ext = settings.Extensions();
    ext.BlockAlert = [this](const ALERT_INFO& alert, bool bNoRefresh) {
        modSheilds::BlockAlert(alert, bNoRefresh, {&monitor_, handler_.Host().RemoveActiveX});
    };
    ext.AddToShieldData = [this](const ALERT_INFO& alert) { modSheilds::AddToShieldData(monitor_, alert); };
    ext.RemoveFromShownAlerts = [this](const std::string& sAlert) {
        modSheilds::RemoveFromShownAlerts(sAlert);
        handler_.AlertAnswered(sAlert);
    };
    ext.Thread_Resume = [](long lThreadId) { modTools::Thread_Resume(static_cast<win::DWORD>(lThreadId)); };
    ext.ShieldChanged = [this](const std::string& sText) { handler_.txtMonitor_Change(sText); };
}

void ShieldAlerts::SetAlertWindows(decltype(AlertHandlerHost::ShowAlert) showAlert,
                                   std::function<void()> clear) {
    handler_.Host().ShowAlert = std::move(showAlert);
    handler_.Host().ClearTextBox = std::move(clear);
}

void ShieldAlerts::SetAlertRoom(std::function<size_t()> room, std::function<void(size_t waiting)> showWaiting) {
    handler_.Host().AlertRoom = std::move(room);
    handler_.Host().ShowWaiting = std::move(showWaiting);
}

}  // namespace vantrell::alerts
