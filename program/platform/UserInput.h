#pragma once
// A user's clicks and key presses, made up for the automation and delivered through Qt's own
// window-system input path: the window gets them as it gets a person's, modal boxes, the widget
// under the pointer and the focus included. Nothing calls a control's handler directly.
#include <QPointF>
#include <QString>
#include <optional>
#include <string>
#include <vector>

class QQuickWidget;
class QWidget;

namespace vantrell::platform {

// A control of a movie as a user sees it: the text it shows and where a click on it lands (the
// centre of the area that takes the click), in the movie's coordinates.
struct ShownControl {
    std::string label;
    QPointF centre;
    // False while the control is dimmed: it takes no click.
    bool enabled = true;
};

// The controls that show text and take a click (navigation items, tabs, buttons, check boxes,
// radio buttons, list rows), visible now, in reading order. The movie renders a frame first.
std::vector<ShownControl> ShownControls(QQuickWidget* movie);

// The window of `widget` becomes the active one, as a person's click in it makes it, and this
// waits (briefly) until the window system says so: a window that takes no focus, or one that a
// modal box holds, is left as it is.
void ActivateWindowOf(QWidget* widget);

// A press and release of the left button at `point` of the movie, as the window system gives it;
// the press activates the window first, as a click does.
void PressAt(QQuickWidget* movie, QPointF point);

struct KeyStroke {
    int key = 0;
    int modifiers = 0;  // Qt::KeyboardModifiers
    QString text;
};

// "Tab", "Shift+Tab", "Return", "Escape", "space", "Up", "Ctrl+A"... are keys; any other word is
// text typed a character at a time. Empty when a word cannot be typed.
std::optional<std::vector<KeyStroke>> ParseKeys(const std::vector<std::string>& words);
// Presses and releases each key in the top-level window of `widget`. As a person's keys, they do
// not activate it: only the window that has the keyboard does anything with them.
void SendKeys(QWidget* widget, const std::vector<KeyStroke>& keys);

}  // namespace vantrell::platform
