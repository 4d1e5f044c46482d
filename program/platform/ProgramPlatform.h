#pragma once
// What the program sets up around its windows before the start-up runs: the machine it is
// installed on, Qt's loop draining the os/ queue, the screen size os/ reports, the automation.
#include <QApplication>
#include <memory>

#include "program/platform/Automation.h"
#include "program/platform/frmMain.h"

namespace vantrell::program {

// Before the QApplication: the machine of the program's own image when it lies in one (and no
// machine was chosen), and the Qt settings the platform needs.
void PrepareProcess();

class ProgramPlatform {
public:
    explicit ProgramPlatform(QApplication& app);
    ~ProgramPlatform();
    // Offers the main window's movies (and the popups') to the automation and starts it.
    bool StartAutomation(frmMain& main, std::function<void()> quit);
    AutomationHooks& Hooks() { return hooks_; }

private:
    AutomationHooks hooks_;
    std::unique_ptr<AutomationServer> automation_;
};

}  // namespace vantrell::program
