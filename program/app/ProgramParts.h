#pragma once
// The program's parts on Qt, made in the order they need each other: the main form with its
// movies, the timers, the engine client, the settings, the tools' engine and the shields' alerts,
// the tray, the single instance, the scan pages' findings, the results grid, and last the shell
// (frmMain, the page host) over them. Each part is handed what it uses when it is made; Run
// carries the start-up through to the end of the program.
#include <QApplication>
#include <memory>
#include <string>

#include "components/popups/PopupMenu.h"
#include "components/popups/TrayIcon.h"
#include "program/engine/ComShellEngine.h"
#include "program/engine/ComToolEngine.h"
#include "program/platform/ProgramPlatform.h"
#include "program/platform/SplashWindow.h"
#include "program/platform/MainWindowWidget.h"
#include "program/platform/frmTooltip.h"
#include "program/scan/ScanFront.h"
#include "program/alerts/ShieldAlerts.h"
#include "program/settings/modSettings.h"
#include "program/shell/SingleInstance.h"
#include "program/shell/frmMain.h"
#include "program/app/QtMainWindowAdapter.h"
#include "program/app/QtResultsGridSlot.h"
#include "program/app/QtTimerService.h"
#include "program/app/QtTrayView.h"

namespace vantrell::shell {

class ProgramParts {
public:
    ProgramParts(QApplication& app, platform::ProgramPlatform& platform);
    ProgramParts(const ProgramParts&) = delete;
    ProgramParts& operator=(const ProgramParts&) = delete;

    // The single instance, the automation, the start-up, the loop; the program's exit code.
    int Run(const std::string& sCommandLine);

private:
    // What the shell is made from.
    ShellParts ForShell();
    // What the shields' alerts are made from. Their windows are the shell's, made after them:
    // no alert is shown before the shell has started the shields.
    alerts::AlertHandlerHost ForAlerts();
    // The movies' commands, the window's close, the tray: to the shell.
    void Attach();

    QApplication& app_;
    platform::ProgramPlatform& platform_;
    std::string folder_;
    platform::MainWindowWidget form_;
    std::unique_ptr<platform::SplashWindow> splash_;
    QtMainWindowAdapter window_;
    QtTimerService timers_;
    engine_client::ComShellEngine engine_;
    settings::modSettings settings_;
    engine_client::ComToolEngine toolEngine_;
    alerts::ShieldAlerts shieldAlerts_;
    popups::TrayIcon trayIcon_;
    popups::PopupMenu trayMenu_;
    QtTrayView tray_;
    SingleInstance instance_;
    // The scan and results pages' findings and grid.
    scan::ScanFront scanFront_;
    // The tooltip is made when it first shows.
    std::unique_ptr<platform::frmTooltip> tip_;
    QtResultsGridSlot gridSlot_;
    int exitCode_ = 0;
    bool ended_ = false;
    frmMain shell_;
};

}  // namespace vantrell::shell
