#include "components/player/QuickPlayer.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <filesystem>
#include <iostream>
#include <map>

#include "components/player/MovieClip.h"
#include "components/qtui/ProductStyle.h"
#include "os/machine/Paths.h"
#include "os/road/Road.h"

namespace vantrell::player {

namespace {

std::map<win::HWND, QuickPlayer*>& Players() {
    static std::map<win::HWND, QuickPlayer*> players;
    return players;
}

QString FromAnsi(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
std::string ToAnsi(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

QuickPlayer::QuickPlayer(QWidget* form, win::HWND formHwnd, QQmlEngine* engine)
    : runtime_(std::make_unique<MovieRuntime>()), shared_(engine) {
    RegisterMovieTypes();
    widget_ = engine != nullptr ? new QQuickWidget(engine, form) : new QQuickWidget(form);
    widget_->setResizeMode(QQuickWidget::SizeRootObjectToView);
    widget_->setClearColor(QColor(0x1b, 0x22, 0x30));
    widget_->installEventFilter(this);
    widget_->setContextMenuPolicy(Qt::PreventContextMenu);
    hosted_ = new ui::HostedWindow(widget_, kPlayerClassName, formHwnd, "", &QuickPlayer::PlayerWndProc);
    Players()[hosted_->Hwnd()] = this;
    runtime_->onCommand = [this](const QString& command, const QString& argument) {
        RaiseFSCommand(ToAnsi(command), ToAnsi(argument));
    };
}

QuickPlayer::~QuickPlayer() {
    Players().erase(Hwnd());
    // The movie's clips go before the runtime they are registered with.
    delete widget_;
}

bool QuickPlayer::LoadMovie(int, const std::string& url) {
    movie_ = url;
    runtime_->Reset();
    const std::string qml = QmlPathOf(url);
    const auto host = win::PathForLibrary(qml);
    if (!host || !std::filesystem::is_regular_file(*host)) {
        ShowError(QStringLiteral("Cannot play the movie %1: the file %2 is missing.").arg(FromAnsi(url), FromAnsi(qml)));
        widget_->setSource(QUrl());
        return false;
    }
    if (error_ != nullptr) error_->hide();
    errorText_.clear();
    if (shared_ != nullptr) return LoadShared(QUrl::fromLocalFile(QString::fromStdString(host->string())));
    // The QML engine is made on first use, so a player that has no movie yet costs little.
    if (!widget_->rootContext()->contextProperty(QStringLiteral("movie")).isValid())
        widget_->rootContext()->setContextProperty(QStringLiteral("movie"), runtime_.get());
    widget_->setSource(QUrl::fromLocalFile(QString::fromStdString(host->string())));
    if (widget_->status() != QQuickWidget::Ready) {
        QString why;
        for (const auto& e : widget_->errors()) why += QStringLiteral("\n") + e.toString();
        ShowError(QStringLiteral("Cannot play the movie %1:%2").arg(FromAnsi(qml), why));
        return false;
    }
    runtime_->Flush();
    return true;
}

bool QuickPlayer::LoadShared(const QUrl& qml) {
    // The movie played before goes first, its objects with it.
    if (widget_->rootObject() != nullptr) widget_->setSource(QUrl());
    // `movie` differs from player to player: each movie has a context of its own.
    auto* context = new QQmlContext(shared_->rootContext(), widget_);
    context->setContextProperty(QStringLiteral("movie"), runtime_.get());
    // Compiled once by the engine for every player that plays this file.
    auto* component = new QQmlComponent(shared_, qml, QQmlComponent::PreferSynchronous, widget_);
    QObject* root = component->isReady() ? component->create(context) : nullptr;
    if (root == nullptr) {
        QString why;
        for (const auto& e : component->errors()) why += QStringLiteral("\n") + e.toString();
        delete component;
        delete context;
        ShowError(QStringLiteral("Cannot play the movie %1:%2").arg(qml.toLocalFile(), why));
        return false;
    }
    // The widget owns the component and the movie's objects from here on.
    widget_->setContent(qml, component, root);
    runtime_->Flush();
    return true;
}

void QuickPlayer::ShowError(const QString& text) {
    std::cerr << "player: " << text.toStdString() << "\n";
    errorText_ = text;
    // Made on the first error: a player that never fails never pays for a styled label.
    if (error_ == nullptr) {
        error_ = new QLabel(widget_);
        error_->setWordWrap(true);
        error_->setAlignment(Qt::AlignCenter);
        error_->setStyleSheet(
            QStringLiteral("QLabel { background: #2b1b1f; color: #ffd7d7; font-size: 13px; padding: 16px; }"));
    }
    error_->setText(text);
    error_->setGeometry(widget_->rect());
    error_->show();
    error_->raise();
}

void QuickPlayer::SetVariable(const std::string& name, const std::string& value) {
    runtime_->SetVariable(FromAnsi(VariableKey(name)), FromAnsi(value));
}

std::string QuickPlayer::GetVariable(const std::string& name) const {
    return ToAnsi(runtime_->Variable(FromAnsi(VariableKey(name))));
}

void QuickPlayer::TGotoFrame(const std::string& target, int frame) {
    runtime_->GotoFrame(FromAnsi(ClipPath(target)), frame);
}

void QuickPlayer::TPlay(const std::string& target) { runtime_->Play(FromAnsi(ClipPath(target))); }

int QuickPlayer::TCurrentFrame(const std::string& target) const {
    return runtime_->CurrentFrame(FromAnsi(ClipPath(target)));
}

bool QuickPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) return false;
    if (event->type() == QEvent::MouseButtonPress) runtime_->SetKeyboardInUse(false);
    if (event->type() == QEvent::KeyPress) {
        runtime_->SetKeyboardInUse(true);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && TabOut(key == Qt::Key_Tab)) return true;
    }
    if (event->type() == QEvent::FocusIn) TabIn(static_cast<QFocusEvent*>(event)->reason());
    if (event->type() == QEvent::Resize && error_ != nullptr && error_->isVisible()) error_->setGeometry(widget_->rect());
    // The right button and the menu key go to the window procedure chain, as on the os/ side.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            lastClick_ = mouse->position().toPoint();
            win::SendMessage(Hwnd(), win::WM_RBUTTONDOWN, 0x0002,
                             win::MAKELPARAM(static_cast<win::WORD>(lastClick_.x()), static_cast<win::WORD>(lastClick_.y())));
        }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Menu) {
        lastClick_ = QPoint(widget_->width() / 2, widget_->height() / 2);
        win::SendMessage(Hwnd(), win::WM_KEYDOWN, win::VK_APPS, 0);
        return true;
    }
    return false;
}

namespace {

// A control of another widget of the window that Tab can reach, after or before `from`.
QWidget* NextWidgetOnTab(QWidget* from, bool forward) {
    for (QWidget* w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w->window() == from->window() && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0)
            return w;
    }
    return nullptr;
}

}  // namespace

bool QuickPlayer::TabOut(bool forward) {
    QQuickWindow* window = widget_->quickWindow();
    QQuickItem* current = window != nullptr ? window->activeFocusItem() : nullptr;
    if (current == nullptr || current == window->contentItem()) return false;
    // Past the movie's last control (or before its first) the keyboard goes on to the window's
    // other controls, when there are any: the results grid beside the main movie.
    QQuickItem* end = window->contentItem()->nextItemInFocusChain(!forward);
    if (current != end) return false;
    QWidget* next = NextWidgetOnTab(widget_, forward);
    if (next == nullptr) return false;
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void QuickPlayer::TabIn(Qt::FocusReason reason) {
    // Coming back with Tab starts at the movie's first control, with Shift+Tab at its last.
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return;
    QQuickWindow* window = widget_->quickWindow();
    if (window == nullptr) return;
    QQuickItem* item = window->contentItem()->nextItemInFocusChain(reason == Qt::TabFocusReason);
    if (item != nullptr && item != window->contentItem()) item->forceActiveFocus(reason);
}

win::LRESULT QuickPlayer::PlayerWndProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    const auto it = Players().find(hwnd);
    if (it != Players().end() &&
        (msg == win::WM_RBUTTONDOWN || (msg == win::WM_KEYDOWN && wParam == win::VK_APPS))) {
        it->second->ShowContextMenu();
        return 0;
    }
    return ui::HostedWindow::HostedWindowProc(hwnd, msg, wParam, lParam);
}

void QuickPlayer::ShowContextMenu() {
    ++contextMenus_;
    if (menu_ == nullptr) {
        menu_ = new QMenu(widget_);
        menu_->setStyleSheet(ui::MenuStyle());
        menu_->addAction(QStringLiteral("Vantrell Movie Player"))->setEnabled(false);
        menu_->addSeparator();
        menu_->addAction(QStringLiteral("Reload Movie"), this, [this] {
            const std::string movie = movie_;
            LoadMovie(0, movie);
        });
    }
    menu_->popup(widget_->mapToGlobal(lastClick_));
}

}  // namespace vantrell::player
