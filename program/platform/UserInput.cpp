#include "program/platform/UserInput.h"

#include "program/platform/FreshFrame.h"

#include "components/qtui/ClickHold.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

// Qt's entry for made-up window-system input (QtGui exports it for Qt's test library): the event
// takes the way a platform's event does, through QGuiApplication to the window.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace vantrell::platform {

namespace {

// How long a window may take to become active once asked (a window system's round trip).
constexpr int kActivationWaitMs = 2000;
// A control is no taller than this when its click area lies beside its text (a check box's box).
constexpr qreal kControlHeight = 48;
// How far above a text its control may begin (a list row's text sits in a column of the row).
constexpr int kControlLevels = 3;

// A text takes a press only over a link, and a list only to scroll.
bool TakesClicks(const QQuickItem* item) {
    return (item->acceptedMouseButtons() & Qt::LeftButton) != 0 && !item->inherits("QQuickText") &&
           !item->inherits("QQuickFlickable");
}

// Visible to a person: shown, not faded out, not cut off by a clipping parent or the window.
bool Seen(const QQuickItem* item, QPointF sceneCentre, QSizeF window) {
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0) return false;
    qreal opacity = 1;
    for (const QQuickItem* p = item; p != nullptr; p = p->parentItem()) {
        opacity *= p->opacity();
        if (p != item && p->clip() && !p->contains(p->mapFromScene(sceneCentre))) return false;
    }
    if (opacity < 0.01) return false;
    return sceneCentre.x() >= 0 && sceneCentre.y() >= 0 && sceneCentre.x() < window.width() &&
           sceneCentre.y() < window.height();
}

QPointF SceneCentre(const QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

void Subtree(QQuickItem* item, std::vector<QQuickItem*>& out) {
    for (QQuickItem* child : item->childItems()) {
        out.push_back(child);
        Subtree(child, out);
    }
}

// The item that takes a click on the text: the text itself, or near it in the tree the smallest
// click area over the text, or in a small control the click area beside it (a check box's box).
QQuickItem* ControlOf(QQuickItem* text, QPointF textCentre, QSizeF window) {
    QQuickItem* level = text;
    for (int depth = 0; level != nullptr && depth <= kControlLevels; ++depth, level = level->parentItem()) {
        if (level->parentItem() == nullptr) return nullptr;
        if (TakesClicks(level)) return level;
        std::vector<QQuickItem*> items;
        Subtree(level, items);
        QQuickItem* over = nullptr;
        QQuickItem* beside = nullptr;
        for (QQuickItem* item : items) {
            if (!TakesClicks(item) || !Seen(item, SceneCentre(item), window)) continue;
            if (item->contains(item->mapFromScene(textCentre))) {
                if (over == nullptr || item->width() * item->height() < over->width() * over->height()) over = item;
            } else if (beside == nullptr) {
                beside = item;
            }
        }
        if (over != nullptr) return over;
        if (beside != nullptr && depth > 0 && level->height() <= kControlHeight) return beside;
    }
    return nullptr;
}

void CollectTexts(QQuickItem* item, std::vector<QQuickItem*>& texts) {
    if (!item->isVisible()) return;
    if (item->inherits("QQuickText")) texts.push_back(item);
    for (QQuickItem* child : item->childItems()) CollectTexts(child, texts);
}

// Later than any stamp given before, and far enough apart that two presses never make a double
// click.
int NextStamp() {
    static qint64 last = 0;
    const qint64 gap = ui::ClickHoldMs() + 1;
    last = std::max(last + gap, QDateTime::currentMSecsSinceEpoch() % 1000000000);
    return static_cast<int>(last);
}

}  // namespace

std::vector<ShownControl> ShownControls(QQuickWidget* movie) {
    std::vector<ShownControl> controls;
    if (movie == nullptr || !movie->isVisible() || movie->quickWindow() == nullptr) return controls;
    // Where a page just loaded puts its items is known once a frame is made.
    RenderFreshFrames({movie});
    const QSizeF window = movie->size();
    std::vector<QQuickItem*> texts;
    CollectTexts(movie->quickWindow()->contentItem(), texts);
    struct Found {
        QPointF textCentre;
        ShownControl control;
    };
    std::vector<Found> found;
    for (QQuickItem* text : texts) {
        const QString label = text->property("text").toString();
        const QPointF centre = SceneCentre(text);
        if (label.trimmed().isEmpty() || !Seen(text, centre, window)) continue;
        QQuickItem* control = ControlOf(text, centre, window);
        if (control == nullptr) continue;
        found.push_back({centre, {label.toStdString(), SceneCentre(control), control->isEnabled()}});
    }
    // Reading order: by line, then from the left.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        const qreal ay = std::round(a.textCentre.y()), by = std::round(b.textCentre.y());
        return ay != by ? ay < by : a.textCentre.x() < b.textCentre.x();
    });
    for (Found& f : found) controls.push_back(std::move(f.control));
    return controls;
}

// Whether the open box holds the input of `top`: a box of no window holds every other window, a
// box of a window that window alone.
static bool BlockedByBox(const QWidget* top) {
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == top) return false;
    if (modal->windowModality() != Qt::WindowModal) return true;
    const QWindow* window = top->windowHandle();
    for (const QWindow* owner = modal->windowHandle() != nullptr ? modal->windowHandle()->transientParent() : nullptr;
         owner != nullptr; owner = owner->transientParent())
        if (owner == window) return true;
    return false;
}

void ActivateWindowOf(QWidget* widget) {
    QWidget* top = widget->window();
    // Not isActiveWindow(): it counts every free-standing tool window (an alert) as active.
    const auto active = [](const QWidget* w) { return QApplication::activeWindow() == w; };
    if (active(top) || !top->isVisible() || top->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) return;
    if (BlockedByBox(top)) return;
    QPointer<QWidget> target(top);
    QEventLoop loop;
    const auto activated = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &loop, [&] {
        if (target.isNull() || active(target.data())) loop.quit();
    });
    QTimer::singleShot(kActivationWaitMs, &loop, &QEventLoop::quit);
    top->activateWindow();
    if (!active(top)) loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(activated);
}

void PressAt(QQuickWidget* movie, QPointF point) {
    ActivateWindowOf(movie);
    QWidget* top = movie->window();
    QPointer<QWindow> window = top->windowHandle();
    if (window == nullptr) return;
    const QPointF local = movie->mapTo(top, point);
    const QPointF global = movie->mapToGlobal(point);
    const int stamp = NextStamp();
    qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier, stamp);
    if (window == nullptr) return;
    qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                        stamp);
    if (window == nullptr) return;
    qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                        stamp);
}

std::optional<std::vector<KeyStroke>> ParseKeys(const std::vector<std::string>& words) {
    std::vector<KeyStroke> keys;
    for (const std::string& word : words) {
        const QString text = QString::fromStdString(word);
        if (text.isEmpty()) return std::nullopt;
        if (text.size() > 1) {
            const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
            if (sequence.count() == 1 && sequence[0].key() != Qt::Key_unknown && sequence[0].key() != 0) {
                KeyStroke key{sequence[0].key(), static_cast<int>(sequence[0].keyboardModifiers()), {}};
                // As a keyboard gives them: Shift+Tab comes as a back tab, and the keys that type
                // something carry their text.
                if (key.key == Qt::Key_Tab && (key.modifiers & Qt::ShiftModifier) != 0) key.key = Qt::Key_Backtab;
                if ((key.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
                    switch (key.key) {
                    case Qt::Key_Space: key.text = QStringLiteral(" "); break;
                    case Qt::Key_Return:
                    case Qt::Key_Enter: key.text = QStringLiteral("\r"); break;
                    case Qt::Key_Tab: key.text = QStringLiteral("\t"); break;
                    case Qt::Key_Escape: key.text = QString(QChar(0x1b)); break;
                    case Qt::Key_Backspace: key.text = QStringLiteral("\b"); break;
                    default: break;
                    }
                }
                keys.push_back(key);
                continue;
            }
            // A chord that does not parse is a mistake, not text to type.
            for (const char* modifier : {"Shift+", "Ctrl+", "Alt+", "Meta+"})
                if (text.startsWith(QLatin1String(modifier), Qt::CaseInsensitive)) return std::nullopt;
        }
        for (const QChar c : text) {
            const bool upper = c.isUpper();
            const int key = c.unicode() < 0x100 ? static_cast<int>(c.toUpper().unicode()) : static_cast<int>(Qt::Key_unknown);
            keys.push_back({key, upper ? static_cast<int>(Qt::ShiftModifier) : 0, QString(c)});
        }
    }
    return keys;
}

void SendKeys(QWidget* widget, const std::vector<KeyStroke>& keys) {
    QPointer<QWindow> window = widget->window()->windowHandle();
    for (const KeyStroke& key : keys) {
        if (window == nullptr) return;
        const auto modifiers = Qt::KeyboardModifiers(key.modifiers);
        qt_handleKeyEvent(window, QEvent::KeyPress, key.key, modifiers, key.text, false, 1);
        if (window == nullptr) return;
        qt_handleKeyEvent(window, QEvent::KeyRelease, key.key, modifiers, key.text, false, 1);
    }
}

}  // namespace vantrell::platform
