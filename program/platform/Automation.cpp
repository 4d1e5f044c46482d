/*
 * Serves a local automation socket that lets a test tool drive the running program. Start listens
 * only when VANTRELL_AUTOMATION is "1". An acceptor thread then takes connections from the same
 * user and hands each one, up to eight at a time, to a worker thread. The worker reads a
 * length-prefixed list of words and has RunAutomationCommand answer it on the UI thread through a
 * queued call and a promise. It writes back the code on one line, then the text. The verbs reach
 * movies, popups, the results grid, the tray, windows, pictures, a heartbeat and quitting. Clicks
 * and keys queue in InputLine until their window takes input. AutomationState is shared by the
 * server, the acceptor and the workers, and the destructor stops and joins them all.
 */
#include "program/platform/Automation.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWidget>
#include <QPainter>
#include <QPointer>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <deque>
#include <functional>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "components/player/QuickPlayer.h"
#include "components/popups/PopupWindow.h"
#include "components/qtui/HostedWindow.h"
#include "program/platform/MainWindowWidget.h"
#include "os/machine/Machine.h"
#include "program/platform/FreshFrame.h"
#include "program/platform/UserInput.h"
#include "program/shell/MovieContract.h"

namespace vantrell::platform {

namespace {

using namespace std::chrono_literals;

// Caps any number read from a request and also the sum of all word lengths, at 1048576 bytes.
constexpr std::size_t kMaxRequest = 1 << 20;
constexpr std::size_t kMaxWords = 16;
constexpr int kMaxConnections = 8;

// Answer codes seen here: 0 for done, 1 for a negative answer, 2 for an error; Refuse writes code
// 2 as well.
AutomationAnswer Error(const std::string& text) { return {2, text + "\n"}; }

// One tab-separated line per popup. Each movie variable goes through EscapeField, so a tab or
// newline in its text cannot split the line or the field.
std::string PopupLine(popups::PopupWindow* popup) {
    player::MoviePlayer* flash = popup->Flash();
    std::string line = "popup " + std::to_string(popup->Id()) + "\t" +
                       (popup->Kind() == popups::PopupKind::Alert ? "alert" : "message") + "\t" +
                       (popup->IsModal() ? "modal" : "modeless");
    for (const char* name :
         {shell::movie::variable::title, shell::movie::variable::message, shell::movie::variable::Left,
          shell::movie::variable::Middle, shell::movie::variable::Right})
        line += "\t" + EscapeField(flash->GetVariable(name));
    return line + "\n";
}

// Each visible movie renders a fresh frame first: one just shown (the scan movie when a scan
// starts) or just changed would be pictured empty or stale.
void RenderMovies(const std::vector<QWidget*>& windows) {
    std::vector<QQuickWidget*> movies;
    for (QWidget* w : windows)
        for (QQuickWidget* movie : w->findChildren<QQuickWidget*>()) movies.push_back(movie);
    RenderFreshFrames(movies);
}

// A picture of every visible top-level window, each where it is on the screen.
bool Snap(const std::string& file) {
    std::vector<QWidget*> windows;
    QRect area;
    for (ui::HostedWindow* hosted : ui::HostedWindow::TopLevel()) {
        QWidget* w = hosted->Widget();
        if (w == nullptr || !w->isVisible()) continue;
        windows.push_back(w);
        area = area.united(w->frameGeometry());
    }
    if (windows.empty()) return false;
    RenderMovies(windows);
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(QColor(0x30, 0x34, 0x3a));
    QPainter painter(&image);
    // Each grab is placed relative to the rectangle's corner: with the area starting at (100,50),
    // a window at (400,300) is drawn at (300,250).
    for (QWidget* w : windows) painter.drawPixmap(w->pos() - area.topLeft(), w->grab());
    painter.end();
    return image.save(QString::fromStdString(file), "PNG");
}

// The screen as the display server holds it over the visible windows, or over one popup: what a
// person sees there now, drawn or not, never a frame rendered for the picture.
bool ScreenSnap(const std::string& file, const std::string& popupId) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return false;
    std::vector<QWidget*> windows;
    for (ui::HostedWindow* hosted : ui::HostedWindow::TopLevel()) {
        QWidget* w = hosted->Widget();
        if (w == nullptr || !w->isVisible()) continue;
        if (!popupId.empty()) {
            auto* popup = qobject_cast<popups::PopupWindow*>(w);
            if (popup == nullptr || std::to_string(popup->Id()) != popupId) continue;
        }
        windows.push_back(w);
    }
    QRect area;
    for (QWidget* w : windows) area = area.united(w->frameGeometry());
    // Only the part on the primary screen is kept. No matching window, or windows entirely off
    // that screen, leaves an empty area, and the call fails.
    area = area.intersected(screen->geometry());
    if (area.isEmpty()) return false;
    QImage image;
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // No server to ask: each window's backing store, where it stands, oldest first.
        image = QImage(area.size(), QImage::Format_ARGB32);
        image.fill(QColor(0x30, 0x34, 0x3a));
        QPainter painter(&image);
        for (QWidget* w : windows)
            painter.drawPixmap(w->pos() - area.topLeft(), screen->grabWindow(w->winId()));
    } else {
        // Window 0 stands for the whole desktop, so this copies what the display shows in that
        // rectangle, including other programs' windows above ours.
        image = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }
    return !image.isNull() && image.save(QString::fromStdString(file), "PNG");
}

AutomationAnswer MovieCommand(const AutomationHooks& hooks, const std::vector<std::string>& words) {
    // words[1] names the movie for all three verbs (fscommand, var and frame); the hook is
    // optional.
    player::MoviePlayer* movie = hooks.movie ? hooks.movie(words[1]) : nullptr;
    if (movie == nullptr) return Error("no movie " + words[1]);
    const std::string& verb = words[0];
    if (verb == "fscommand") {
        // Delivered from the loop, not from here: the handler may open a modal window.
        const std::string command = words[2];
        const std::string argument = words.size() > 3 ? words[3] : std::string();
        const std::string name = words[1];
        const auto find = hooks.movie;
        // The lambda holds the lookup and the name, not the player, so a movie gone by the time
        // the loop runs it receives nothing. The peer is answered before the command is delivered.
        QTimer::singleShot(0, qApp, [find, name, command, argument] {
            if (player::MoviePlayer* target = find(name)) target->RaiseFSCommand(command, argument);
        });
        return {0, ""};
    }
    if (verb == "var") return {0, movie->GetVariable(words[2]) + "\n"};
    const int frame = movie->TCurrentFrame(words[2]);
    // A negative frame from TCurrentFrame means the named clip was not found, which is a code 1
    // answer rather than an error.
    if (frame < 0) return {1, "no clip " + words[2] + "\n"};
    return {0, std::to_string(frame) + "\n"};
}

// The Qt Quick player of a movie: main, scan, message, alert or a popup's ID. What the program
// set goes to the movie first: a control the program has just dimmed must not answer, or take a
// click, as it stood before.
player::QuickPlayer* QuickMovie(const AutomationHooks& hooks, const std::string& name) {
    player::QuickPlayer* quick = nullptr;
    // Named movies come from the hook first; only when it yields none are popups searched by ID. A
    // movie that is not a QuickPlayer gives null.
    if (player::MoviePlayer* movie = hooks.movie ? hooks.movie(name) : nullptr) {
        quick = dynamic_cast<player::QuickPlayer*>(movie);
    } else {
        for (popups::PopupWindow* popup : popups::PopupWindow::Open()) {
            if (std::to_string(popup->Id()) != name) continue;
            quick = popup->Flash();
            break;
        }
    }
    if (quick != nullptr) quick->Flush();
    return quick;
}

// How many ms the window of `target` holds back a click (`click`) or keys: the main window its
// clicks after a page turned, an alert both until it has stood at its place a moment.
int HeldFor(const QWidget* target, bool click) {
    if (target == nullptr) return 0;
    // A popup's own hold covers both clicks and keys; other windows hold only clicks and never
    // keys.
    if (const auto* popup = qobject_cast<const popups::PopupWindow*>(target->window())) return popup->InputHeldFor();
    return click ? ClicksHeldFor(target) : 0;
}

// The automation's clicks and keys, in the order given. They come as a person's deliberate ones
// do: once the window takes them again (after a page turned, after an alert came); what is given
// after them waits behind them.
class InputLine {
public:
    // A single queue shared by every command, created on first use; it is driven only from
    // RunAutomationCommand, on the UI thread.
    static InputLine& Get() {
        static InputLine line;
        return line;
    }
    void Add(QWidget* target, bool click, std::function<void()> deliver) {
        waiting_.push_back({QPointer<QWidget>(target), click, std::move(deliver)});
        Go();
    }

private:
    struct Input {
        QPointer<QWidget> target;
        bool click;
        std::function<void()> deliver;
    };
    // Delivers entries strictly in order. At the first entry whose window is held, it stops, so
    // later entries wait even when their own window is free. timed_ keeps at most one retry timer
    // pending. A target that has gone (null QPointer) has no hold, so its deliver runs and checks
    // the widget itself.
    void Go() {
        while (!waiting_.empty()) {
            Input& next = waiting_.front();
            const int held = HeldFor(next.target, next.click);
            if (held > 0) {
                if (!timed_) {
                    timed_ = true;
                    // Fires one ms after the reported hold ends; Go then asks again and waits
                    // again if the window is still held.
                    QTimer::singleShot(held + 1, qApp, [this] {
                        timed_ = false;
                        Go();
                    });
                }
                return;
            }
            // Even a free entry is posted rather than run here, so it comes from the event loop
            // after the current command has been answered.
            QTimer::singleShot(0, qApp, std::move(next.deliver));
            waiting_.pop_front();
        }
    }
    std::deque<Input> waiting_;
    bool timed_ = false;
};

// press MOVIE LABEL [--nth N] [--enabled] | where MOVIE LABEL [--nth N]: `where` tells the control's
// centre on the screen, for a click of the window system's own.
AutomationAnswer Press(const AutomationHooks& hooks, std::vector<std::string> words) {
    // --enabled: a dimmed control is a negative answer, not a click that does nothing.
    const bool enabledOnly = words[0] == "press" && words.size() % 2 == 0 && words.back() == "--enabled";
    // Only an even count ending in --enabled counts as the flag: "press main Scan --enabled" (4
    // words) and "press main Scan --nth 2 --enabled" (6 words) both drop to 3 or 5. words is a
    // copy, so the caller's list is untouched.
    if (enabledOnly) words.pop_back();
    if (words.size() != 3 && words.size() != 5)
        return Error("usage: press MOVIE LABEL [--nth N] [--enabled] | where MOVIE LABEL [--nth N]");
    std::size_t nth = 1;
    if (words.size() == 5) {
        // Accepts only 1 to 4 digits and rejects zero, so N is 1 to 9999 and the stoul calls
        // cannot throw.
        if (words[3] != "--nth" || words[4].empty() || words[4].size() > 4 ||
            words[4].find_first_not_of("0123456789") != std::string::npos || std::stoul(words[4]) == 0)
            return Error("usage: " + words[0] + " MOVIE LABEL [--nth N]");
        nth = std::stoul(words[4]);
    }
    player::QuickPlayer* movie = QuickMovie(hooks, words[1]);
    if (movie == nullptr || movie->Widget() == nullptr) return Error("no movie " + words[1]);
    const std::vector<ShownControl> controls = ShownControls(movie->Widget());
    std::size_t seen = 0;
    for (const ShownControl& control : controls) {
        // seen is counted only for controls showing the label, because of the short-circuit: with
        // --nth 2, the first match is skipped and the second is used.
        if (control.label != words[2] || ++seen < nth) continue;
        if (words[0] == "where") {
            // Where a click lands now: none while the window holds clicks.
            if (const int held = HeldFor(movie->Widget(), true); held > 0)
                return {1, "the window takes clicks again in " + std::to_string(held) + " ms\n"};
            // The control's centre is mapped from the movie widget into screen coordinates, for a
            // click from outside the program.
            const QPoint at = movie->Widget()->mapToGlobal(control.centre).toPoint();
            return {0, std::to_string(at.x()) + " " + std::to_string(at.y()) + "\n"};
        }
        if (enabledOnly && !control.enabled)
            return {1, "the control showing " + EscapeField(words[2]) + " is dimmed: it takes no click\n"};
        // From the loop, as a person's click comes: the control may open a modal box.
        QPointer<QQuickWidget> widget(movie->Widget());
        const QPointF point = control.centre;
        InputLine::Get().Add(widget, true, [widget, point] {
            if (widget) PressAt(widget, point);
        });
        return {0, ""};
    }
    // The failure lists every visible control's label, and when --nth was given it reports how
    // many controls showed the label.
    std::string out = "no visible control shows " + EscapeField(words[2]) +
                      (nth > 1 ? " a " + std::to_string(nth) + "th time (" + std::to_string(seen) + " show it)" : std::string()) +
                      "; visible:\n";
    for (const ShownControl& control : controls) out += EscapeField(control.label) + "\n";
    return {1, out};
}

// key MOVIE KEYS...
AutomationAnswer Keys(const AutomationHooks& hooks, const std::vector<std::string>& words) {
    player::QuickPlayer* movie = QuickMovie(hooks, words[1]);
    if (movie == nullptr || movie->Widget() == nullptr) return Error("no movie " + words[1]);
    // Every word after the movie name is a key; if any one fails to parse, nothing is queued.
    const auto keys = ParseKeys(std::vector<std::string>(words.begin() + 2, words.end()));
    if (!keys) return Error("bad keys");
    // The window takes the keyboard first: its keys must not come while it waits to become
    // active. Then one key at a time from the loop: a key may open a modal box.
    QPointer<QQuickWidget> widget(movie->Widget());
    InputLine::Get().Add(widget, false, [widget, keys = *keys] {
        if (!widget) return;
        ActivateWindowOf(widget);
        // Each key is posted on its own, so a modal box opened by one key runs its loop before the
        // next key arrives.
        for (const KeyStroke& key : keys)
            QTimer::singleShot(0, qApp, [widget, key] {
                if (widget) SendKeys(widget, {key});
            });
    });
    return {0, ""};
}

AutomationAnswer Page(const AutomationHooks& hooks) {
    player::QuickPlayer* main = QuickMovie(hooks, "main");
    // The page comes from the root QML object's "page" property of the main movie.
    QObject* root = main != nullptr && main->Widget() != nullptr ? main->Widget()->rootObject() : nullptr;
    if (root == nullptr) return Error("no main movie");
    // Without a grid hook the grid is reported as hidden.
    const bool grid = hooks.gridShown && hooks.gridShown();
    return {0, "page " + root->property("page").toString().toStdString() + "\tgrid " + (grid ? "visible" : "hidden") + "\n"};
}

}  // namespace

// Backslash is doubled first, so every escape can be read back unambiguously. "a<TAB>b" becomes
// "a\tb", byte 0x01 becomes "\x01", and bytes from 0x80 up pass unchanged, so UTF-8 text survives.
std::string EscapeField(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Runs on the UI thread, called from OnUiThread. A known verb with the wrong word count falls
// through to "bad command". "wait" never arrives here, because Serve handles it on the worker.
AutomationAnswer RunAutomationCommand(const AutomationHooks& hooks, const std::vector<std::string>& words) {
    if (words.empty()) return Error("no command");
    const std::string& verb = words[0];
    // Both bounds are inclusive: need(3, 4) accepts 3 or 4 words.
    const auto need = [&](std::size_t min, std::size_t max) { return words.size() >= min && words.size() <= max; };
    if (verb == "fscommand" && need(3, 4)) return MovieCommand(hooks, words);
    if ((verb == "var" || verb == "frame") && need(3, 3)) return MovieCommand(hooks, words);
    if (verb == "press" && need(3, 6)) return Press(hooks, words);
    if (verb == "where" && (need(3, 3) || need(5, 5))) return Press(hooks, words);
    if (verb == "key" && need(3, kMaxWords)) return Keys(hooks, words);
    if (verb == "page" && need(1, 1)) return Page(hooks);
    if (verb == "popups" && need(1, 1)) {
        AutomationAnswer answer;
        for (popups::PopupWindow* popup : popups::PopupWindow::Open()) answer.out += PopupLine(popup);
        return answer;
    }
    // Presses the popup's button by raising its caption as an fscommand with an empty argument,
    // from the loop; the QPointer skips a popup closed in between.
    if (verb == "click" && need(3, 3)) {
        for (popups::PopupWindow* popup : popups::PopupWindow::Open()) {
            if (std::to_string(popup->Id()) != words[1]) continue;
            const std::string caption = words[2];
            QPointer<popups::PopupWindow> target(popup);
            QTimer::singleShot(0, qApp, [target, caption] {
                if (target) target->Flash()->RaiseFSCommand(caption, "");
            });
            return {0, ""};
        }
        return {1, "no popup " + words[1] + "\n"};
    }
    if (verb == "grid" && need(1, 1)) {
        AutomationAnswer answer;
        if (hooks.grid)
            for (const std::string& line : hooks.grid()) answer.out += line + "\n";
        return answer;
    }
    if (verb == "grid-action" && need(3, 3)) {
        if (!hooks.gridAction) return Error("no results grid");
        return hooks.gridAction(words[1], words[2]) ? AutomationAnswer{0, ""} : AutomationAnswer{1, "no such row or action\n"};
    }
    if (verb == "tray" && need(2, 2) && (words[1] == "left" || words[1] == "right")) {
        if (!hooks.tray) return Error("no tray icon");
        // The tray hook receives 1 for the left button and 2 for the right one.
        const int button = words[1] == "left" ? 1 : 2;
        const auto tray = hooks.tray;
        QTimer::singleShot(0, qApp, [tray, button] { tray(button); });
        return {0, ""};
    }
    if (verb == "menu" && need(2, 2)) {
        if (!hooks.menu) return Error("no tray menu");
        return hooks.menu(words[1]) ? AutomationAnswer{0, ""} : AutomationAnswer{1, "no menu item " + words[1] + "\n"};
    }
    if (verb == "windows" && need(1, 1)) {
        AutomationAnswer answer;
        for (ui::HostedWindow* hosted : ui::HostedWindow::TopLevel()) {
            const win::HWND hwnd = hosted->Hwnd();
            // The window handle is printed as a number; class name and text are escaped like any
            // other field.
            answer.out += "window " + std::to_string(hwnd) + "\t" + EscapeField(win::WindowClassName(hwnd)) + "\t" +
                          EscapeField(win::WindowText(hwnd)) + "\t" + (win::IsWindowVisible(hwnd) ? "visible" : "hidden") +
                          "\n";
        }
        return answer;
    }
    if (verb == "snap" && need(2, 2)) {
        if (!Snap(words[1])) return Error("cannot save a picture to " + words[1]);
        return {0, words[1] + "\n"};
    }
    if (verb == "snap" && need(3, 4) && words[1] == "--screen") {
        const std::string popup = words.size() == 4 ? words[3] : std::string();
        if (!ScreenSnap(words[2], popup)) return Error("cannot save a picture of the screen to " + words[2]);
        return {0, words[2] + "\n"};
    }
    // "heartbeat start" starts it; "heartbeat" reads it while it keeps running; "heartbeat stop"
    // stops it, then reads. Reading one that was never started is a code 1 answer.
    if (verb == "heartbeat" && need(1, 2) && (words.size() == 1 || words[1] == "start" || words[1] == "stop")) {
        UiHeartbeat* heartbeat = hooks.heartbeat ? hooks.heartbeat() : nullptr;
        if (heartbeat == nullptr) return Error("no heartbeat");
        if (words.size() == 2 && words[1] == "start") {
            heartbeat->Start();
            return {0, ""};
        }
        if (!heartbeat->Started()) return {1, "the heartbeat was not started\n"};
        if (words.size() == 2) heartbeat->Stop();
        return {0, UiHeartbeat::Format(heartbeat->Read()) + "\n"};
    }
    if (verb == "quit" && need(1, 1)) {
        if (!hooks.quit) return Error("cannot quit");
        // Posted, so this empty answer reaches the waiting worker before quitting begins.
        QTimer::singleShot(0, qApp, hooks.quit);
        return {0, ""};
    }
    return Error("bad command: " + verb);
}

// Owned through shared_ptr by the server, the acceptor and every worker, so a worker that is still
// writing keeps it alive. stopping and connections are touched from several threads; workers is
// guarded by mutex. Writing to stopPipe wakes the acceptor's poll and Pause.
struct AutomationState {
    AutomationHooks hooks;
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    std::atomic<bool> stopping = false;
    std::atomic<int> connections = 0;
    bool alive = true;  // UI thread only
    std::thread acceptor;
    std::mutex mutex;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // The connections being served; finished ones are joined before the next is served, so a
    // long run of connections holds no threads or stacks.
    std::vector<Worker> workers;
    std::string path;
};

namespace {

// Polls in 100 ms steps, so a stop is noticed quickly. Each call gives up 10 s after it started,
// and also when the peer closes (read 0) or read fails.
bool ReadAll(int fd, char* data, std::size_t size, const std::atomic<bool>& stopping) {
    std::size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (done < size) {
        if (stopping || std::chrono::steady_clock::now() > deadline) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(fd, data + done, size - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A line holds a count or a length; more than 16 bytes without a newline fails the request.
bool ReadLine(int fd, std::string& line, const std::atomic<bool>& stopping) {
    line.clear();
    char c = 0;
    while (line.size() < 16) {
        if (!ReadAll(fd, &c, 1, stopping)) return false;
        if (c == '\n') return true;
        line += c;
    }
    return false;
}

// Digits only, and the check runs after every digit, so "1048577" fails at its last digit and the
// number cannot overflow.
bool ReadNumber(int fd, std::size_t& number, const std::atomic<bool>& stopping) {
    std::string line;
    if (!ReadLine(fd, line, stopping) || line.empty()) return false;
    number = 0;
    for (char c : line) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<std::size_t>(c - '0');
        if (number > kMaxRequest) return false;
    }
    return true;
}

// Words as "COUNT\n" then "LENGTH\n" and the bytes of each.
bool ReadRequest(int fd, std::vector<std::string>& words, const std::atomic<bool>& stopping) {
    std::size_t count = 0;
    if (!ReadNumber(fd, count, stopping) || count == 0 || count > kMaxWords) return false;
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t length = 0;
        if (!ReadNumber(fd, length, stopping) || (total += length) > kMaxRequest) return false;
        std::string word(length, '\0');
        if (length > 0 && !ReadAll(fd, word.data(), length, stopping)) return false;
        words.push_back(std::move(word));
    }
    return true;
}

void WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL makes a peer that has closed an error return instead of a SIGPIPE for the
        // process; on any failure the rest is dropped without a word.
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

AutomationAnswer OnUiThread(const std::shared_ptr<AutomationState>& state, const std::vector<std::string>& words) {
    // The promise is shared with the posted lambda, so the lambda can still set it after this
    // worker has given up and returned.
    auto promise = std::make_shared<std::promise<AutomationAnswer>>();
    auto answer = promise->get_future();
    QMetaObject::invokeMethod(
        qApp,
        [state, words, promise] {
            if (!state->alive) {
                promise->set_value(Error("the program is ending"));
                return;
            }
            try {
                // An exception thrown by a command becomes a code 2 answer, not an exception
                // escaping into the event loop.
                promise->set_value(RunAutomationCommand(state->hooks, words));
            } catch (const std::exception& e) {
                promise->set_value(Error(e.what()));
            }
        },
        Qt::QueuedConnection);
    // A UI thread busy for long (a scan without yields) makes the peer wait, not hang for ever.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (answer.wait_for(100ms) != std::future_status::ready) {
        // Checked every 100 ms, so a stopping server frees this worker within about that time.
        if (state->stopping || std::chrono::steady_clock::now() > deadline) return Error("the program did not answer");
    }
    return answer.get();
}

AutomationAnswer Wait(const std::shared_ptr<AutomationState>& state, const std::vector<std::string>& words) {
    // wait MOVIE NAME VALUE [--timeout S]
    double seconds = 30;
    if (words.size() == 6 && words[4] == "--timeout") {
        char* end = nullptr;
        seconds = std::strtod(words[5].c_str(), &end);
        // The whole word must be a number from 0 to 86400; the negated comparison also rejects
        // NaN.
        if (end == words[5].c_str() || *end != '\0' || !(seconds >= 0) || seconds > 86400) return Error("bad --timeout");
    } else if (words.size() != 4) {
        return Error("usage: wait MOVIE NAME VALUE [--timeout S]");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    for (;;) {
        const AutomationAnswer value = OnUiThread(state, {"var", words[1], words[2]});
        // A var that fails, such as an unknown movie, ends the wait at once with its own answer.
        if (value.code != 0) return value;
        // Compares the exact text: "wait main status done" succeeds only when the variable reads
        // "done".
        if (value.out == words[3] + "\n") return {0, value.out};
        // On timeout or stop, the answer is code 1 with the last value read.
        if (std::chrono::steady_clock::now() >= deadline || state->stopping) return {1, value.out};
        std::this_thread::sleep_for(50ms);
    }
}

// Runs on its own worker thread. A malformed request is a code 2 "bad request". The reply is the
// code and a newline, then the text, for example "0\npage 1\tgrid hidden\n".
void Serve(const std::shared_ptr<AutomationState>& state, int fd, const std::shared_ptr<std::atomic<bool>>& done) {
    std::vector<std::string> words;
    AutomationAnswer answer;
    if (!ReadRequest(fd, words, state->stopping)) {
        answer = Error("bad request");
    } else if (words[0] == "wait") {
        answer = Wait(state, words);
    } else {
        answer = OnUiThread(state, words);
    }
    WriteAll(fd, std::to_string(answer.code) + "\n" + answer.out);
    // Counted out before the peer sees the end, so that its next connection finds room.
    --state->connections;
    close(fd);
    *done = true;
}

// Under the mutex, joins finished workers and removes them, keeping the list to live connections.
void JoinFinished(AutomationState& state) {
    std::lock_guard lock(state.mutex);
    auto& workers = state.workers;
    for (auto it = workers.begin(); it != workers.end();) {
        if (*it->done) {
            it->thread.join();
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
}

// Waits on the stop pipe: false once the server stops.
bool Pause(const AutomationState& state, int ms) {
    pollfd stop{state.stopPipe[0], POLLIN, 0};
    poll(&stop, 1, ms);
    return !state.stopping;
}

void Refuse(int client, const char* why) {
    WriteAll(client, std::string("2\n") + why + "\n");
    close(client);
}

void Accept(const std::shared_ptr<AutomationState>& state) {
    for (;;) {
        // No timeout: only a connection, the stop pipe or a signal wakes this.
        pollfd fds[2] = {{state->listenFd, POLLIN, 0}, {state->stopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (state->stopping) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int client = accept4(state->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            // Out of descriptors or memory: the peer waits in the backlog a while, the program
            // goes on.
            if ((errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) && !Pause(*state, 100)) return;
            continue;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        // Only a peer running as this process's effective user is served; the check uses the
        // socket's own credentials.
        if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
            Refuse(client, "refused: not the program's user");
            continue;
        }
        JoinFinished(*state);
        // The count was already lowered by each finished Serve, so the limit counts only
        // connections being served; the ninth at once is refused.
        if (state->connections >= kMaxConnections) {
            Refuse(client, "busy");
            continue;
        }
        ++state->connections;
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
            std::lock_guard lock(state->mutex);
            // Reserving first means push_back cannot throw once the thread exists; a throw at that
            // point would destroy a joinable thread.
            state->workers.reserve(state->workers.size() + 1);
            state->workers.push_back({std::thread([state, client, done] { Serve(state, client, done); }), done});
        } catch (const std::exception&) {
            // No thread to be had: this connection is refused, the program goes on.
            --state->connections;
            Refuse(client, "busy: cannot serve the connection");
        }
    }
}

}  // namespace

AutomationServer::AutomationServer(AutomationHooks hooks) : state_(std::make_shared<AutomationState>()) {
    state_->hooks = std::move(hooks);
}

AutomationServer::~AutomationServer() {
    // alive turns off first, so queued commands that have not run answer "the program is ending"
    // instead of touching hooks.
    state_->alive = false;
    state_->stopping = true;
    if (state_->stopPipe[1] >= 0) {
        const char one = 1;
        // Wakes the acceptor's poll and any Pause.
        [[maybe_unused]] auto n = write(state_->stopPipe[1], &one, 1);
    }
    // The acceptor is joined before the workers are taken, so no new worker can be added after the
    // swap.
    if (state_->acceptor.joinable()) state_->acceptor.join();
    std::vector<AutomationState::Worker> workers;
    {
        std::lock_guard lock(state_->mutex);
        // Swapped out under the lock and joined outside it; the workers return within about 100 ms
        // once stopping is set.
        workers.swap(state_->workers);
    }
    for (auto& worker : workers) worker.thread.join();
    // The socket file is removed only when Start bound it.
    if (state_->listenFd >= 0) {
        close(state_->listenFd);
        unlink(state_->path.c_str());
    }
    // The pipe is closed last, because every thread polled it until it was joined.
    for (int fd : state_->stopPipe)
        if (fd >= 0) close(fd);
}

std::string AutomationServer::SocketPath() { return (win::CurrentMachine().RunFolder() / "automation.sock").string(); }

bool AutomationServer::Listening() const { return state_->listenFd >= 0; }

bool AutomationServer::Start() {
    const char* wanted = std::getenv("VANTRELL_AUTOMATION");
    // Without the variable set to exactly "1", nothing listens, and this still counts as success.
    if (wanted == nullptr || std::string(wanted) != "1") return true;
    state_->path = SocketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating null, so a path of its full size is refused.
    if (state_->path.size() >= sizeof address.sun_path) {
        std::cerr << "automation: socket path too long: " << state_->path << "\n";
        return false;
    }
    std::strcpy(address.sun_path, state_->path.c_str());
    std::error_code ec;
    win::CurrentMachine().MakeRunFolder(ec);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket left by a program that died: nobody answers on it.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // When nobody answers, the file is taken as stale and removed. When a live program answers,
    // the file stays and the bind below fails.
    if (connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) unlink(state_->path.c_str());
    close(probe);
    // The run folder is private already; the socket is made so too, whatever the umask.
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       chmod(state_->path.c_str(), 0600) == 0 && listen(fd, 8) == 0;
    if (!bound || pipe2(state_->stopPipe, O_CLOEXEC) != 0) {
        std::cerr << "automation: cannot listen on " << state_->path << ": " << std::strerror(errno) << "\n";
        close(fd);
        return false;
    }
    state_->listenFd = fd;
    auto state = state_;
    // The thread holds its own copy of the state, so the state lives as long as the thread needs
    // it.
    state_->acceptor = std::thread([state] { Accept(state); });
    return true;
}

}  // namespace vantrell::platform
