#include "components/popups/PopupWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <iostream>

#include "components/popups/OwnedWindow.h"
#include "components/popups/Skin.h"
#include "components/popups/TrayIcon.h"
#include "components/qtui/UiLoop.h"
#include "os/machine/Paths.h"

namespace vantrell::popups {

namespace {

std::vector<PopupWindow*>& OpenList() {
    static std::vector<PopupWindow*> open;
    return open;
}

int NextId() {
    static int next = 0;
    return ++next;
}

constexpr int kGap = 6;
// How often a modal box puts itself above the windows of the screen again.
constexpr int kKeepOnTopMs = 200;
constexpr QSize kAlertSize(231, 233);

// The popups' QML engines, each shared by up to kPopupsPerEngine popups: a burst of alerts
// compiles their movie once an engine, and closing hundreds of them does not take each one's
// compiled types down with it. An engine's garbage collector marks every object of every popup
// it serves, on the window's thread, so a cap on its popups is a cap on that pause however many
// alerts are open. An engine goes with the last popup it served.
constexpr int kPopupsPerEngine = 32;

struct SharedEngine {
    QQmlEngine* engine = nullptr;
    int users = 0;
};

std::vector<SharedEngine>& PopupEngines() {
    static std::vector<SharedEngine> engines;
    return engines;
}

QQmlEngine* TakeEngine() {
    auto& engines = PopupEngines();
    // The newest engine with room: the older ones empty as their popups close.
    auto room = std::find_if(engines.rbegin(), engines.rend(), [](const SharedEngine& e) { return e.users < kPopupsPerEngine; });
    if (room == engines.rend()) {
        engines.push_back({new QQmlEngine, 0});
        room = engines.rbegin();
    }
    ++room->users;
    return room->engine;
}

// True when the engine goes with its last popup; false while others still use it.
bool LeaveEngine(QQmlEngine* engine) {
    auto& engines = PopupEngines();
    const auto it = std::find_if(engines.begin(), engines.end(), [&](const SharedEngine& e) { return e.engine == engine; });
    if (it == engines.end() || --it->users > 0) return false;
    engines.erase(it);
    delete engine;
    return true;
}

// Runs `then` once, at the first expose event that finds its window on the screen.
class FirstExposure : public QObject {
public:
    FirstExposure(QWindow* window, std::function<void()> then) : QObject(window), window_(window), then_(std::move(then)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed() && then_) {
            const auto then = std::move(then_);
            then_ = nullptr;
            deleteLater();
            then();
        }
        return false;
    }

private:
    QWindow* window_;
    std::function<void()> then_;
};

// While a box waits, a click on the owner it holds (the second click of a double click that
// opened it) would give the owner the keyboard: it goes back to the box, as a box's owner hands
// it on when it is activated.
class KeyboardToBox : public QObject {
public:
    KeyboardToBox(QWindow* owner, QWidget* box) : QObject(owner), owner_(owner), box_(box) {
        owner->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == owner_ && event->type() == QEvent::FocusIn && !box_.isNull() && box_->isVisible()) {
            const QPointer<QWidget> box = box_;
            QTimer::singleShot(0, box, [box] {
                if (box.isNull() || !box->isVisible()) return;
                box->raise();
                box->activateWindow();
            });
        }
        return false;
    }

private:
    QWindow* owner_;
    QPointer<QWidget> box_;
};

// Retired windows, deleted one a turn of the loop, and the garbage a deleted popup leaves on an
// engine still in use, collected in a turn of its own. Left to the engine, that collection comes
// once an allocation finds its heap full: inside the making of a later alert, whose turn then
// pays for both, and in a long burst of alerts on one engine that is its longest turn.
class Graveyard : public QObject {
public:
    Graveyard() {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { NextTurn(); });
        // What still waits when the program's loop ends goes then.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            while (!waiting_.empty()) DeleteOne();
            littered_.clear();
        });
    }
    void Bury(PopupWindow* window) {
        waiting_.emplace_back(window);
        if (!timer_.isActive()) timer_.start();
    }
    // `engine` holds the objects of a popup that has gone.
    void Littered(QQmlEngine* engine) {
        if (std::find(littered_.begin(), littered_.end(), engine) == littered_.end()) littered_.emplace_back(engine);
        if (!timer_.isActive()) timer_.start();
    }

private:
    void NextTurn() {
        // A collection first: the deletion that littered is a turn of its own already.
        while (!littered_.empty() && littered_.front().isNull()) littered_.pop_front();
        if (!littered_.empty()) {
            QQmlEngine* engine = littered_.front();
            littered_.pop_front();
            engine->collectGarbage();
            return;
        }
        DeleteOne();
    }
    void DeleteOne() {
        while (!waiting_.empty() && waiting_.front().isNull()) waiting_.pop_front();
        if (waiting_.empty()) {
            if (littered_.empty()) timer_.stop();
            return;
        }
        PopupWindow* window = waiting_.front();
        waiting_.pop_front();
        delete window;
    }
    std::deque<QPointer<PopupWindow>> waiting_;
    std::deque<QPointer<QQmlEngine>> littered_;
    QTimer timer_;
};

Graveyard& Graves() {
    static Graveyard* const graves = new Graveyard;
    return *graves;
}

}  // namespace

void PopupWindow::Retire(PopupWindow* window) {
    if (window == nullptr) return;
    window->hide();
    // A stand-in's deferred deletion tells when the window is out of its own events (a button's
    // command may still be on the stack now).
    auto* standIn = new QObject;
    QObject::connect(standIn, &QObject::destroyed, [window = QPointer<PopupWindow>(window)] {
        if (window.isNull()) return;
        // With no loop left to run (the program ends) it goes at once.
        if (QThread::currentThread()->loopLevel() == 0) delete window.data();
        else Graves().Bury(window.data());
    });
    standIn->deleteLater();
}

PopupWindow::PopupWindow(PopupKind kind, const std::string& programFolder)
    : kind_(kind), id_(NextId()), folder_(programFolder) {
    // An alert shows without taking the keyboard from what the user does, and takes it when clicked:
    // several may wait on screen, each for its own answer.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   (kind == PopupKind::Alert ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus));
    setAttribute(Qt::WA_ShowWithoutActivating);
    const QSize size = kind == PopupKind::Message ? QSize(335, 140) : kAlertSize;
    resize(size);
    const std::string title = kind == PopupKind::Alert ? "Alerts" : "";
    hosted_ = std::make_unique<ui::HostedWindow>(this, kind == PopupKind::Alert ? "VantrellAlert" : "VantrellMessage", 0, title);
    engine_ = TakeEngine();
    flash_ = std::make_unique<player::QuickPlayer>(this, hosted_->Hwnd(), engine_);
    flash_->Widget()->setGeometry(0, 0, size.width(), size.height());
    // Keys that reach the popup go to its movie, which knows its buttons.
    flash_->Widget()->setFocus();
    if (kind == PopupKind::Alert) flash_->Widget()->installEventFilter(this);
    slide_.setInterval(10);
    connect(&slide_, &QTimer::timeout, this, &PopupWindow::SlideStep);
    focusHold_.setSingleShot(true);
    connect(&focusHold_, &QTimer::timeout, this, [this] {
        const int left = hold_.Remaining();
        if (left > 0) focusHold_.start(left);
        else TakeFocus(true);
    });
    OpenList().push_back(this);
}

PopupWindow::~PopupWindow() {
    std::erase(OpenList(), this);
    flash_.reset();
    hosted_.reset();
    if (!LeaveEngine(engine_) && QCoreApplication::instance() != nullptr) Graves().Littered(engine_);
}

int PopupWindow::InputHeldFor() const {
    if (kind_ != PopupKind::Alert) return 0;
    // Until the window system may give it the keyboard, a click would answer it without its keys.
    return std::max(hold_.Remaining(), refusesFocus_ && isVisible() ? 1 : 0);
}

void PopupWindow::TakeFocus(bool take) {
    refusesFocus_ = !take;
    if (!take) focusHold_.stop();
    // On the window alone: the widget's flags would make it a new window, hidden.
    if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowDoesNotAcceptFocus, !take);
}

void PopupWindow::StartHold() {
    hold_.Start();
    if (!refusesFocus_) return;
    focusHold_.start(std::max(0, hold_.Remaining()));
}

QWindow* PopupWindow::OwnerWindow() const {
    ui::HostedWindow* hosted = owner_ != 0 ? ui::HostedWindow::FromHwnd(owner_) : nullptr;
    QWidget* widget = hosted != nullptr ? hosted->Widget() : nullptr;
    return widget != nullptr ? widget->window()->windowHandle() : nullptr;
}

bool PopupWindow::eventFilter(QObject* watched, QEvent* event) {
    // A click the alert drops takes no keyboard either: the window system gives it only to an
    // alert that takes focus (the refusal ends with the hold).
    if (hold_.Held(event)) return true;
    if (event->type() == QEvent::MouseButtonPress && refusesFocus_) TakeFocus(true);
    // Not isActiveWindow(): a free-standing tool window always counts as active there.
    if (event->type() == QEvent::MouseButtonPress && QApplication::activeWindow() != this) {
        if (QApplication::activeWindow() != nullptr) before_ = QApplication::activeWindow();
        activateWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void PopupWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    hold_.HoldKeys();
    // A modal box takes the keyboard as it shows; an alert waits for a click at rest.
    if (kind_ == PopupKind::Alert && !modal_) TakeFocus(false);
    // One that slides in rests once it stands at its place.
    if (!slide_.isActive()) StartHold();
}

void PopupWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    hold_.Cancel();
    focusHold_.stop();
    QPointer<QWidget> before = before_;
    before_.clear();
    GiveKeyboardBack(before, this);
}

bool PopupWindow::LoadMovie() {
    return flash_->LoadMovie(0, folder_ + (kind_ == PopupKind::Message ? "\\Message.swf" : "\\Alert.swf"));
}

bool PopupWindow::ApplySkin(const std::string& skinFile, const std::string& region) {
    const auto skin = Skin::Load(skinFile);
    if (!skin) {
        std::cerr << "popup: cannot read the skin " << skinFile << "\n";
        return false;
    }
    for (const auto& problem : skin->Problems()) std::cerr << "popup: " << skinFile << ", " << problem << "\n";
    const auto shape = skin->Region(region);
    if (!shape) {
        std::cerr << "popup: the skin " << skinFile << " has no region " << region << "\n";
        return false;
    }
    setMask(*shape);
    return true;
}

void PopupWindow::CenterOn(win::HWND owner) {
    owner_ = owner;
    Rest(CenteredOn(owner, size()));
}

void PopupWindow::PlaceBeside(win::HWND owner) {
    owner_ = owner;
    win::RECT r{};
    if (owner == 0 || !win::GetWindowRect(owner, &r)) {
        CenterOn(0);
        return;
    }
    const QRect screen = Screen();
    const int y = r.top + (r.bottom - r.top - height()) / 2;
    if (r.right + kGap + width() <= screen.right() + 1) {
        Rest(QRect(r.right + kGap, y, width(), height()));
    } else if (r.left - kGap - width() >= screen.left()) {
        Rest(QRect(r.left - kGap - width(), y, width(), height()));
    } else {
        CenterOn(owner);
    }
}

void PopupWindow::Rest(QRect rest) {
    stacked_ = false;
    rest_ = Within(rest, Screen());
    move(rest_.topLeft());
}

void PopupWindow::PlaceBottomRight() {
    const QRect screen = Screen();
    // Alerts rest with their bottom less than 30 pixels below the full-screen area.
    int floor = std::min(screen.bottom() + 1, win::GetSystemMetrics(win::SM_CYFULLSCREEN) + 29);
    const QRect tray = TrayFallbackWindow::ShownArea();
    if (!tray.isEmpty()) floor = std::min(floor, tray.top() - kGap);
    std::vector<QRect> taken;
    for (const PopupWindow* other : OpenList())
        if (other != this && other->stacked_ && other->isVisible()) taken.push_back(other->rest_);
    // With no free place left, the corner, over the oldest.
    rest_ = QRect(screen.right() + 1 - width(), floor - height(), width(), height());
    bool placed = false;
    for (int right = screen.right() + 1; !placed && right - width() >= screen.left(); right -= width() + kGap) {
        QRect want(right - width(), floor - height(), width(), height());
        while (!placed && want.top() >= screen.top()) {
            const auto hit = std::find_if(taken.begin(), taken.end(), [&](const QRect& t) { return t.intersects(want); });
            if (hit == taken.end()) {
                rest_ = want;
                placed = true;
            } else {
                want.moveBottom(hit->top() - kGap - 1);
            }
        }
    }
    rest_ = Within(rest_, screen);
    stacked_ = true;
    move(rest_.topLeft());
}

int PopupWindow::AlertPlaces() {
    const QRect screen = Screen();
    int floor = std::min(screen.bottom() + 1, win::GetSystemMetrics(win::SM_CYFULLSCREEN) + 29);
    const QRect tray = TrayFallbackWindow::ShownArea();
    if (!tray.isEmpty()) floor = std::min(floor, tray.top() - kGap);
    // The places PlaceBottomRight takes when none is taken: columns from the right, each filled
    // upwards from the floor.
    const QSize alert = kAlertSize;
    int places = 0;
    for (int right = screen.right() + 1; right - alert.width() >= screen.left(); right -= alert.width() + kGap)
        for (int top = floor - alert.height(); top >= screen.top(); top -= alert.height() + kGap) ++places;
    return std::max(1, places);
}

void PopupWindow::StartSlideIn() {
    hold_.Cancel();
    if (kind_ == PopupKind::Alert && !modal_ && isVisible()) TakeFocus(false);
    move(Screen().right() + 1, rest_.top());
    slide_.setInterval(10);
    slide_.start();
}

void PopupWindow::SlideStep() {
    slide_.setInterval(20);
    if (x() > rest_.left()) {
        move(std::max(rest_.left(), x() - 20), rest_.top());
        return;
    }
    slide_.stop();
    if (isVisible()) StartHold();
    if (!modal_) raise();
}

void PopupWindow::Flush() {
    ui::RunAsOwnEvent([this] { flash_->Flush(); });
}

void PopupWindow::ShowModeless() {
    modal_ = false;
    show();
    raise();
}

void PopupWindow::ShowModal(const std::function<bool()>& done) {
    modal_ = true;
    QPointer<PopupWindow> self(this);
    // The window beneath takes no input while the box waits for its answer, and the box takes
    // the keyboard. Only the owner's window: an alert beside it keeps its own answer.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    create();
    QWindow* owner = OwnerWindow();
    QPointer<KeyboardToBox> keyboardToBox;
    if (owner != nullptr && windowHandle() != nullptr) {
        windowHandle()->setTransientParent(owner);
        setWindowModality(Qt::WindowModal);
        keyboardToBox = new KeyboardToBox(owner, this);
    } else {
        setWindowModality(Qt::ApplicationModal);
    }
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // The window that had the keyboard gets it back once the box is answered, as an owner does.
    QPointer<QWidget> before(QApplication::activeWindow());
    show();
    // Its movie draws a frame again once the window system has put the window on the screen: a
    // frame made before that is lost there, and a box that does not move would draw no other.
    if (QWindow* window = windowHandle()) window->installEventFilter(new FirstExposure(window, [self] {
        if (!self.isNull()) self->flash_->Widget()->quickWindow()->update();
    }));
    raise();
    activateWindow();
    // It stays above the windows of the screen while it waits, as a topmost window does: on a
    // screen without a window manager nothing else keeps it there, and a window raised over it
    // (the running instance a second start has just activated) would hide the box nobody could
    // answer then.
    QTimer onTop;
    connect(&onTop, &QTimer::timeout, this, [this] {
        if (isVisible()) raise();
    });
    onTop.start(kKeepOnTopMs);
    ui::RunNestedLoop([&] { return self.isNull() || !self->isVisible() || done(); });
    onTop.stop();
    delete keyboardToBox.data();
    // Answered, the box stops holding the windows beneath at once: a click the user makes next
    // reaches them, however long the box waits to be unloaded.
    if (!self.isNull() && self->isVisible()) self->hide();
    GiveKeyboardBack(before, self.data());
}

std::vector<PopupWindow*> PopupWindow::Open() { return OpenList(); }

PopupWindow* PopupWindow::Topmost(PopupKind kind) {
    const auto& open = OpenList();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if ((*it)->kind_ == kind) return *it;
    return nullptr;
}

}  // namespace vantrell::popups
