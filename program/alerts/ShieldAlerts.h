#pragma once
// The shields' alert pipeline put into the settings front end: the hidden text box's shield
// reports go to the change handler, and the alert window's answers to the undo and accept
// routines.
#include <functional>

#include "program/alerts/AlertHandler.h"
#include "program/alerts/BlockAlert.h"
#include "program/engine/ComShieldMonitor.h"
#include "program/settings/modSettings.h"

namespace vantrell::alerts {

class ShieldAlerts {
public:
    // `monitor` gives the program's Monitor_Engine when it is asked for; a blocked helper object's
    // or toolbar's module goes through `removeActiveX`. The settings front end must outlive this
    // object's use.
    ShieldAlerts(settings::modSettings& settings, std::function<engine::_Monitor_Engine*()> monitor,
                 RemoveActiveXRoutine removeActiveX);
    ShieldAlerts(const ShieldAlerts&) = delete;
    ShieldAlerts& operator=(const ShieldAlerts&) = delete;

    // The windows of the alerts (the shell's ShowAlert) and the clearing of the text box; set once
    // the shell exists.
    void SetAlertWindows(decltype(AlertHandlerHost::ShowAlert) showAlert, std::function<void()> clear);
    // How many alert windows the screen holds, and how the windows on screen are told how many
    // wait for a place.
    void SetAlertRoom(std::function<size_t()> room, std::function<void(size_t waiting)> showWaiting);

    AlertHandler& Handler() { return handler_; }

private:
    engine_client::ComShieldMonitor monitor_;
    AlertHandler handler_;
};

}  // namespace vantrell::alerts
