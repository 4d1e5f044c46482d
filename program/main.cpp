// Vantrell: the main window with its movies, started and ended by the shell.
#include <QApplication>
#include <QSessionManager>

#include "common/ErrorTrap.h"
#include "components/qtui/UiLoop.h"
#include "os/ComApartment.h"
#include "os/WindowServer.h"
#include "program/platform/ProgramFolder.h"
#include "program/platform/ProgramPlatform.h"
#include "program/platform/frmMain.h"
#include "program/shell/ComShellEngine.h"
#include "program/shell/OS_Version.h"
#include "program/shell/ShellSettingsStore.h"
#include "program/shell/SingleInstance.h"
#include "program/shell/TrayMenuModel.h"
#include "program/shell/frmMain.h"
#include "program/shell/modMain.h"
#include "program/shell/qt/QtMainWindow.h"
#include "program/shell/qt/QtPopupView.h"
#include "program/shell/qt/QtTimerService.h"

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
    program::ProgramPlatform platform(app);
    win::CoInitialize(nullptr);
    modMain::SetMessagePump({[] { ui::PumpMessages(); }, WaitForInput});
    const std::string folder = program::ProgramFolder();
    modMain::SetAppPath(folder);
    // Only this program may talk to our text box.
    win::SetWindowServerPeerCheck(shell::IsSameProgram);

    program::frmMain form(folder);
    shell::QtMainWindow window(form);
    shell::QtTimerService timers;
    shell::ComShellEngine engine;
    shell::ShellSettingsStore settings(engine, form.txtMonitor());
    shell::TrayMenuModel tray;
    shell::SingleInstance instance;
    SetErrorReporter([&engine](const win::RuntimeError& error, const std::string& method, const std::string& extra) {
        engine.LoggError(error, method, extra);
    });

    int exitCode = 0;
    bool ended = false;
    shell::ShellParts parts;
    parts.window = &window;
    parts.timers = &timers;
    parts.popups = shell::QtPopupView::Factory(folder);
    parts.engine = &engine;
    parts.settings = &settings;
    parts.tray = &tray;
    parts.instance = &instance;
    parts.windows9x = modMain::GetOSPlatform() == 0;
    parts.windowsMe = OS_Version::OSVersionCode() == 4;
    parts.endProcess = [&](int code) {
        exitCode = code;
        ended = true;
        ui::AbandonNestedLoops();
        app.exit(code);
    };
    shell::frmMain shell(parts);

    form.Flash()->SetFSCommandHandler(
        [&shell](const std::string& command, const std::string& args) { shell.Flash_FSCommand(command, args); });
    form.Flash2()->SetFSCommandHandler(
        [&shell](const std::string& command, const std::string& args) { shell.Flash2_FSCommand(command, args); });
    // A close from outside and the end of the desktop session take the orderly way out.
    QObject::connect(&form, &program::frmMain::closeRequested, [&shell] { shell.QueryUnload(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [&shell](QSessionManager&) { shell.QueryUnload(); });

    program::AutomationHooks& hooks = platform.Hooks();
    hooks.tray = [&shell](int button) {
        if (button == 1) shell.Menu().SysTray_RestoreClick(1);
        else shell.Menu().SysTray_MenuClick(2);
        return true;
    };
    hooks.menu = [&shell](const std::string& item) { return shell.Menu().Click(item); };
    hooks.quit = [&shell] { shell.Menu().Click("mnuExit"); };
    platform.StartAutomation(form, [] {});

    if (!shell.Form_Load(CommandLine(argc, argv)) || ended) {
        win::CoUninitialize();
        return exitCode;
    }
    const int code = app.exec();
    win::CoUninitialize();
    return ended ? exitCode : code;
}
