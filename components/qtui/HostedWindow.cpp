/*
 * Pairs a QWidget with an os/ window handle and keeps the two in step in both directions. The
 * constructor registers the class once, creates the handle and files it by handle, and also in a
 * top-level list when it has no parent. The event filter copies the widget's shows, hides, moves
 * and sizes into os/ and feeds mouse motion to the window procedure, while HostedWindowProc
 * applies os/ messages to the widget. The mirroring_ flag is set around each copy so that a change
 * is not copied back the way it came.
 */
#include "components/qtui/HostedWindow.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QWindow>
#include <map>
#include <set>

#include "os/windows/WindowServer.h"

namespace vantrell::ui {

namespace {

// Only the UI thread creates, destroys and looks up hosted windows.
std::map<win::HWND, HostedWindow*>& Hosted() {
    static std::map<win::HWND, HostedWindow*> windows;
    return windows;
}
std::vector<HostedWindow*>& TopLevelList() {
    // Top-level windows in creation order; each destructor removes its own entry.
    static std::vector<HostedWindow*> windows;
    return windows;
}

void EnsureClass(const std::string& className, win::WNDPROC proc) {
    static std::set<std::string> registered;
    // insert fails for a name already seen, so each class name is registered at most once and a
    // later classProc for the same name is ignored.
    if (!registered.insert(className).second) return;
    win::WNDCLASSEX wc;
    wc.lpszClassName = className.c_str();
    wc.lpfnWndProc = proc != nullptr ? proc : &HostedWindow::HostedWindowProc;
    // A class that exists already (the built-in "Edit") keeps its own procedure.
    win::RegisterClassEx(&wc);
}

// Reads the 16-bit word as signed so positions left of or above the origin come back negative:
// 0xFFF6 gives -10.
int SignedWord(win::WORD w) { return static_cast<short>(w); }

}  // namespace

HostedWindow::HostedWindow(QWidget* widget, const std::string& className, win::HWND parent, const std::string& title,
                           win::WNDPROC classProc)
    : QObject(widget), widget_(widget) {
    EnsureClass(className, classProc);
    // A child window when a parent handle is given, otherwise a popup.
    const win::DWORD style = parent != 0 ? win::WS_CHILD : win::WS_POPUP;
    const QRect r(widget->pos(), widget->size());
    hwnd_ = win::CreateWindowEx(0, className.c_str(), title.c_str(), style, r.x(), r.y(), r.width(), r.height(), parent,
                                nullptr, nullptr, nullptr);
    Hosted()[hwnd_] = this;
    if (parent == 0) TopLevelList().push_back(this);
    if (parent == 0 && !title.empty()) widget->setWindowTitle(QString::fromStdString(title));
    // Set around ShowWindow so the WM_SHOWWINDOW it causes is not applied back to the widget.
    mirroring_ = true;
    if (widget->isVisible()) win::ShowWindow(hwnd_, win::SW_SHOW);
    mirroring_ = false;
    // Installed last: only changes made from here on are mirrored.
    widget->installEventFilter(this);
}

HostedWindow::~HostedWindow() {
    // Removed from the map before DestroyWindow, so messages sent while the handle is destroyed
    // find no object and go to DefWindowProc.
    Hosted().erase(hwnd_);
    std::erase(TopLevelList(), this);
    if (win::IsLocalWindow(hwnd_)) win::DestroyWindow(hwnd_);
}

HostedWindow* HostedWindow::FromHwnd(win::HWND hwnd) {
    const auto it = Hosted().find(hwnd);
    return it == Hosted().end() ? nullptr : it->second;
}

std::vector<HostedWindow*> HostedWindow::TopLevel() { return TopLevelList(); }

bool HostedWindow::eventFilter(QObject* watched, QEvent* event) {
    // Leaves events of other objects alone, and also events arriving once the handle is no longer
    // a local window.
    if (watched != widget_ || !win::IsLocalWindow(hwnd_)) return false;
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            if (!mirroring_) {
                mirroring_ = true;
                win::ShowWindow(hwnd_, event->type() == QEvent::Show ? win::SW_SHOW : win::SW_HIDE);
                mirroring_ = false;
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (!mirroring_) {
                mirroring_ = true;
                // Positions are the frame's, as move() takes them; sizes the client area's.
                const QPoint p = widget_->pos();
                const QSize z = widget_->size();
                // SWP_NOZORDER keeps the stacking order and SWP_NOACTIVATE the focus; only
                // position and size change.
                win::SetWindowPos(hwnd_, 0, p.x(), p.y(), z.width(), z.height(), win::SWP_NOZORDER | win::SWP_NOACTIVATE);
                mirroring_ = false;
            }
            break;
        case QEvent::MouseMove:
            if (dragging_) {
                // During a drag without a window manager, the window's top-left follows the cursor
                // minus the offset taken when the drag began, and the event is consumed.
                widget_->window()->move(QCursor::pos() - dragOffset_);
                return true;
            }
            TrackMouse(static_cast<QMouseEvent*>(event)->position().toPoint(),
                       static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::Enter:
            TrackMouse(static_cast<QEnterEvent*>(event)->position().toPoint(),
                       static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
            break;
        // Leaving the widget reaches the procedure as WM_MOUSELEAVE.
        case QEvent::Leave: win::SendMessage(hwnd_, win::WM_MOUSELEAVE, 0, 0); break;
        case QEvent::MouseButtonRelease:
            if (dragging_) {
                // The release ends the fallback drag and frees the mouse grab that StartDrag took.
                dragging_ = false;
                widget_->releaseMouse();
                return true;
            }
            break;
        default: break;
    }
    return false;
}

void HostedWindow::TrackMouse(QPoint local, QPoint global) {
    // Moves the os/ cursor to the global point, then sends the local point packed as two words.
    // For (5, -3) y becomes 0xFFFD, which SignedWord reads back as -3.
    win::SetCursorPos(global.x(), global.y());
    win::SendMessage(hwnd_, win::WM_MOUSEMOVE, 0,
                     win::MAKELPARAM(static_cast<win::WORD>(local.x()), static_cast<win::WORD>(local.y())));
}

void HostedWindow::StartDrag() {
    QWidget* top = widget_->window();
    // When startSystemMove succeeds, the window manager does the whole move and no grab is needed.
    if (top->windowHandle() != nullptr && top->windowHandle()->startSystemMove()) return;
    // No window manager to move it (offscreen, bare X): follow the mouse until the button is up.
    dragging_ = true;
    // With the cursor at (500,300) and the window at (450,280) the offset is (50,20), so a cursor
    // at (600,400) later puts the window at (550,380).
    dragOffset_ = QCursor::pos() - top->pos();
    widget_->grabMouse();
}

win::LRESULT HostedWindow::HostedWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    HostedWindow* self = FromHwnd(hwnd);
    // Unknown handles, and handles whose widget is already gone, get only the default processing.
    if (self == nullptr || self->widget_ == nullptr) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    QWidget* widget = self->widget_;
    switch (msg) {
        case win::WM_SHOWWINDOW:
            if (!self->mirroring_) {
                self->mirroring_ = true;
                widget->setVisible(wParam != 0);
                self->mirroring_ = false;
            }
            return 0;
        case win::WM_MOVE:
            if (!self->mirroring_) {
                self->mirroring_ = true;
                // The low word of lParam is x and the high word y, both read as signed so a window
                // can move off the top or left edge.
                widget->move(SignedWord(win::LOWORD(static_cast<std::uintptr_t>(lParam))),
                             SignedWord(win::HIWORD(static_cast<std::uintptr_t>(lParam))));
                self->mirroring_ = false;
            }
            return 0;
        case win::WM_SIZE:
            if (!self->mirroring_) {
                self->mirroring_ = true;
                // Sizes are taken unsigned, unlike the position words of WM_MOVE.
                widget->resize(win::LOWORD(static_cast<std::uintptr_t>(lParam)),
                               win::HIWORD(static_cast<std::uintptr_t>(lParam)));
                self->mirroring_ = false;
            }
            return 0;
        case win::WM_SETTEXT: {
            // The default procedure runs first, so os/ stores the text before the title and the
            // handler see it.
            const win::LRESULT result = win::DefWindowProc(hwnd, msg, wParam, lParam);
            // A null lParam counts as empty text.
            const std::string text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            if (widget->isWindow()) widget->setWindowTitle(QString::fromLatin1(text.c_str()));
            if (self->textHandler_) self->textHandler_(text);
            return result;
        }
        case win::WM_NCLBUTTONDOWN:
            // Only a press on the caption starts a drag; every non-client press is answered with
            // 0.
            if (wParam == win::HTCAPTION) self->StartDrag();
            return 0;
        // Closing goes through the widget, so Qt's close handling decides what follows.
        case win::WM_CLOSE: widget->close(); return 0;
        default: return win::DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace vantrell::ui
