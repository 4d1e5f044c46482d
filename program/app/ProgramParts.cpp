/*
 * Builds and wires the program's parts and runs it. The constructor makes the members with
 * callbacks into this object, and makes the shell from the parts ForShell gathers. The nested
 * sides reach the rest through p_ and turn the settings', alerts' and shell's requests into calls
 * on the form, the Flash window, the popups and the platform. Attach routes Flash commands, close
 * requests, the session's end and tray input to the shell. Run settles the instance, loads the
 * form and runs the event loop, releasing COM on every way out.
 */
#include "program/app/ProgramParts.h"

#include <QSessionManager>
#include <QTimer>
#include <cstdint>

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

// The program folder, with the process set up for it: only this program talks to our text box.
std::string PrepareFolder() {
    // The peer check is put in place as a side effect of building folder_.
    win::SetWindowServerPeerCheck(IsSameProgram);
    return platform::ProgramFolder();
}

}  // namespace

ProgramParts::ProgramParts(QApplication& app, platform::ProgramPlatform& platform)
    : app_(app),
      platform_(platform),
      folder_(PrepareFolder()),
      form_(folder_),
      window_(form_, {[this] { platform_.Show(form_); },
                      [this] {
                          // The splash is made and shown on request and held in splash_ until the
                          // third callback removes it.
                          splash_ = std::make_unique<platform::SplashWindow>(folder_);
                          splash_->show();
                      },
                      [this] {
                          if (splash_) splash_->deleteLater();
                          // deleteLater leaves the deletion to Qt, so release gives up ownership
                          // without a second delete; with no splash both calls do nothing.
                          splash_.release();
                      }}),
      reporter_([this](const win::RuntimeError& error, const std::string& method, const std::string& extra) {
          // Errors reported by the parts go to the engine's log along with the method name and the
          // extra text.
          engine_.LoggError(error, method, extra);
      }),
      settings_(engine_, settingsSide_, modMain::GetOSPlatform() == 0),
      shieldAlerts_([this] { return engine_.MonitorEng(); }, alertSide_),
      tray_(trayIcon_, trayMenu_),
      gridSlot_(scanFront_, settings_.Lang(), form_, platform.Hooks()),
      shell_(ForShell(), shellSide_) {
    trayIcon_.SetIcon(QIcon(ui::LoadPicture(folder_ + "\\Tray.png")));
    scanFront_.progress = [this] { return std::make_unique<QtProgressView>(form_.Hwnd()); };
    Attach();
}

void ProgramParts::SettingsSide::SetMainVar(const std::string& sName, const std::string& sValue) {
    p_.window_.Flash().SetVariable(sName, sValue);
}

win::HWND ProgramParts::SettingsSide::TextBox() { return p_.form_.txtMonitor(); }

void ProgramParts::SettingsSide::ScheduleOn() { p_.timers_.SetEnabled(ShellTimer::Schedule, true); }

void ProgramParts::SettingsSide::Run(const std::string& sFile, const std::string& sArgs, const std::string& sFolder,
                                     int iShow) {
    win::ShellExecute(p_.form_.Hwnd(), "open", sFile.c_str(), sArgs.c_str(), sFolder.c_str(), iShow);
}

void ProgramParts::SettingsSide::Priority(bool bHigh) {
    if (bHigh) modMain::RaisePriority();
    else modMain::RestorePriority();
}

void ProgramParts::AlertSide::RemoveActiveX(std::string& sListKey, const std::string& sClassId) {
    // The list key is passed by reference, so the removal may change it for the caller.
    modTools::RemoveActiveX(p_.toolEngine_, sListKey, sClassId, p_.form_.Hwnd());
}

std::vector<std::string> ProgramParts::AlertSide::ReadList(LIST_TYPE iList) { return p_.settings_.ReadList(iList); }

bool ProgramParts::AlertSide::ShowAlert(long ShowType, const ALERT_INFO& alert, long iNumberOfButtons, long miTYpe,
                                        const std::string& sMessage, const std::string& sTitle,
                                        const std::string& sLeft, const std::string& sMiddle,
                                        const std::string& sRight, const std::string& sAlertString,
                                        const std::string& sAlertItem) {
    // Whether a window came to exist is judged by the live popup count: 2 before and 3 after gives
    // true, while an alert the shell does not open leaves 2 and gives false.
    const size_t before = p_.shell_.Popups().LiveCount();
    p_.shell_.ShowAlert(ShowType, alert, iNumberOfButtons, miTYpe, sMessage, sTitle, sLeft, sMiddle, sRight,
                        sAlertString, sAlertItem);
    return p_.shell_.Popups().LiveCount() > before;
}

void ProgramParts::AlertSide::ClearTextBox() { win::SetWindowText(p_.form_.txtMonitor(), ""); }

size_t ProgramParts::AlertSide::AlertRoom() { return static_cast<size_t>(popups::PopupWindow::AlertPlaces()); }

const LangMessages& ProgramParts::AlertSide::Lang() { return p_.settings_.Lang(); }

void ProgramParts::AlertSide::ShowWaiting(size_t waiting) {
    // Only visible alert popups get the waiting count.
    for (popups::PopupWindow* popup : popups::PopupWindow::Open())
        if (popup->Kind() == popups::PopupKind::Alert && popup->isVisible())
            popup->Flash()->SetVariable(movie::variable::waiting, std::to_string(waiting));
}

// A zero timer runs the work on a later turn of the event loop; with turns_ as its context, the
// work does not run if turns_ is destroyed first.
void ProgramParts::AlertSide::Later(std::function<void()> work) { QTimer::singleShot(0, &turns_, std::move(work)); }

void ProgramParts::AlertSide::WithdrawAlert(const std::string& sAlertString) {
    p_.shell_.Popups().WithdrawAlert(sAlertString);
}

void ProgramParts::ShellSide::ShieldChanged(const std::string& sText) { p_.shieldAlerts_.ShieldChanged(sText); }

// The privacy boxes live only in the registry; the start-up reads them back into the movie.
void ProgramParts::ShellSide::LoadPrivacySettings() {
    modPrivacy::LoadPrivacySettings(p_.settings_.Lang(), [this](const std::string& name, const std::string& value) {
        p_.window_.Flash().SetVariable(name, value);
    });
}

void ProgramParts::ShellSide::ResumeThread(long lThreadId) {
    modTools::Thread_Resume(static_cast<win::DWORD>(lThreadId));
}

// ended_ and exitCode_ are set first, so Run still returns this code when the call comes before
// app_.exec(), where exit alone does nothing.
void ProgramParts::ShellSide::EndProcess(int iExitCode) {
    p_.exitCode_ = iExitCode;
    p_.ended_ = true;
    ui::AbandonNestedLoops();
    p_.app_.exit(iExitCode);
}

win::SYSTEMTIME ProgramParts::ShellSide::Now() {
    win::SYSTEMTIME t;
    win::GetLocalTime(&t);
    return t;
}

bool ProgramParts::ShellSide::Run(const std::string& sFile, const std::string& sArgs, const std::string& sFolder,
                                  int iShow) {
    const auto started =
        win::ShellExecute(p_.window_.Hwnd(), "open", sFile.c_str(), sArgs.c_str(), sFolder.c_str(), iShow);
    // ShellExecute reports success with a value above 32; a return of 2, for example, gives false.
    return reinterpret_cast<std::uintptr_t>(started) > 32;
}

void ProgramParts::ShellSide::Hook(bool bOn) {
    // The Flash window is looked up inside the main form on each call, then hooked or unhooked.
    platform::HookFlashWindow(platform::FindFlashWindow(p_.form_.Hwnd()), bOn);
}

std::string ProgramParts::ShellSide::BrowseForFolder(const std::string& sTitle, const std::string& sStartFolder) {
    return platform::ShowBrowseForFolder(sTitle, "", sStartFolder, p_.form_.Hwnd(), true, false);
}

void ProgramParts::ShellSide::ShowTip(const std::string& sText) {
    // The tooltip window is made on first use and kept for later tips.
    if (!p_.tip_) p_.tip_ = std::make_unique<platform::frmTooltip>();
    p_.tip_->SetText(QString::fromLocal8Bit(sText.c_str()));
    p_.tip_->ShowTip();
}

void ProgramParts::ShellSide::HideTip() {
    if (p_.tip_) p_.tip_->HideTip();
}

// Runs while shell_ is being built: it hands over the addresses of other members and reads
// settings_ for the language, so those members must already be built.
ShellParts ProgramParts::ForShell() {
    ShellParts parts;
    parts.pages = ProgramPages(scanFront_, settings_, toolEngine_);
    parts.window = &window_;
    parts.timers = &timers_;
    // The popups ask the platform on each use whether answers can be taken.
    parts.popups = QtPopupView::Factory(folder_, [this] { return platform_.Answerable(); });
    parts.engine = &engine_;
    parts.settings = &settings_;
    parts.lang = &settings_.Lang();
    parts.alerts = &shieldAlerts_;
    parts.tray = &tray_;
    parts.instance = &instance_;
    parts.windows9x = modMain::GetOSPlatform() == 0;
    parts.windowsMe = OS_Version::OSVersionCode() == 4;
    return parts;
}

void ProgramParts::Attach() {
    // Commands from the two Flash controls go to the shell's two separate handlers.
    frmMain& shell = shell_;
    form_.Flash()->SetFSCommandHandler(
        [&shell](const std::string& command, const std::string& args) { shell.Flash_FSCommand(command, args); });
    form_.Flash2()->SetFSCommandHandler(
        [&shell](const std::string& command, const std::string& args) { shell.Flash2_FSCommand(command, args); });
    // A close from outside and the end of the desktop session take the orderly way out.
    QObject::connect(&form_, &platform::MainWindowWidget::closeRequested, [&shell] { shell.QueryUnload(); });
    QObject::connect(&app_, &QGuiApplication::commitDataRequest, [&shell](QSessionManager&) { shell.QueryUnload(); });

    // Every tray click goes to both the restore handler and the menu handler with the same button.
    QObject::connect(&trayIcon_, &popups::TrayIcon::mouseEvent, [&shell](int button) {
        shell.Menu().SysTray_RestoreClick(button);
        shell.Menu().SysTray_MenuClick(button);
    });
    trayMenu_.onChosen = [&shell](const std::string& item) { shell.Menu().Click(item); };
    platform_.OfferTray(trayIcon_, trayMenu_);
    // A quit from the platform takes the same path as choosing Exit in the menu.
    platform_.Hooks().quit = [&shell] { shell.Menu().Click("mnuExit"); };
}

int ProgramParts::Run(const std::string& sCommandLine) {
    frmMain& shell = shell_;
    // A second start hands over and ends before it opens anything of its own.
    if (!shell.SettleInstance(sCommandLine)) {
        // COM is released on each of the three ways out of Run.
        win::CoUninitialize();
        return exitCode_;
    }
    platform_.StartAutomation(form_, [] {});

    // ended_ catches an EndProcess during Form_Load, which would otherwise leave the loop below to
    // run.
    if (!shell.Form_Load(sCommandLine) || ended_) {
        win::CoUninitialize();
        return exitCode_;
    }
    const int code = app_.exec();
    win::CoUninitialize();
    // After an EndProcess during the loop, its code is returned instead of exec's.
    return ended_ ? exitCode_ : code;
}

}  // namespace vantrell::shell
