#pragma once
// A Qt widget that is also an os/ window: the handle has the widget's class name, its place in
// the window tree and a window procedure that can be replaced. os/ calls on the handle act on the
// widget (show, hide, move, size, WM_SETTEXT, the drag by WM_NCLBUTTONDOWN/HTCAPTION, WM_CLOSE),
// and the widget's own moves and shows are mirrored into the os/ record. The mouse over the widget
// moves the os/ cursor and reaches the window procedure as WM_MOUSEMOVE and WM_MOUSELEAVE, as a
// tooltip control watching the window needs.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "os/windows/Windows.h"

namespace vantrell::ui {

class HostedWindow : public QObject {
    Q_OBJECT
public:
    // `parent` 0 for a top-level window. The class is registered on first use with `classProc`
    // as its procedure (nullptr: the hosted default, HostedWindowProc).
    HostedWindow(QWidget* widget, const std::string& className, win::HWND parent, const std::string& title,
                 win::WNDPROC classProc = nullptr);
    ~HostedWindow() override;

    win::HWND Hwnd() const { return hwnd_; }
    QWidget* Widget() const { return widget_; }
    // Called on the window's thread after every WM_SETTEXT that reached the hosted procedure.
    void OnTextSet(std::function<void(const std::string&)> handler) { textHandler_ = std::move(handler); }

    // The hosted window of a handle of this process, or nullptr.
    static HostedWindow* FromHwnd(win::HWND hwnd);
    // Every hosted top-level window, in creation order.
    static std::vector<HostedWindow*> TopLevel();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // What the procedure does for a hosted window before the default procedure.
    static win::LRESULT HostedWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);

private:
    void StartDrag();
    void TrackMouse(QPoint local, QPoint global);

    QPointer<QWidget> widget_;
    win::HWND hwnd_ = 0;
    bool mirroring_ = false;
    bool dragging_ = false;
    QPoint dragOffset_;
    std::function<void(const std::string&)> textHandler_;
};

}  // namespace vantrell::ui
