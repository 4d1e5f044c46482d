/*
 * Drives the platform's main form for the shell: showing and hiding it, bringing it forward,
 * dragging it, and passing on text that arrives in its monitor box. The constructor sets the movie
 * contract as the form's beforeLoad step. SetVisible runs the launch measure only the first time
 * the window is shown.
 */
#include "program/app/QtMainWindowAdapter.h"

#include <utility>

#include "os/windows/Windows.h"
#include "program/shell/DragWindow.h"
#include "program/app/QtMovieContract.h"

namespace vantrell::shell {

QtMainWindowAdapter::QtMainWindowAdapter(platform::MainWindowWidget& form, Showing showing)
    : form_(form), showing_(std::move(showing)) {
    form_.beforeLoad = ShowMovieContract;
}

void QtMainWindowAdapter::SetVisible(bool bVisible) {
    if (bVisible) {
        // The launch measure runs on the first show alone. A later show after a hide only shows
        // and raises the form.
        if (!shownOnce_ && showing_.show) showing_.show();
        shownOnce_ = true;
        form_.show();
        form_.raise();
    } else {
        form_.hide();
    }
}

void QtMainWindowAdapter::SetForeground() {
    form_.raise();
    form_.activateWindow();
}

void QtMainWindowAdapter::Drag() { DragWindow(form_.Hwnd()); }

void QtMainWindowAdapter::OnMonitorText(std::function<void(const std::string&)> handler) {
    win::SetEditChangeHandler(form_.txtMonitor(), [handler = std::move(handler)](win::HWND hwnd) {
        const std::string text = win::WindowText(hwnd);
        // Empty text, as after the box is cleared below, is not passed to the handler.
        if (text.empty()) return;
        handler(text);
        // The box is emptied once the text is handled, so the same text counts again next time.
        win::SetWindowText(hwnd, "");
    });
}

}  // namespace vantrell::shell
