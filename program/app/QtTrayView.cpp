/*
 * Passes the shell's tray calls on to the platform's tray icon and popup menu. Captions and the
 * tip are converted as Latin-1. Menu items are addressed by name, and a separator's name is not
 * passed on. Popup opens the menu at the cursor.
 */
#include "program/app/QtTrayView.h"

#include <QCursor>

namespace vantrell::shell {

QtTrayView::QtTrayView(popups::TrayIcon& tray, popups::PopupMenu& menu) : tray_(tray), menu_(menu) {}

void QtTrayView::SetTip(const std::string& sTip) { tray_.SetTip(QString::fromLatin1(sTip.c_str())); }

void QtTrayView::SetInTray(bool bInTray) {
    if (bInTray) tray_.Show();
    else tray_.Hide();
}

void QtTrayView::AddItem(const std::string& sName, const std::string& sCaption, bool bCheckItem) {
    menu_.AddItem(sName, QString::fromLatin1(sCaption.c_str()), bCheckItem);
}

void QtTrayView::AddSeparator(const std::string&) { menu_.AddSeparator(); }

void QtTrayView::SetCaption(const std::string& sName, const std::string& sCaption) {
    menu_.SetCaption(sName, QString::fromLatin1(sCaption.c_str()));
}

void QtTrayView::SetChecked(const std::string& sName, bool bChecked) { menu_.SetChecked(sName, bChecked); }

void QtTrayView::SetEnabled(const std::string& sName, bool bEnabled) { menu_.SetEnabled(sName, bEnabled); }

std::string QtTrayView::Popup() {
    // The menu opens where the mouse is at the time of the call. The choice is not read here, so
    // the empty text is returned.
    menu_.Popup(QCursor::pos());
    return "";
}

}  // namespace vantrell::shell
