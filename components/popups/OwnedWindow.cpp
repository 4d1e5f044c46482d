/*
 * Helpers that popups share for placement and focus: the screen rectangle from system metrics,
 * clamping a rectangle into bounds, centring on an owner window, and returning the keyboard to the
 * window that had it.
 */
#include "components/popups/OwnedWindow.h"

#include <QApplication>
#include <algorithm>

namespace vantrell::popups {

QRect Screen() {
    return QRect(0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN));
}

QRect Within(QRect area, const QRect& bounds) {
    // An area 200 wide at x=900 within 0..1023 moves to min(900, 824) = 824. An area wider than
    // the bounds ends at the left edge, because max wins.
    area.moveLeft(std::max(bounds.left(), std::min(area.left(), bounds.right() + 1 - area.width())));
    area.moveTop(std::max(bounds.top(), std::min(area.top(), bounds.bottom() + 1 - area.height())));
    return area;
}

QRect CenteredOn(win::HWND owner, QSize size) {
    win::RECT area{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    if (owner != 0) win::GetWindowRect(owner, &area);
    const int x = area.left + (area.right - area.left - size.width()) / 2;
    const int y = area.top + (area.bottom - area.top - size.height()) / 2;
    return QRect(QPoint(x, y), size);
}

void GiveKeyboardBack(const QPointer<QWidget>& before, const QWidget* going) {
    if (before.isNull() || before == going || !before->isVisible()) return;
    QWidget* active = QApplication::activeWindow();
    // Reactivates only when no window is active or the leaving one still is. A window that took
    // the keyboard meanwhile keeps it.
    if (active == nullptr || active == going) before->activateWindow();
}

}  // namespace vantrell::popups
