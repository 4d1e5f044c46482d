#pragma once
// What the program sets up around its windows before the start-up runs: the machine it is
// installed on, Qt's loop draining the os/ queue, the screen size os/ reports, the automation.
#include <QApplication>
#include <memory>

#include "components/popups/PopupMenu.h"
#include "components/popups/TrayIcon.h"
#include "program/platform/Automation.h"
#include "program/platform/UiHeartbeat.h"
#include "program/platform/MainWindowWidget.h"

namespace vantrell::platform {

// Before the QApplication: the machine of the program's own image when it lies in one (and no
// machine was chosen), and the Qt settings the platform needs.
void PrepareProcess();

class ProgramPlatform {
public:
    explicit ProgramPlatform(QApplication& app);
    ~ProgramPlatform();
    // Offers the main window's movies (and the popups') to the automation and starts it.
    bool StartAutomation(MainWindowWidget& main, std::function<void()> quit);
    AutomationHooks& Hooks() { return hooks_; }
    // Lets the automation click the tray icon and choose the tray menu's items. Call before
    // StartAutomation.
    void OfferTray(popups::TrayIcon& tray, popups::PopupMenu& menu);
    // Shows the main window. With VANTRELL_EXIT_WHEN_SHOWN=1 (the launch benchmark) the program
    // prints "shown <microseconds since the epoch>" when the main movie's first frame is drawn
    // and ends.
    void Show(MainWindowWidget& main);
    // Whether somebody can answer a window: a person at a screen, or uictl once the automation
    // listens. Offscreen without either, the program's own boxes take their default answer.
    bool Answerable() const;

private:
    AutomationHooks hooks_;
    UiHeartbeat heartbeat_;
    std::unique_ptr<AutomationServer> automation_;
    bool automationListens_ = false;
};

}  // namespace vantrell::platform
