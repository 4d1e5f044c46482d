#include "program/platform/ProgramPlatform.h"

#include <QQuickWindow>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "components/popups/FolderPicker.h"
#include "components/popups/PopupWindow.h"
#include "components/popups/ToolTipWindow.h"
#include "components/qtui/UiLoop.h"
#include "components/qtui/WindowCursor.h"
#include "os/machine/Machine.h"
#include "program/platform/ProgramFolder.h"

namespace vantrell::platform {

namespace {

bool Offscreen() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform != nullptr && std::string(platform) == "offscreen";
}

// The moment of the first frame is taken as it is drawn; the quit comes after it.
void QuitWhenShown() {
    static bool printed = false;
    if (printed) return;
    printed = true;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("shown %lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    std::fflush(stdout);
    QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
}

}  // namespace

void PrepareProcess() {
    if (std::getenv("VANTRELL_MACHINE") == nullptr) {
        const auto machine = win::MachineOfCurrentImage();
        if (!machine.empty()) win::UseMachine(machine);
    }
    // Without a GPU (offscreen, a bare X server) the movies are drawn by Qt Quick's software
    // renderer, which also lets a window be pictured.
    if (Offscreen()) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

ProgramPlatform::ProgramPlatform(QApplication& app) {
    app.setApplicationName(QStringLiteral("Vantrell"));
    app.setQuitOnLastWindowClosed(false);
    ui::AttachMessageQueue();
    ui::NameEveryWindowsCursor();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        win::SetScreenSize(screen->geometry().width(), screen->geometry().height());
    win::SetToolTipView(std::make_shared<popups::QtToolTipView>());
    // Message boxes and the folder picker are real dialogs for a person at the screen; a run
    // without one (offscreen, driven by uictl) keeps their default answers, as nobody could answer.
    if (!Offscreen()) win::SetUiServices(std::make_shared<popups::QtUiServices>());
    hooks_.heartbeat = [this] { return &heartbeat_; };
}

ProgramPlatform::~ProgramPlatform() {
    automation_.reset();
    // Its windows go before the QApplication does.
    win::SetToolTipView(nullptr);
    win::SetUiServices(nullptr);
}

void ProgramPlatform::OfferTray(popups::TrayIcon& tray, popups::PopupMenu& menu) {
    hooks_.tray = [&tray](int button) {
        tray.Click(button);
        return true;
    };
    hooks_.menu = [&menu](const std::string& item) { return menu.Choose(item); };
}

void ProgramPlatform::Show(MainWindowWidget& main) {
    const char* exitWhenShown = std::getenv("VANTRELL_EXIT_WHEN_SHOWN");
    if (exitWhenShown != nullptr && std::string(exitWhenShown) == "1") {
        QObject::connect(main.Flash()->Widget()->quickWindow(), &QQuickWindow::afterRendering, qApp,
                         [] { QuitWhenShown(); }, Qt::DirectConnection);
    }
    main.show();
}

bool ProgramPlatform::StartAutomation(MainWindowWidget& main, std::function<void()> quit) {
    if (!hooks_.movie) {
        hooks_.movie = [&main](const std::string& name) -> player::MoviePlayer* {
            if (name == "main") return main.Flash();
            if (name == "scan") return main.Flash2();
            popups::PopupWindow* popup = nullptr;
            if (name == "message") popup = popups::PopupWindow::Topmost(popups::PopupKind::Message);
            if (name == "alert") popup = popups::PopupWindow::Topmost(popups::PopupKind::Alert);
            return popup != nullptr ? popup->Flash() : nullptr;
        };
    }
    if (!hooks_.quit) hooks_.quit = std::move(quit);
    automation_ = std::make_unique<AutomationServer>(hooks_);
    const bool started = automation_->Start();
    const char* wanted = std::getenv("VANTRELL_AUTOMATION");
    automationListens_ = started && wanted != nullptr && std::string(wanted) == "1";
    return started;
}

bool ProgramPlatform::Answerable() const { return !Offscreen() || automationListens_; }

}  // namespace vantrell::platform
