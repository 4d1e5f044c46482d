// A window's hold on its input: a coming window holds everything until it starts and every key
// through it; a turning one holds nothing until it starts and only keys repeated from before.
#include "components/qtui/InputHold.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <chrono>
#include <thread>

#include "components/qtui/ClickHold.h"
#include "tests/support/QtTestApp.h"

namespace vantrell::ui {
namespace {

using test::QtTestApp;

// A left-button event at (1,1); only its type differs between press and release.
QMouseEvent Mouse(QEvent::Type type) {
    return QMouseEvent(type, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}

// A space key press; repeat marks it as auto-repeated, as a key already held down before the
// window appeared would send.
QKeyEvent Key(bool repeat) {
    return QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(" "), repeat);
}

// The hold's time passes (it counts time, not events).
void WaitOut(const InputHold& hold) {
    while (hold.Remaining() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// ShortcutOverride is the event Qt sends ahead of a key press to ask whether a shortcut takes it.
QKeyEvent Override() { return QKeyEvent(QEvent::ShortcutOverride, Qt::Key_Space, Qt::NoModifier); }

TEST(InputHoldTest, AComingWindowHoldsEverythingUntilItStarts) {
    QtTestApp();
    InputHold hold(InputHold::Kind::Coming);
    // Before Start, a coming window's remaining time is the full click hold, which is why it holds
    // everything.
    EXPECT_EQ(hold.Remaining(), ClickHoldMs());
    auto press = Mouse(QEvent::MouseButtonPress);
    auto release = Mouse(QEvent::MouseButtonRelease);
    auto key = Key(false);
    auto over = Override();
    EXPECT_TRUE(hold.Held(&press));
    EXPECT_TRUE(hold.Held(&release));
    EXPECT_TRUE(hold.Held(&key));
    EXPECT_TRUE(hold.Held(&over));
}

TEST(InputHoldTest, ATurningWindowHoldsNothingUntilItStarts) {
    QtTestApp();
    InputHold hold(InputHold::Kind::Turning);
    // Before Start, a turning window has nothing remaining, so nothing is held.
    EXPECT_EQ(hold.Remaining(), 0);
    auto press = Mouse(QEvent::MouseButtonPress);
    auto release = Mouse(QEvent::MouseButtonRelease);
    auto repeat = Key(true);
    EXPECT_FALSE(hold.Held(&press));
    EXPECT_FALSE(hold.Held(&release));
    EXPECT_FALSE(hold.Held(&repeat));
}

TEST(InputHoldTest, ADroppedPressDropsItsReleaseEvenAfterTheHold) {
    QtTestApp();
    InputHold hold(InputHold::Kind::Turning);
    hold.Start();
    // Start on a turning window begins its hold, so time now remains.
    EXPECT_GT(hold.Remaining(), 0);
    auto press = Mouse(QEvent::MouseButtonPress);
    auto release = Mouse(QEvent::MouseButtonRelease);
    EXPECT_TRUE(hold.Held(&press));
    WaitOut(hold);
    // A release whose press was held is held too, even after the time runs out; that settles the
    // pair, so the next press and release pass.
    EXPECT_TRUE(hold.Held(&release));
    EXPECT_FALSE(hold.Held(&press));
    EXPECT_FALSE(hold.Held(&release));
}

TEST(InputHoldTest, AKeyHeldFromBeforeRepeatsUntilTheFirstNewKey) {
    QtTestApp();
    InputHold hold(InputHold::Kind::Turning);
    hold.Start();
    hold.HoldKeys();
    auto repeat = Key(true);
    auto fresh = Key(false);
    auto over = Override();
    // After HoldKeys only auto-repeated presses are held: the override passes, and the first fresh
    // press ends the holding so a later repeat passes.
    EXPECT_FALSE(hold.Held(&over));
    EXPECT_TRUE(hold.Held(&repeat));
    EXPECT_FALSE(hold.Held(&fresh));
    EXPECT_FALSE(hold.Held(&repeat));
}

TEST(InputHoldTest, AComingWindowHoldsEveryKeyThroughTheHoldAndRepeatsAfterIt) {
    QtTestApp();
    InputHold hold(InputHold::Kind::Coming);
    hold.Start();
    auto repeat = Key(true);
    auto fresh = Key(false);
    EXPECT_TRUE(hold.Held(&fresh));
    WaitOut(hold);
    // Once its time is over, a coming window still holds repeats until a fresh key arrives.
    EXPECT_TRUE(hold.Held(&repeat));
    EXPECT_FALSE(hold.Held(&fresh));
    EXPECT_FALSE(hold.Held(&repeat));
    // Cancel puts the hold back to its unstarted state, with the full click hold remaining again.
    hold.Cancel();
    EXPECT_EQ(hold.Remaining(), ClickHoldMs());
}

}  // namespace
}  // namespace vantrell::ui
