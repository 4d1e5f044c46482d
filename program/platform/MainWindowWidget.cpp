#include "program/platform/MainWindowWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include "components/qtui/LoadPicture.h"

namespace vantrell::platform {

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 420;
// The work area of the main movie, where the scan movie is shown over it.
const QRect kScanArea(150, 36, 490, 384);
}  // namespace

MainWindowWidget::MainWindowWidget(const std::string& programFolder) : folder_(programFolder) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Vantrell"));
    setFixedSize(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    }
    hosted_ = std::make_unique<ui::HostedWindow>(this, "VantrellMainForm", 0, "Vantrell");
    setWindowIcon(QIcon(ui::LoadPicture(folder_ + "\\Vantrell.png")));

    flash_ = std::make_unique<player::QuickPlayer>(this, hosted_->Hwnd());
    flash_->Widget()->setGeometry(0, 0, kWidth, kHeight);

    scanning_ = new QWidget(this);
    scanning_->setGeometry(kScanArea);
    scanningHosted_ = std::make_unique<ui::HostedWindow>(scanning_, "VantrellFrame", hosted_->Hwnd(), "");
    flash2_ = std::make_unique<player::QuickPlayer>(scanning_, scanningHosted_->Hwnd());
    flash2_->Widget()->setGeometry(0, 0, kScanArea.width(), kScanArea.height());
    scanning_->hide();
    flash_->Widget()->setFocus();

    // The text box lives in the window table only: nothing of it is ever drawn.
    monitorBox_ = new QWidget(this);
    monitorBox_->hide();
    monitor_ = std::make_unique<ui::HostedWindow>(monitorBox_, "Edit", hosted_->Hwnd(), "");
    // The window's clicks and keys pass here first, and the scan frame's coming and going.
    qApp->installEventFilter(this);
}

MainWindowWidget::~MainWindowWidget() {
    qApp->removeEventFilter(this);
    // Players and their windows before the form's own window.
    flash2_.reset();
    flash_.reset();
    monitor_.reset();
    scanningHosted_.reset();
}

bool MainWindowWidget::LoadMovies() {
    if (beforeLoad) beforeLoad(*flash_);
    const bool main = flash_->LoadMovie(0, folder_ + "\\Main.swf");
    if (QQuickItem* movie = flash_->Widget()->rootObject())
        QQmlProperty(movie, QStringLiteral("page")).connectNotifySignal(this, SLOT(PageTurned()));
    // The scan movie stays hidden until a scan: it loads once the main movie is on screen, so the
    // window shows sooner. What the program sets on it meanwhile is kept for it.
    if (isVisible()) {
        if (beforeLoad) beforeLoad(*flash2_);
        return flash2_->LoadMovie(0, folder_ + "\\scan.swf") && main;
    }
    auto* window = flash_->Widget()->quickWindow();
    scanPending_ = QObject::connect(window, &QQuickWindow::afterRendering, this, [this] {
        QObject::disconnect(scanPending_);
        LoadScanMovie();
    }, Qt::QueuedConnection);
    // A window started hidden draws nothing: the scan movie then loads a little later anyway.
    QTimer::singleShot(1000, this, [this] { LoadScanMovie(); });
    return main;
}

bool MainWindowWidget::LoadScanMovie() {
    QObject::disconnect(scanPending_);
    if (flash2_->Movie() == folder_ + "\\scan.swf") return flash2_->Error().isEmpty();
    if (beforeLoad) beforeLoad(*flash2_);
    return flash2_->LoadMovie(0, folder_ + "\\scan.swf");
}

void MainWindowWidget::HoldClicks() {
    hold_.Start();
    hold_.HoldKeys();
}

int MainWindowWidget::ClicksHeldFor() const { return hold_.Remaining(); }

int ClicksHeldFor(const QWidget* widget) {
    const auto* window = widget != nullptr ? qobject_cast<const MainWindowWidget*>(widget->window()) : nullptr;
    return window != nullptr ? window->ClicksHeldFor() : 0;
}

bool MainWindowWidget::eventFilter(QObject* watched, QEvent* event) {
    // Held where the window system hands the input to the window, before any control sees it (a
    // press passed on to a control would move the keyboard to it).
    if (watched == windowHandle() && hold_.Held(event)) return true;
    if (watched != scanning_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) HoldClicks();
    if (event->type() == QEvent::Show) flash2_->Widget()->setFocus();
    // Back to the main movie, unless the page that came took the keyboard (the results grid).
    if (event->type() == QEvent::Hide) {
        QWidget* now = focusWidget();
        if (now == nullptr || now == scanning_ || scanning_->isAncestorOf(now)) flash_->Widget()->setFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindowWidget::closeEvent(QCloseEvent* event) {
    // The window closes only through the program's orderly exit.
    event->ignore();
    emit closeRequested();
}

}  // namespace vantrell::platform
