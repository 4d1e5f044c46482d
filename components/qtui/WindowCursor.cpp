#include "components/qtui/WindowCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QWindow>

namespace vantrell::ui {

namespace {

class CursorNamer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::CursorChange) && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            // A window without a cursor of its own reads as the arrow; naming the arrow then
            // changes nothing for one that named it already.
            if (window->cursor().shape() == Qt::ArrowCursor) window->setCursor(Qt::ArrowCursor);
        }
        return false;
    }
};

}  // namespace

void NameEveryWindowsCursor() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app->property("vantrellNamesCursors").toBool()) return;
    app->setProperty("vantrellNamesCursors", true);
    app->installEventFilter(new CursorNamer(app));
}

}  // namespace vantrell::ui
