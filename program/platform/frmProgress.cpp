/*
 * Builds the progress window, laid out in twips converted to pixels, which paints its own
 * background and gets an os/ window hosted on it last. ShowOver centres it over the owner's os/
 * window rectangle or, with no owner, over the screen size from the system metrics, then shows and
 * raises it. CloseMe hands the window to `parkForUnload` when that is set; otherwise it only hides
 * it.
 */
#include "program/platform/frmProgress.h"

#include <QLinearGradient>
#include <QPainter>

#include "os/windows/Windows.h"

namespace vantrell::platform {

namespace {
// Twips at 15 a pixel.
constexpr int Px(int twips) { return twips / 15; }
}  // namespace

frmProgress::frmProgress()
    : lblTitle_(new QLabel(this)), lblContent_(new QLabel(this)), bar_(new QProgressBar(this)) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // 6135 / 15 = 409 wide and 2085 / 15 = 139 high; integer division drops remainders, so Px(255)
    // is 17.
    setFixedSize(Px(6135), Px(2085));
    lblTitle_->setGeometry(Px(285), Px(330), Px(5130), Px(255));
    lblTitle_->setStyleSheet(QStringLiteral("color: black; background: transparent; font-weight: bold;"));
    lblContent_->setGeometry(Px(465), Px(690), Px(5130), Px(555));
    lblContent_->setStyleSheet(QStringLiteral("color: rgb(64, 64, 64); background: transparent;"));
    lblContent_->setWordWrap(true);
    bar_->setGeometry(Px(315), Px(1410), Px(5535), Px(240));
    bar_->setTextVisible(false);
    bar_->setStyleSheet(QStringLiteral("QProgressBar { background: white; border: 1px solid #9fb4c8; }"
                                       "QProgressBar::chunk { background: #13a89e; }"));
    lblTitle_->clear();
    lblContent_->clear();
    hosted_ = std::make_unique<ui::HostedWindow>(this, "VantrellProgress", 0, "");
}

frmProgress::~frmProgress() = default;

void frmProgress::ShowOver(win::HWND owner) {
    win::RECT area{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    if (owner != 0) win::GetWindowRect(owner, &area);
    // Example: a 1024 x 768 screen with no owner gives left (1024 - 409) / 2 = 307 and top (768 -
    // 139) / 2 = 314.
    move(area.left + (area.right - area.left - width()) / 2, area.top + (area.bottom - area.top - height()) / 2);
    show();
    raise();
}

void frmProgress::CloseMe() {
    // An empty std::function tests false, so an owner that gave no callback gets a plain hide.
    if (parkForUnload) {
        parkForUnload(this);
    } else {
        hide();
    }
}

void frmProgress::paintEvent(QPaintEvent*) {
    // The background picture: a light panel with the product's band along the top.
    QPainter p(this);
    // The gradient runs from the top edge to the bottom edge, lighter above.
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, QColor(0xf4, 0xf7, 0xfa));
    fill.setColorAt(1, QColor(0xe2, 0xe9, 0xf0));
    p.fillRect(rect(), fill);
    // A 14-pixel band across the top, then a 2-pixel line directly below it at y 14.
    p.fillRect(QRect(0, 0, width(), 14), QColor(0x17, 0x32, 0x4d));
    p.fillRect(QRect(0, 14, width(), 2), QColor(0x13, 0xa8, 0x9e));
    p.setPen(QColor(0x0f, 0x22, 0x36));
    // The rectangle is shrunk by one pixel on the right and bottom so the outline's far edges fall
    // inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vantrell::platform
