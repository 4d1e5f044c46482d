#pragma once
// The change handler of the hidden text box for a shield's report: the changes of the reported
// location become a silent acceptance, a silent undo, a notice or a modal Allow/Block alert, by
// the allowed and blocked lists and the alerts already on screen. It runs on the user-interface
// thread, also nested inside an open alert, a scan or any other modal loop.
#include <functional>
#include <string>
#include <vector>

#include "common/ShieldRecords.h"
#include "program/engine/ShieldMonitor.h"
#include "program/shell/SettingsFront.h"

namespace vantrell::alerts {

struct AlertHandlerHost {
    engine::ShieldMonitor* monitor = nullptr;
    // The tools' removal of a blocked helper object's or toolbar's module.
    std::function<void(std::string& sListKey, const std::string& sClassId)> RemoveActiveX;
    std::function<std::vector<std::string>(vantrell::shell::LIST_TYPE iList)> ReadList;
    // Shows one alert window (modal when ShowType is 1, returning once it closed); gives whether
    // the window came to exist.
    std::function<bool(long ShowType, const vantrell::ALERT_INFO& alert, long iNumberOfButtons, long miTYpe,
                       const std::string& sMessage, const std::string& sTitle, const std::string& sLeft,
                       const std::string& sMiddle, const std::string& sRight, const std::string& sAlertString,
                       const std::string& sAlertItem)>
        ShowAlert;
    // Sets the text box's text to the empty text.
    std::function<void()> ClearTextBox;
};

class AlertHandler {
public:
    explicit AlertHandler(AlertHandlerHost host) : host_(std::move(host)) {}

    // One text written into the box: "" does nothing; otherwise the decimal ShieldPathId of the
    // location that changed. Every change of the location is handled; one whose text is empty is
    // skipped. The box is cleared on every way out; an error is reported under
    // "txtMonitor_Change" and ends the handler.
    void txtMonitor_Change(const std::string& sText);

    AlertHandlerHost& Host() { return host_; }

private:
    void HandleChange(const vantrell::ALERT_INFO& change, std::string& sAlertText);
    // Adds the text to the alerts on screen for as long as the window lives; a window that does
    // not come to exist leaves nothing behind.
    void Show(long ShowType, const vantrell::ALERT_INFO& alert, long iNumberOfButtons, long miTYpe,
              const std::string& sLabel, const std::string& sLeft, const std::string& sMiddle,
              const std::string& sRight, const std::string& sAlertText, const std::string& sKey);

    AlertHandlerHost host_;
};

// The text as a 16-bit number: raises 13 when it is none, 6 when it does not fit.
std::int16_t ShieldPathIdOf(const std::string& sText);

}  // namespace vantrell::alerts
