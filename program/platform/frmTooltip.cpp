/*
 * Builds a tooltip window that follows the cursor. Its text sits in a label offset by the margin,
 * and the window is sized to the label plus the margin on each side. ShowTip places it just below
 * the cursor, pulls it back inside the screen and shows it without taking focus. Moving the mouse
 * over the label hides it, and a close request only hides it too. The text and font setters resize
 * the label at once, but the window takes the new size only at the next UpdatePos, or at a ShowTip
 * while it is hidden.
 */
#include "program/platform/frmTooltip.h"

#include <QCloseEvent>
#include <QPainter>

#include "os/windows/Windows.h"

namespace vantrell::platform {

frmTooltip::frmTooltip() : lblTip_(new QLabel(this)) {
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    setPalette(QPalette(QColor(0xff, 0xff, 0xe1)));
    lblTip_->setAttribute(Qt::WA_TranslucentBackground);
    lblTip_->setMouseTracking(true);
    lblTip_->installEventFilter(this);
    setMouseTracking(true);
    resize(96, 16);
    // Places the label 3 pixels in from the window's top-left corner.
    SetMargin(3);
    hosted_ = std::make_unique<ui::HostedWindow>(this, "VantrellTooltip", 0, "");
}

frmTooltip::~frmTooltip() = default;

void frmTooltip::SetText(const QString& sText) {
    lblTip_->setText(sText);
    // The label must fit its text, since UpdatePos sizes the window from the label's width and
    // height.
    lblTip_->adjustSize();
}

void frmTooltip::SetMargin(int sNum) {
    margin_ = sNum;
    lblTip_->move(margin_, margin_);
}

void frmTooltip::SetToolFont(const QString& sFont) {
    QFont f = lblTip_->font();
    f.setFamily(sFont);
    lblTip_->setFont(f);
    lblTip_->adjustSize();
}

QColor frmTooltip::ToolForeColor() const { return lblTip_->palette().color(QPalette::WindowText); }

void frmTooltip::SetToolForeColor(const QColor& lColor) {
    QPalette p = lblTip_->palette();
    p.setColor(QPalette::WindowText, lColor);
    lblTip_->setPalette(p);
}

QColor frmTooltip::ToolBackColor() const { return palette().color(QPalette::Window); }

void frmTooltip::SetToolBackColor(const QColor& lColor) {
    QPalette p = palette();
    p.setColor(QPalette::Window, lColor);
    setPalette(p);
}

void frmTooltip::SetToolFontBold(bool bBold) {
    QFont f = lblTip_->font();
    f.setBold(bBold);
    lblTip_->setFont(f);
    lblTip_->adjustSize();
}

void frmTooltip::SetToolFontItalic(bool bItalic) {
    QFont f = lblTip_->font();
    f.setItalic(bItalic);
    lblTip_->setFont(f);
    lblTip_->adjustSize();
}

void frmTooltip::SetToolFontSize(int nFont) {
    // A size of zero or less is ignored and keeps the current font.
    if (nFont <= 0) return;
    QFont f = lblTip_->font();
    f.setPointSize(nFont);
    lblTip_->setFont(f);
    lblTip_->adjustSize();
}

void frmTooltip::UpdatePos() {
    win::POINT cursor;
    win::GetCursorPos(&cursor);
    // Example: cursor at (500, 300), label 80 x 14, margin 3 gives a window at (498, 318) sized 86
    // x 20.
    setGeometry(cursor.x - 2, cursor.y + 18, lblTip_->width() + 2 * margin_, lblTip_->height() + 2 * margin_);
}

void frmTooltip::ShowTip() {
    // A tip already shown is not moved again, and empty text is never shown.
    if (isVisible() || lblTip_->text().isEmpty()) return;
    UpdatePos();
    const int screenWidth = win::GetSystemMetrics(win::SM_CXSCREEN);
    const int screenHeight = win::GetSystemMetrics(win::SM_CYSCREEN);
    int left = x(), top = y();
    // Example: screen width 1024, left 1000 and width 86 pulls left back to 938, so the right edge
    // touches the screen edge.
    if (left + width() > screenWidth) left = screenWidth - width();
    if (top + height() > screenHeight) top = screenHeight - height();
    move(left, top);
    show();
    raise();
}

void frmTooltip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    // The light top and left lines with the shadow right and bottom lines give a raised edge.
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 0, w, 0);
    p.drawLine(0, 0, 0, h);
    p.setPen(palette().color(QPalette::Shadow));
    p.drawLine(w - 1, 0, w - 1, h);
    p.drawLine(0, h - 1, w, h - 1);
}

bool frmTooltip::eventFilter(QObject* watched, QEvent* event) {
    // Returning false lets the label still get the mouse move after the tip hides.
    if (watched == lblTip_ && event->type() == QEvent::MouseMove) hide();
    return false;
}

void frmTooltip::closeEvent(QCloseEvent* event) {
    // The close is ignored so the window survives and can be shown again with ShowTip.
    hide();
    event->ignore();
}

}  // namespace vantrell::platform
