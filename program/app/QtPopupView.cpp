/*
 * Wraps one platform popup window per view. The popup type chooses a message window or an alert
 * window, and the window's movie is handed the contract as soon as it is made. The factory holds
 * on to the program folder and the answerable test, so every popup it makes later gets the same
 * ones.
 */
#include "program/app/QtPopupView.h"

#include "program/shell/DragWindow.h"
#include "program/app/QtMovieContract.h"

namespace vantrell::shell {

QtPopupView::QtPopupView(PopupType type, const std::string& sProgramFolder, std::function<bool()> answerable)
    : window_(std::make_unique<popups::PopupWindow>(
          type == PopupType::Message ? popups::PopupKind::Message : popups::PopupKind::Alert, sProgramFolder)),
      answerable_(std::move(answerable)) {
    ShowMovieContract(*window_->Flash());
}

QtPopupView::~QtPopupView() {
    // The window may be inside its own event (a button's command): it goes once that returns.
    popups::PopupWindow::Retire(window_.release());
}

void QtPopupView::Drag() { DragWindow(window_->Hwnd()); }

PopupFactory QtPopupView::Factory(const std::string& sProgramFolder, std::function<bool()> answerable) {
    // The lambda keeps copies of the folder and the test, so the factory can be used after Factory
    // has returned.
    return [sProgramFolder, answerable](PopupType type) -> std::unique_ptr<PopupView> {
        return std::make_unique<QtPopupView>(type, sProgramFolder, answerable);
    };
}

}  // namespace vantrell::shell
