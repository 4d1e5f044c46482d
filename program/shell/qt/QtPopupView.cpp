#include "program/shell/qt/QtPopupView.h"

#include "program/shell/DragWindow.h"

namespace vantrell::shell {

QtPopupView::QtPopupView(PopupType type, const std::string& sProgramFolder)
    : window_(std::make_unique<popups::PopupWindow>(
          type == PopupType::Message ? popups::PopupKind::Message : popups::PopupKind::Alert, sProgramFolder)) {}

QtPopupView::~QtPopupView() {
    window_->hide();
    // The window may be inside its own event (a button's command): it goes once that returns.
    window_.release()->deleteLater();
}

void QtPopupView::Drag() { DragWindow(window_->Hwnd()); }

PopupFactory QtPopupView::Factory(const std::string& sProgramFolder) {
    return [sProgramFolder](PopupType type) -> std::unique_ptr<PopupView> {
        return std::make_unique<QtPopupView>(type, sProgramFolder);
    };
}

}  // namespace vantrell::shell
