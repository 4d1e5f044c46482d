#pragma once
// The program's parts on Qt, made in the order they need each other: the main form with its
// movies, the timers, the engine client, the settings and the shields' alerts, the tray, the
// single instance, the scan pages' findings, the tools' engine and the results grid. The shell
// (frmMain, the page host) is made over them and then attached; Run carries the start-up through
// to the end of the program.
#include <QApplication>
#include <memory>
#include <string>

#include "components/popups/PopupMenu.h"
#include "components/popups/TrayIcon.h"
#include "program/engine/ComShellEngine.h"
#include "program/engine/ComToolEngine.h"
#include "program/platform/ProgramPlatform.h"
#include "program/platform/SplashWindow.h"
#include "program/platform/MainWindow.h"
#include "program/platform/frmTooltip.h"
#include "program/scan/ScanFront.h"
#include "program/alerts/ShieldAlerts.h"
#include "program/settings/modSettings.h"
#include "program/shell/SingleInstance.h"
#include "program/shell/frmMain.h"
#include "program/shell/qt/QtMainWindow.h"
#include "program/shell/qt/QtResultsGridSlot.h"
#include "program/shell/qt/QtTimerService.h"
#include "program/shell/qt/QtTrayView.h"

namespace vantrell::shell {

class ProgramParts {
public:
    ProgramParts(QApplication& app, platform::ProgramPlatform& platform);
    ProgramParts(const ProgramParts&) = delete;
    ProgramParts& operator=(const ProgramParts&) = delete;

    // What the shell is made from.
    ShellParts ForShell();
    // The shell's windows of the alerts, the movies' commands, the window's close, the tray.
    void Attach(frmMain& shell);
    // The single instance, the automation, the start-up, the loop; the program's exit code.
    int Run(frmMain& shell, const std::string& sCommandLine);

private:
    QApplication& app_;
    platform::ProgramPlatform& platform_;
    std::string folder_;
    platform::MainWindow form_;
    std::unique_ptr<platform::SplashWindow> splash_;
    QtMainWindow window_;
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
};

}  // namespace vantrell::shell
