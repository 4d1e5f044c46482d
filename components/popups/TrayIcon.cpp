#include "components/popups/TrayIcon.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace vantrell::popups {

namespace {
constexpr int kWidth = 220;
constexpr int kHeight = 36;
TrayFallbackWindow* gStandIn = nullptr;
}  // namespace

QRect TrayFallbackWindow::ShownArea() {
    return gStandIn != nullptr && gStandIn->isVisible() ? gStandIn->geometry() : QRect();
}

TrayFallbackWindow::~TrayFallbackWindow() {
    if (gStandIn == this) gStandIn = nullptr;
}

TrayFallbackWindow::TrayFallbackWindow() {
    // Frameless, above other windows and never taking the focus, so showing it does not pull
    // keyboard input from the window the user works in.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // It sits 8 px in from the bottom-right corner of the available area. For a 1920x1040 area
        // at the origin: x = 1919 - 220 - 8 = 1691, y = 1039 - 36 - 8 = 995. Without a primary
        // screen it keeps Qt's default place.
        move(area.right() - kWidth - 8, area.bottom() - kHeight - 8);
    }
    // Created after resize and move because HostedWindow copies the widget's current position and
    // size into the os/ record. Parent 0 makes it a top-level os/ window.
    hosted_ = std::make_unique<ui::HostedWindow>(this, "VantrellTrayIcon", 0, "");
    gStandIn = this;
}

void TrayFallbackWindow::SetIcon(const QIcon& icon) {
    icon_ = icon;
    update();
}

void TrayFallbackWindow::SetTip(const QString& tip) {
    tip_ = tip;
    setToolTip(tip);
    // The tip also becomes the os/ window text, as Latin-1 bytes, so os/ code reading the window
    // text sees it.
    win::SetWindowText(hosted_->Hwnd(), tip.toLatin1().constData());
    update();
}

void TrayFallbackWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x0f, 0x22, 0x36));
    p.setBrush(QColor(0x17, 0x32, 0x4d));
    // Shrunk by one pixel so the 1 px frame lies inside the widget.
    p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 6, 6);
    // A 20x20 box, vertically centred: with a height of 36 its top is at (36 - 20) / 2 = 8.
    const QRect iconBox(8, (height() - 20) / 2, 20, 20);
    if (!icon_.isNull()) {
        icon_.paint(&p, iconBox);
    } else {
        // Without an icon, a teal dot stands in its place.
        p.setBrush(QColor(0x13, 0xa8, 0x9e));
        p.setPen(Qt::NoPen);
        p.drawEllipse(iconBox);
    }
    p.setPen(QColor(0xe8, 0xf0, 0xf7));
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    // The text runs from x = 36 to 8 px short of the right edge and is elided to width - 44, which
    // is 176 px at the default width.
    p.drawText(rect().adjusted(36, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(tip_, Qt::ElideRight, width() - 44));
}

void TrayFallbackWindow::mousePressEvent(QMouseEvent* event) {
    // Only left and right presses are reported, and on the press rather than the release; other
    // buttons emit nothing.
    if (event->button() == Qt::LeftButton) emit mouseEvent(1);
    if (event->button() == Qt::RightButton) emit mouseEvent(2);
}

TrayIcon::TrayIcon(bool forceFallback) {
    if (!forceFallback && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Trigger maps to 1 and Context to 2; any other activation reason emits nothing.
            if (reason == QSystemTrayIcon::Trigger) emit mouseEvent(1);
            if (reason == QSystemTrayIcon::Context) emit mouseEvent(2);
        });
        // The early return leaves exactly one of tray_ and fallback_ set, so each forwarder below
        // acts on one object.
        return;
    }
    fallback_ = std::make_unique<TrayFallbackWindow>();
    // A signal-to-signal connection: the window's clicks come out as TrayIcon's own mouseEvent.
    connect(fallback_.get(), &TrayFallbackWindow::mouseEvent, this, &TrayIcon::mouseEvent);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::SetIcon(const QIcon& icon) {
    if (tray_) tray_->setIcon(icon);
    if (fallback_) fallback_->SetIcon(icon);
}

void TrayIcon::SetTip(const QString& tip) {
    if (tray_) tray_->setToolTip(tip);
    if (fallback_) fallback_->SetTip(tip);
}

void TrayIcon::Show() {
    if (tray_) tray_->show();
    if (fallback_) fallback_->show();
}

void TrayIcon::Hide() {
    if (tray_) tray_->hide();
    if (fallback_) fallback_->hide();
}

}  // namespace vantrell::popups
