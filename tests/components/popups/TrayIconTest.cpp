/*
 * Exercises TrayIcon where the platform has no system tray: it stands up its own fallback window,
 * whose window text carries the tip, and presses on that window come out as mouseEvent signals.
 */
#include "components/popups/TrayIcon.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

#include "tests/support/QtTestApp.h"

namespace vantrell::popups {
namespace {

// Sends a press at (10,10) with only the given button down, delivered straight to the widget
// rather than through the event queue.
void Press(QWidget* widget, Qt::MouseButton button) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

TEST(TrayIcon, FallbackWindowGivesLeftAndRightEvents) {
    test::QtTestApp();
    // Offscreen has no tray: the fallback window stands in, always on top, with the tip.
    TrayIcon tray;
    ASSERT_TRUE(tray.UsesFallback());
    tray.SetTip("Vantrell - protected");
    tray.Show();
    TrayFallbackWindow* window = tray.Fallback();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(win::WindowText(window->Hwnd()), "Vantrell - protected");
    std::vector<int> events;
    QObject::connect(&tray, &TrayIcon::mouseEvent, [&](int button) { events.push_back(button); });
    Press(window, Qt::LeftButton);
    Press(window, Qt::RightButton);
    Press(window, Qt::MiddleButton);
    // Left maps to 1 and right to 2; the middle press yields no signal.
    EXPECT_EQ(events, (std::vector<int>{1, 2}));
    tray.Hide();
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace vantrell::popups
