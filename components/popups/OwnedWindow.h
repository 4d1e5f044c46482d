#pragma once
// What the popups and the folder picker do alike as windows over an owner: they stand centred on
// it within the screen, and give the keyboard back as they go. Used only in this folder.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "os/windows/Windows.h"

namespace vantrell::popups {

QRect Screen();
// `area` moved (not resized) so that it lies within `bounds` as far as it fits.
QRect Within(QRect area, const QRect& bounds);
// A window of `size` centred on `owner` (its os/ window), or on the screen when there is none;
// not yet kept within the screen.
QRect CenteredOn(win::HWND owner, QSize size);
// `before`, the window that had the keyboard before `going` took it, gets it back, unless it has
// gone or another window has taken the keyboard meanwhile: without a window manager nobody else
// would give it, and the keys would go nowhere.
void GiveKeyboardBack(const QPointer<QWidget>& before, const QWidget* going);

}  // namespace vantrell::popups
