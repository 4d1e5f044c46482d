#pragma once
// The program's parts on Qt, made in the order they need each other: the main form with its
// movies, the timers, the engine client, the settings, the tools' engine and the shields' alerts,
// the tray, the single instance, the scan pages' findings, the results grid, and last the shell
// (frmMain, the page host) over them. Each part is handed what it uses when it is made; Run
// carries the start-up through to the end of the program.
#include <QApplication>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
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
    // What the settings model asks of the window, the timers and the system.
    class SettingsSide : public settings::SettingsHost {
    public:
        explicit SettingsSide(ProgramParts& parts) : p_(parts) {}
        void SetMainVar(const std::string& sName, const std::string& sValue) override;
        win::HWND TextBox() override;
        void ScheduleOn() override;
        void Run(const std::string& sFile, const std::string& sArgs, const std::string& sFolder, int iShow) override;
        void Priority(bool bHigh) override;

    private:
        ProgramParts& p_;
    };
    // What the shields' alerts ask. Their windows are the shell's, made after them: no alert is
    // shown before the shell has started the shields.
    class AlertSide : public alerts::AlertHandlerHost {
    public:
        explicit AlertSide(ProgramParts& parts) : p_(parts) {}
        void RemoveActiveX(std::string& sListKey, const std::string& sClassId) override;
        std::vector<std::string> ReadList(LIST_TYPE iList) override;
        bool ShowAlert(long ShowType, const ALERT_INFO& alert, long iNumberOfButtons, long miTYpe,
                       const std::string& sMessage, const std::string& sTitle, const std::string& sLeft,
                       const std::string& sMiddle, const std::string& sRight, const std::string& sAlertString,
                       const std::string& sAlertItem) override;
        void ClearTextBox() override;
        size_t AlertRoom() override;
        void ShowWaiting(size_t waiting) override;
        const LangMessages& Lang() override;
        void Later(std::function<void()> work) override;
        void WithdrawAlert(const std::string& sAlertString) override;

    private:
        ProgramParts& p_;
        QObject turns_;  // what is asked for a later turn goes with it
    };
    // What the shell asks of the program around it.
    class ShellSide : public ShellHost {
    public:
        explicit ShellSide(ProgramParts& parts) : p_(parts) {}
        void ShieldChanged(const std::string& sText) override;
        void LoadPrivacySettings() override;
        void ResumeThread(long lThreadId) override;
        void EndProcess(int iExitCode) override;
        win::SYSTEMTIME Now() override;
        bool Run(const std::string& sFile, const std::string& sArgs, const std::string& sFolder, int iShow) override;
        void Hook(bool bOn) override;
        std::string BrowseForFolder(const std::string& sTitle, const std::string& sStartFolder) override;
        void ShowTip(const std::string& sText) override;
        void HideTip() override;

    private:
        ProgramParts& p_;
    };

    // What the shell is made from.
    ShellParts ForShell();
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
    // Errors trapped anywhere go to the engine's log from here on; declared after the engine, the
    // reporter is taken away before the engine goes.
    ErrorReporterInstalled reporter_;
    SettingsSide settingsSide_{*this};
    settings::modSettings settings_;
    engine_client::ComToolEngine toolEngine_;
    AlertSide alertSide_{*this};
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
    ShellSide shellSide_{*this};
    frmMain shell_;
};

}  // namespace vantrell::shell
