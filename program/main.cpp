// Vantrell: the main window with its movies, started and ended by the shell.
#include <QApplication>
#include <QSessionManager>
#include <memory>


#include "common/ErrorTrap.h"
#include "components/qtui/LoadPicture.h"
#include "components/qtui/UiLoop.h"
#include "os/com/ComApartment.h"
#include "os/shell/Shell.h"
#include "os/windows/WindowServer.h"
#include "program/platform/ProgramFolder.h"
#include "program/platform/ProgramPlatform.h"
#include "program/platform/SplashWindow.h"
#include "program/platform/StartupWarmUp.h"
#include "program/platform/frmMain.h"
#include "program/platform/BrowseForFolder.h"
#include "program/platform/modHook.h"
#include "program/settings/ShieldAlerts.h"
#include "program/settings/modSettings.h"
#include "program/scan/ScanFront.h"
#include "program/engine/ComShellEngine.h"
#include "program/engine/ComToolEngine.h"
#include "program/shell/OS_Version.h"
#include "program/shell/SingleInstance.h"
#include "program/shell/frmMain.h"
#include "program/shell/modMain.h"
#include "program/shell/qt/QtMainWindow.h"
#include "program/shell/qt/QtPopupView.h"
#include "program/shell/qt/QtProgressView.h"
#include "program/shell/qt/QtResultsGridSlot.h"
#include "program/shell/qt/QtTimerService.h"
#include "program/shell/qt/QtTrayView.h"
#include "program/shell/pages/ProgramPages.h"
#include "program/platform/frmTooltip.h"
#include "program/tools/modPrivacy.h"
#include "program/tools/modToolsRemove.h"

namespace {

// The argument text after the program's own name, as one text.
std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

void WaitForInput(win::DWORD ms) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(ms));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vantrell;
    program::PrepareProcess();
    QApplication app(argc, argv);
    // Windows let go through deleteLater are deleted by the loop; a program that ends during its
    // start-up never runs it, so what is left goes here, after everything else.
    struct DeleteLeftWindows {
        ~DeleteLeftWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    } deleteLeftWindows;
    program::StartupWarmUp warmUp;
    program::ProgramPlatform platform(app);
    win::CoInitialize(nullptr);
    modMain::SetMessagePump({[] { ui::PumpMessages(); }, WaitForInput});
    const std::string folder = program::ProgramFolder();
    modMain::SetAppPath(folder);
    // Only this program may talk to our text box.
    win::SetWindowServerPeerCheck(shell::IsSameProgram);

    program::frmMain form(folder);
    std::unique_ptr<program::SplashWindow> splash;
    shell::QtMainWindow window(form);
    window.show = [&] { platform.Show(form); };
    window.showSplash = [&] {
        splash = std::make_unique<program::SplashWindow>(folder);
        splash->show();
    };
    window.hideSplash = [&] {
        if (splash) splash->deleteLater();
        splash.release();
    };
    shell::QtTimerService timers;
    shell::ComShellEngine engine;
    settings::SettingsHost settingsHost;
    settingsHost.SetMainVar = [&window](const std::string& name, const std::string& value) {
        window.Flash().SetVariable(name, value);
    };
    settingsHost.TextBox = [&form] { return form.txtMonitor(); };
    settingsHost.ScheduleOn = [&timers] { timers.SetEnabled(shell::ShellTimer::Schedule, true); };
    settingsHost.Run = [&form](const std::string& file, const std::string& args, const std::string& dir, int show) {
        win::ShellExecute(form.Hwnd(), "open", file.c_str(), args.c_str(), dir.c_str(), show);
    };
    settings::modSettings settings(engine, settingsHost, modMain::GetOSPlatform() == 0);
    // The tools' archives and removals, for the tools page and the shields' block action.
    modTools::ComToolEngine toolEngine;
    // A blocked helper object's or toolbar's module goes through the tools' removal.
    settings::ShieldAlerts shieldAlerts(settings, [&engine] { return engine.MonitorEng(); },
                                        [&form, &toolEngine](std::string& key, const std::string& id) {
                                            modTools::RemoveActiveX(toolEngine, key, id, form.Hwnd());
                                        });
    // The privacy boxes live only in the registry; the start-up reads them back into the movie.
    settings.Extensions().LoadPrivacySettings = [&window] {
        modPrivacy::LoadPrivacySettings(
            [&window](const std::string& name, const std::string& value) { window.Flash().SetVariable(name, value); });
    };
    popups::TrayIcon trayIcon;
    popups::PopupMenu trayMenu;
    trayIcon.SetIcon(QIcon(ui::LoadPicture(folder + "\\Tray.png")));
    shell::QtTrayView tray(trayIcon, trayMenu);
    shell::SingleInstance instance;
    SetErrorReporter([&engine](const win::RuntimeError& error, const std::string& method, const std::string& extra) {
        engine.LoggError(error, method, extra);
    });

    // The scan and results pages' findings and grid, and the progress window of their actions.
    scan::ScanFront scanFront;
    scanFront.progress = [&form] { return std::make_unique<shell::QtProgressView>(form.Hwnd()); };
    // The tooltip is made when it first shows.
    std::unique_ptr<program::frmTooltip> tip;

    int exitCode = 0;
    bool ended = false;
    shell::ShellParts parts;
    parts.pages = shell::ProgramPages(scanFront, settings, toolEngine);
    parts.browseForFolder = [&form](const std::string& title, const std::string& start) {
        return program::ShowBrowseForFolder(title, "", start, form.Hwnd(), true, false);
    };
    parts.showTip = [&tip](const std::string& text) {
        if (!tip) tip = std::make_unique<program::frmTooltip>();
        tip->SetText(QString::fromLocal8Bit(text.c_str()));
        tip->ShowTip();
    };
    parts.hideTip = [&tip] {
        if (tip) tip->HideTip();
    };
    parts.window = &window;
    parts.timers = &timers;
    parts.popups = shell::QtPopupView::Factory(folder, [&platform] { return platform.Answerable(); });
    parts.engine = &engine;
    parts.settings = &settings;
    parts.tray = &tray;
    parts.instance = &instance;
    parts.windows9x = modMain::GetOSPlatform() == 0;
    parts.windowsMe = OS_Version::OSVersionCode() == 4;
    parts.hook = [&form](bool on) { program::HookFlashWindow(program::FindFlashWindow(form.Hwnd()), on); };
    parts.endProcess = [&](int code) {
        exitCode = code;
        ended = true;
        ui::AbandonNestedLoops();
        app.exit(code);
    };
    shell::frmMain shell(parts);
    // The shields' alerts: their windows are the shell's.
    shieldAlerts.SetAlertWindows(
        [&shell](long type, const ALERT_INFO& alert, long buttons, long icon, const std::string& message,
                 const std::string& title, const std::string& left, const std::string& middle,
                 const std::string& right, const std::string& text, const std::string& key) {
            const size_t before = shell.Popups().LiveCount();
            shell.ShowAlert(type, alert, buttons, icon, message, title, left, middle, right, text, key);
            return shell.Popups().LiveCount() > before;
        },
        [&form] { win::SetWindowText(form.txtMonitor(), ""); });
    shell::QtResultsGridSlot gridSlot(scanFront, form, platform.Hooks());

    form.Flash()->SetFSCommandHandler(
        [&shell](const std::string& command, const std::string& args) { shell.Flash_FSCommand(command, args); });
    form.Flash2()->SetFSCommandHandler(
        [&shell](const std::string& command, const std::string& args) { shell.Flash2_FSCommand(command, args); });
    // A close from outside and the end of the desktop session take the orderly way out.
    QObject::connect(&form, &program::frmMain::closeRequested, [&shell] { shell.QueryUnload(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [&shell](QSessionManager&) { shell.QueryUnload(); });

    QObject::connect(&trayIcon, &popups::TrayIcon::mouseEvent, [&shell](int button) {
        shell.Menu().SysTray_RestoreClick(button);
        shell.Menu().SysTray_MenuClick(button);
    });
    trayMenu.onChosen = [&shell](const std::string& item) { shell.Menu().Click(item); };
    platform.OfferTray(trayIcon, trayMenu);
    platform.Hooks().quit = [&shell] { shell.Menu().Click("mnuExit"); };
    const std::string commandLine = CommandLine(argc, argv);
    // A second start hands over and ends before it opens anything of its own.
    if (!shell.SettleInstance(commandLine)) {
        win::CoUninitialize();
        return exitCode;
    }
    platform.StartAutomation(form, [] {});

    if (!shell.Form_Load(commandLine) || ended) {
        win::CoUninitialize();
        return exitCode;
    }
    const int code = app.exec();
    win::CoUninitialize();
    return ended ? exitCode : code;
}
