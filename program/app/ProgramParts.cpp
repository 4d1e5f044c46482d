#include "program/app/ProgramParts.h"

#include <QSessionManager>
#include <QTimer>

#include "common/ErrorTrap.h"
#include "components/popups/PopupWindow.h"
#include "components/qtui/LoadPicture.h"
#include "components/qtui/UiLoop.h"
#include "os/com/ComApartment.h"
#include "os/shell/Shell.h"
#include "os/windows/WindowServer.h"
#include "os/windows/Windows.h"
#include "program/platform/BrowseForFolder.h"
#include "program/platform/ProgramFolder.h"
#include "program/platform/modHook.h"
#include "program/modules/OS_Version.h"
#include "program/modules/modMain.h"
#include "program/app/ProgramPages.h"
#include "program/app/QtPopupView.h"
#include "program/app/QtProgressView.h"
#include "program/tools/modPrivacy.h"
#include "program/tools/modToolsRemove.h"
#include "program/tools/modToolsThreads.h"
#include "program/shell/MovieContract.h"

namespace vantrell::shell {

namespace {

void WaitForInput(win::DWORD ms) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(ms));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The program folder, with the process set up for it: the messages pumped through Qt's loop, and
// only this program talking to our text box.
std::string PrepareFolder() {
    modMain::SetMessagePump({[] { ui::PumpMessages(); }, WaitForInput});
    std::string folder = platform::ProgramFolder();
    modMain::SetAppPath(folder);
    win::SetWindowServerPeerCheck(IsSameProgram);
    return folder;
}

settings::SettingsHost SettingsHostOf(QtMainWindow& window, platform::MainWindow& form, QtTimerService& timers) {
    settings::SettingsHost host;
    host.SetMainVar = [&window](const std::string& name, const std::string& value) {
        window.Flash().SetVariable(name, value);
    };
    host.TextBox = [&form] { return form.txtMonitor(); };
    host.ScheduleOn = [&timers] { timers.SetEnabled(ShellTimer::Schedule, true); };
    host.Run = [&form](const std::string& file, const std::string& args, const std::string& dir, int show) {
        win::ShellExecute(form.Hwnd(), "open", file.c_str(), args.c_str(), dir.c_str(), show);
    };
    return host;
}

}  // namespace

ProgramParts::ProgramParts(QApplication& app, platform::ProgramPlatform& platform)
    : app_(app),
      platform_(platform),
      folder_(PrepareFolder()),
      form_(folder_),
      window_(form_),
      settings_(engine_, SettingsHostOf(window_, form_, timers_), modMain::GetOSPlatform() == 0),
      shieldAlerts_([this] { return engine_.MonitorEng(); }, ForAlerts()),
      tray_(trayIcon_, trayMenu_),
      gridSlot_(scanFront_, form_, platform.Hooks()),
      shell_(ForShell()) {
    window_.show = [this] { platform_.Show(form_); };
    window_.showSplash = [this] {
        splash_ = std::make_unique<platform::SplashWindow>(folder_);
        splash_->show();
    };
    window_.hideSplash = [this] {
        if (splash_) splash_->deleteLater();
        splash_.release();
    };
    trayIcon_.SetIcon(QIcon(ui::LoadPicture(folder_ + "\\Tray.png")));
    SetErrorReporter([this](const win::RuntimeError& error, const std::string& method, const std::string& extra) {
        engine_.LoggError(error, method, extra);
    });
    scanFront_.progress = [this] { return std::make_unique<QtProgressView>(form_.Hwnd()); };
    Attach();
}

alerts::AlertHandlerHost ProgramParts::ForAlerts() {
    alerts::AlertHandlerHost host;
    host.RemoveActiveX = [this](std::string& key, const std::string& id) {
        modTools::RemoveActiveX(toolEngine_, key, id, form_.Hwnd());
    };
    host.ReadList = [this](LIST_TYPE iList) { return settings_.ReadList(iList); };
    host.ShowAlert = [this](long type, const ALERT_INFO& alert, long buttons, long icon, const std::string& message,
                            const std::string& title, const std::string& left, const std::string& middle,
                            const std::string& right, const std::string& text, const std::string& key) {
        const size_t before = shell_.Popups().LiveCount();
        shell_.ShowAlert(type, alert, buttons, icon, message, title, left, middle, right, text, key);
        return shell_.Popups().LiveCount() > before;
    };
    host.ClearTextBox = [this] { win::SetWindowText(form_.txtMonitor(), ""); };
    host.AlertRoom = [] { return static_cast<size_t>(popups::PopupWindow::AlertPlaces()); };
    host.ShowWaiting = [](size_t waiting) {
        for (popups::PopupWindow* popup : popups::PopupWindow::Open())
            if (popup->Kind() == popups::PopupKind::Alert && popup->isVisible())
                popup->Flash()->SetVariable(movie::variable::waiting, std::to_string(waiting));
    };
    return host;
}

ShellParts ProgramParts::ForShell() {
    ShellParts parts;
    parts.pages = ProgramPages(scanFront_, settings_, toolEngine_);
    parts.browseForFolder = [this](const std::string& title, const std::string& start) {
        return platform::ShowBrowseForFolder(title, "", start, form_.Hwnd(), true, false);
    };
    parts.showTip = [this](const std::string& text) {
        if (!tip_) tip_ = std::make_unique<platform::frmTooltip>();
        tip_->SetText(QString::fromLocal8Bit(text.c_str()));
        tip_->ShowTip();
    };
    parts.hideTip = [this] {
        if (tip_) tip_->HideTip();
    };
    parts.window = &window_;
    parts.timers = &timers_;
    parts.popups = QtPopupView::Factory(folder_, [this] { return platform_.Answerable(); });
    parts.engine = &engine_;
    parts.settings = &settings_;
    parts.alerts = &shieldAlerts_;
    parts.shieldChanged = [this](const std::string& text) { shieldAlerts_.ShieldChanged(text); };
    // The privacy boxes live only in the registry; the start-up reads them back into the movie.
    parts.loadPrivacySettings = [this] {
        modPrivacy::LoadPrivacySettings(
            [this](const std::string& name, const std::string& value) { window_.Flash().SetVariable(name, value); });
    };
    parts.resumeThread = [](long id) { modTools::Thread_Resume(static_cast<win::DWORD>(id)); };
    parts.tray = &tray_;
    parts.instance = &instance_;
    parts.windows9x = modMain::GetOSPlatform() == 0;
    parts.windowsMe = OS_Version::OSVersionCode() == 4;
    parts.hook = [this](bool on) { platform::HookFlashWindow(platform::FindFlashWindow(form_.Hwnd()), on); };
    parts.endProcess = [this](int code) {
        exitCode_ = code;
        ended_ = true;
        ui::AbandonNestedLoops();
        app_.exit(code);
    };
    return parts;
}

void ProgramParts::Attach() {
    frmMain& shell = shell_;
    form_.Flash()->SetFSCommandHandler(
        [&shell](const std::string& command, const std::string& args) { shell.Flash_FSCommand(command, args); });
    form_.Flash2()->SetFSCommandHandler(
        [&shell](const std::string& command, const std::string& args) { shell.Flash2_FSCommand(command, args); });
    // A close from outside and the end of the desktop session take the orderly way out.
    QObject::connect(&form_, &platform::MainWindow::closeRequested, [&shell] { shell.QueryUnload(); });
    QObject::connect(&app_, &QGuiApplication::commitDataRequest, [&shell](QSessionManager&) { shell.QueryUnload(); });

    QObject::connect(&trayIcon_, &popups::TrayIcon::mouseEvent, [&shell](int button) {
        shell.Menu().SysTray_RestoreClick(button);
        shell.Menu().SysTray_MenuClick(button);
    });
    trayMenu_.onChosen = [&shell](const std::string& item) { shell.Menu().Click(item); };
    platform_.OfferTray(trayIcon_, trayMenu_);
    platform_.Hooks().quit = [&shell] { shell.Menu().Click("mnuExit"); };
}

int ProgramParts::Run(const std::string& sCommandLine) {
    frmMain& shell = shell_;
    // A second start hands over and ends before it opens anything of its own.
    if (!shell.SettleInstance(sCommandLine)) {
        win::CoUninitialize();
        return exitCode_;
    }
    platform_.StartAutomation(form_, [] {});

    if (!shell.Form_Load(sCommandLine) || ended_) {
        win::CoUninitialize();
        return exitCode_;
    }
    const int code = app_.exec();
    win::CoUninitialize();
    return ended_ ? exitCode_ : code;
}

}  // namespace vantrell::shell
