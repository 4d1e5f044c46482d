// The player window hook: found among the main window's direct children, it swallows the right
// click and the context-menu key, lets everything else through, and is never installed twice.
#include "program/platform/modHook.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

#include "components/player/QuickPlayer.h"
#include "components/qtui/UiLoop.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"

namespace vantrell::platform {
namespace {

class HookTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::QtTestApp();
        ui::AttachMessageQueue();
        form = std::make_unique<QWidget>();
        hosted = std::make_unique<ui::HostedWindow>(form.get(), "VantrellTestForm", 0, "Form");
        // A frame with a player inside it comes first: only direct children are looked at.
        frame = new QWidget(form.get());
        frameHosted = std::make_unique<ui::HostedWindow>(frame, "VantrellFrame", hosted->Hwnd(), "");
        inner = std::make_unique<player::QuickPlayer>(frame, frameHosted->Hwnd());
        flash = std::make_unique<player::QuickPlayer>(form.get(), hosted->Hwnd());
    }
    void TearDown() override {
        HookFlashWindow(hFlashWnd, false);
        flash.reset();
        inner.reset();
        frameHosted.reset();
        hosted.reset();
        form.reset();
    }
    void RightClick() {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(flash->Widget(), &press);
    }
    void MenuKey() {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
        QCoreApplication::sendEvent(flash->Widget(), &key);
    }

    test::TestMachine machine;
    std::unique_ptr<QWidget> form;
    std::unique_ptr<ui::HostedWindow> hosted;
    QWidget* frame = nullptr;
    std::unique_ptr<ui::HostedWindow> frameHosted;
    std::unique_ptr<player::QuickPlayer> inner;
    std::unique_ptr<player::QuickPlayer> flash;
};

TEST_F(HookTest, SwallowsRightClickAndContextKeyUntilRemoved) {
    EXPECT_EQ(FindFlashWindow(hosted->Hwnd()), flash->Hwnd());
    RightClick();
    EXPECT_EQ(flash->ContextMenusShown(), 1);  // the player's own menu, no hook yet

    HookFlashWindow(hFlashWnd, true);
    EXPECT_TRUE(FlashHookInstalled());
    RightClick();
    MenuKey();
    EXPECT_EQ(flash->ContextMenusShown(), 1);
    // Everything else still reaches the player's own procedure.
    win::SetWindowText(flash->Hwnd(), "still here");
    EXPECT_EQ(win::WindowText(flash->Hwnd()), "still here");

    HookFlashWindow(hFlashWnd, false);
    EXPECT_FALSE(FlashHookInstalled());
    MenuKey();
    EXPECT_EQ(flash->ContextMenusShown(), 2);
}

TEST_F(HookTest, SecondInstallKeepsThePlayersOwnProcedure) {
    FindFlashWindow(hosted->Hwnd());
    HookFlashWindow(hFlashWnd, true);
    HookFlashWindow(hFlashWnd, true);
    HookFlashWindow(hFlashWnd, false);
    RightClick();
    EXPECT_EQ(flash->ContextMenusShown(), 1);
    // The other players keep their menus throughout.
    HookFlashWindow(hFlashWnd, true);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(inner->Widget(), &press);
    EXPECT_EQ(inner->ContextMenusShown(), 1);
}

TEST_F(HookTest, NoPlayerAmongChildrenHooksNothing) {
    QWidget other;
    ui::HostedWindow otherHosted(&other, "VantrellTestForm", 0, "Other");
    EXPECT_EQ(FindFlashWindow(otherHosted.Hwnd()), 0u);
    HookFlashWindow(hFlashWnd, true);
    EXPECT_FALSE(FlashHookInstalled());
    HookFlashWindow(hFlashWnd, false);
    RightClick();
    EXPECT_EQ(flash->ContextMenusShown(), 1);
}

}  // namespace
}  // namespace vantrell::platform
