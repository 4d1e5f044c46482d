// Popups: their window kind, the skin's outline, where they appear, the slide-in, and the modal
// loop in which messages from other threads and timers still arrive.
#include "components/popups/PopupWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QTextLayout>
#include <QTextOption>
#include <QTest>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "components/popups/TrayIcon.h"
#include "os/processes/Threads.h"
#include "tests/components/popups/PopupsFixture.h"

namespace vantrell::popups {
namespace {

class PopupWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drawn by the software renderer, so that a popup can be pictured offscreen.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        test::QtTestApp();
        ui::AttachMessageQueue();
        test::InstallResources(machine);
        win::SetScreenSize(1024, 768);
    }
    test::TestMachine machine;
};

TEST_F(PopupWindowTest, FramelessTopmostWithoutTaskbarButtonOrFocus) {
    PopupWindow popup(PopupKind::Message, test::kProgramFolder);
    ASSERT_TRUE(popup.LoadMovie()) << popup.Flash()->Error().toStdString();
    const Qt::WindowFlags flags = popup.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // no taskbar button
    EXPECT_TRUE(popup.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(popup.size(), QSize(335, 140));
    EXPECT_EQ(PopupWindow(PopupKind::Alert, test::kProgramFolder).size(), QSize(231, 233));
    EXPECT_EQ(win::WindowText(PopupWindow(PopupKind::Alert, test::kProgramFolder).Hwnd()), "Alerts");
}

TEST_F(PopupWindowTest, SkinRegionShapesWindow) {
    PopupWindow popup(PopupKind::Message, test::kProgramFolder);
    ASSERT_TRUE(popup.ApplySkin(std::string(test::kProgramFolder) + "\\Main.skn", "message_mask"));
    EXPECT_EQ(popup.mask().boundingRect(), QRect(0, 0, 335, 140));
    EXPECT_FALSE(popup.mask().contains(QPoint(0, 0)));  // a rounded corner
    EXPECT_TRUE(popup.mask().contains(QPoint(160, 70)));
    PopupWindow other(PopupKind::Message, test::kProgramFolder);
    EXPECT_FALSE(other.ApplySkin(std::string(test::kProgramFolder) + "\\Main.skn", "No_Such_Mask"));
    EXPECT_FALSE(other.ApplySkin("C:\\Missing\\Main.skn", "Message_Mask"));
    EXPECT_TRUE(other.mask().isEmpty());
}

TEST_F(PopupWindowTest, CentredOnOwnerOrBesideIt) {
    QWidget owner;
    ui::HostedWindow hostedOwner(&owner, "VantrellTestForm", 0, "Owner");
    win::MoveWindow(hostedOwner.Hwnd(), 100, 50, 640, 420, win::TRUE);
    PopupWindow message(PopupKind::Message, test::kProgramFolder);
    message.CenterOn(hostedOwner.Hwnd());
    EXPECT_EQ(message.pos(), QPoint(100 + (640 - 335) / 2, 50 + (420 - 140) / 2));

    // Beside: on the right while it fits, else on the left, always within the screen.
    PopupWindow details(PopupKind::Alert, test::kProgramFolder);
    details.PlaceBeside(hostedOwner.Hwnd());
    EXPECT_EQ(details.pos(), QPoint(100 + 640 + 6, 50 + (420 - 233) / 2));
    win::MoveWindow(hostedOwner.Hwnd(), 380, -100, 640, 420, win::TRUE);
    details.PlaceBeside(hostedOwner.Hwnd());
    EXPECT_EQ(details.pos(), QPoint(380 - 6 - 231, 0));
}

// Alerts at the bottom right: each within the screen, none over another or over the tray's
// stand-in, the first in the corner with its bottom less than 30 pixels below the full screen.
TEST_F(PopupWindowTest, AlertsStackAtTheBottomRightClearOfTheTrayAndOfEachOther) {
    const QRect screen(0, 0, 1024, 768);
    std::vector<std::unique_ptr<PopupWindow>> alerts;
    const auto place = [&](int count) {
        for (int i = 0; i < count; ++i) {
            alerts.push_back(std::make_unique<PopupWindow>(PopupKind::Alert, test::kProgramFolder));
            alerts.back()->PlaceBottomRight();
            alerts.back()->ShowModeless();
            alerts.back()->StartSlideIn();
        }
        ui::RunNestedLoop([&] {
            return std::none_of(alerts.begin(), alerts.end(), [](const auto& a) { return a->Sliding(); });
        });
    };
    place(1);
    const int fullHeight = win::GetSystemMetrics(win::SM_CYFULLSCREEN);
    EXPECT_EQ(alerts[0]->x(), 1024 - 231);
    EXPECT_LT(alerts[0]->y() + alerts[0]->height() - 30, fullHeight);
    alerts.clear();

    TrayFallbackWindow tray;
    tray.setGeometry(1024 - 228, 768 - 44, 220, 36);
    tray.show();
    place(7);
    for (size_t i = 0; i < alerts.size(); ++i) {
        const QRect at = alerts[i]->geometry();
        EXPECT_EQ(at, alerts[i]->RestArea()) << i;
        EXPECT_TRUE(screen.contains(at)) << i;
        EXPECT_FALSE(at.intersects(tray.geometry())) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(at.intersects(alerts[j]->geometry())) << i << " over " << j;
    }
    EXPECT_EQ(alerts[0]->x(), 1024 - 231);
    EXPECT_EQ(alerts[1]->x(), 1024 - 231) << "the second stands above the first";
    // A closed alert's place is taken by the next one.
    const QRect freed = alerts[1]->geometry();
    alerts[1]->hide();
    place(1);
    EXPECT_EQ(alerts.back()->geometry(), freed);
}

TEST_F(PopupWindowTest, ModelessReturnsAtOnceModalWhenHidden) {
    PopupWindow modeless(PopupKind::Alert, test::kProgramFolder);
    modeless.ShowModeless();
    EXPECT_TRUE(modeless.isVisible());
    EXPECT_FALSE(modeless.IsModal());

    // Inside the modal loop: a WM_SETTEXT from a worker thread, an os/ timer, then the button.
    QLineEdit box;
    ui::HostedWindow edit(&box, "Edit", 0, "");
    std::string received;
    win::SetEditChangeHandler(edit.Hwnd(), [&](win::HWND h) { received = win::WindowText(h); });
    PopupWindow modal(PopupKind::Message, test::kProgramFolder);
    ASSERT_TRUE(modal.LoadMovie());
    std::string pressed;
    modal.Flash()->SetFSCommandHandler([&](const std::string& command, const std::string&) {
        pressed = command;
        modal.hide();
    });
    static std::atomic<int> ticks = 0;
    ticks = 0;
    const auto timer = win::SetTimer(0, 0, 20, [](win::HWND, win::UINT, std::uintptr_t, win::DWORD) { ++ticks; });
    std::thread worker;
    QTimer::singleShot(0, [&] {
        worker = std::thread([&] {
            win::SendMessage(edit.Hwnd(), win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>("shield change"));
        });
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (received == "shield change" && ticks >= 3) modal.Flash()->RaiseFSCommand("OK", "");
    });
    poll.start(20);
    modal.ShowModal([] { return false; });
    worker.join();
    win::KillTimer(0, timer);
    EXPECT_TRUE(modal.IsModal());
    EXPECT_EQ(pressed, "OK");
    EXPECT_EQ(received, "shield change");
    EXPECT_GE(ticks.load(), 3);
}

// Popups share QML engines, each movie with its own variables and commands. Let go together
// inside a running loop (a stack of alerts answered), they are hidden at once and deleted one a
// turn of the loop, never while their own command is still running.
TEST_F(PopupWindowTest, PopupsLetGoTogetherGoOneATurnOnceOutOfTheirOwnEvents) {
    std::vector<QPointer<PopupWindow>> alerts;
    for (int i = 0; i < 5; ++i) {
        auto* alert = new PopupWindow(PopupKind::Alert, test::kProgramFolder);
        ASSERT_TRUE(alert->LoadMovie()) << alert->Flash()->Error().toStdString();
        alert->Flash()->SetVariable("_root.title", "alert " + std::to_string(i));
        alert->Flash()->Flush();
        alert->ShowModeless();
        alerts.emplace_back(alert);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(alerts[i]->Flash()->GetVariable("_root.title"), "alert " + std::to_string(i));
    const auto open = [&] { return std::count_if(alerts.begin(), alerts.end(), [](const auto& a) { return !a.isNull(); }); };

    // All are let go from inside the first one's command, which goes on using it.
    bool aliveThroughItsCommand = false;
    std::vector<long> perTurn;
    QEventLoop loop;
    PopupWindow* first = alerts[0];
    first->Flash()->SetFSCommandHandler([&](const std::string&, const std::string&) {
        for (const auto& alert : alerts) PopupWindow::Retire(alert);
        for (const auto& alert : alerts) EXPECT_FALSE(alert->isVisible());
        aliveThroughItsCommand = !alerts[0].isNull() && first->Flash()->GetVariable("_root.title") == "alert 0";
    });
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        perTurn.push_back(open());
        if (perTurn.back() == 0 || perTurn.size() > 10000) loop.quit();
    });
    QTimer::singleShot(0, [&] {
        first->Flash()->Runtime()->fscommand(QStringLiteral("OK"));
        turns.start();
    });
    loop.exec();
    EXPECT_TRUE(aliveThroughItsCommand);
    ASSERT_FALSE(perTurn.empty());
    EXPECT_EQ(perTurn.back(), 0);
    for (size_t i = 1; i < perTurn.size(); ++i) EXPECT_LE(perTurn[i - 1] - perTurn[i], 1) << "turn " << i;
}

// What a popup leaves on the engine it shared is collected in a turn of its own soon after the
// popup goes, whether it was retired or deleted outright, not at some later allocation (inside
// the making of another alert). Its neighbours play on.
TEST_F(PopupWindowTest, WhatAGonePopupLeavesOnItsEngineIsCollectedInATurnOfItsOwn) {
    for (const bool retired : {true, false}) {
        SCOPED_TRACE(retired ? "retired" : "deleted");
        auto stays = std::make_unique<PopupWindow>(PopupKind::Alert, test::kProgramFolder);
        auto* goes = new PopupWindow(PopupKind::Alert, test::kProgramFolder);
        ASSERT_TRUE(stays->LoadMovie() && goes->LoadMovie());
        QQmlEngine* engine = goes->Flash()->Widget()->engine();
        ASSERT_EQ(stays->Flash()->Widget()->engine(), engine);
        // Garbage of the engine: an object only its collector owns, which nothing refers to.
        QPointer<QObject> garbage(new QObject);
        engine->newQObject(garbage.data());
        QPointer<PopupWindow> window(goes);
        if (retired) {
            QEventLoop loop;
            QTimer::singleShot(0, [&] {
                PopupWindow::Retire(goes);
                loop.quit();
            });
            loop.exec();
        } else {
            delete goes;
        }
        // Turn by turn: the window goes first, the collection in a later turn.
        std::vector<std::pair<bool, bool>> turns;
        for (int turn = 0; turn < 20 && !garbage.isNull(); ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            turns.emplace_back(window.isNull(), garbage.isNull());
        }
        ASSERT_FALSE(turns.empty());
        EXPECT_TRUE(garbage.isNull()) << "not collected";
        const auto first = std::find_if(turns.begin(), turns.end(), [](const auto& t) { return t.first; });
        if (retired) {
            ASSERT_NE(first, turns.end());
            EXPECT_FALSE(first->second) << "collected in the turn the window was deleted";
        }
        stays->Flash()->SetVariable("_root.title", "stays");
        stays->Flash()->Flush();
        EXPECT_EQ(stays->Flash()->GetVariable("_root.title"), "stays");
    }
}

// Pictures of a filled message box and alert, under the build folder, for a person to look at.
// A burst of alerts is shared out over several QML engines (one engine's garbage collector
// would otherwise mark every open alert's movie at once). Whichever close first, the others keep
// their movie, variables and commands, and new ones still play.
TEST_F(PopupWindowTest, ABurstOfAlertsKeepsPlayingWhicheverCloseFirst) {
    std::vector<std::unique_ptr<PopupWindow>> alerts;
    std::vector<std::string> commands;
    const auto open = [&](int i) {
        auto alert = std::make_unique<PopupWindow>(PopupKind::Alert, test::kProgramFolder);
        EXPECT_TRUE(alert->LoadMovie()) << alert->Flash()->Error().toStdString();
        alert->Flash()->SetVariable("_root.title", "alert " + std::to_string(i));
        alert->Flash()->SetVariable("_root.Middle", "OK");
        alert->Flash()->Flush();
        alert->Flash()->SetFSCommandHandler([&commands, i](const std::string& command, const std::string&) {
            commands.push_back(std::to_string(i) + " " + command);
        });
        alerts.push_back(std::move(alert));
    };
    for (int i = 0; i < 80; ++i) open(i);
    // The oldest go first, then every other one: engines empty wholly and partly.
    for (int i = 0; i < 40; ++i) alerts[i].reset();
    for (int i = 41; i < 80; i += 2) alerts[i].reset();
    for (int i = 80; i < 85; ++i) open(i);
    QCoreApplication::processEvents();
    for (size_t i = 0; i < alerts.size(); ++i) {
        if (!alerts[i]) continue;
        EXPECT_EQ(alerts[i]->Flash()->GetVariable("_root.title"), "alert " + std::to_string(i));
        // Pressed through the movie's own script, which runs in its engine.
        QObject* movie = alerts[i]->Flash()->Widget()->rootObject();
        ASSERT_NE(movie, nullptr) << "alert " << i;
        ASSERT_TRUE(QMetaObject::invokeMethod(movie, "press", Q_ARG(QVariant, 0)));
        QCoreApplication::processEvents();
        ASSERT_FALSE(commands.empty()) << "alert " << i;
        EXPECT_EQ(commands.back(), std::to_string(i) + " OK");
    }
}

TEST_F(PopupWindowTest, FilledPopupsArePictured) {
    const char* build = std::getenv("VANTRELL_BUILD");
    const std::filesystem::path folder = std::filesystem::path(build != nullptr ? build : ".") / "snaps";
    std::filesystem::create_directories(folder);
    struct Case {
        PopupKind kind;
        const char* file;
        int sign, buttons;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {PopupKind::Message, "popup-message.png", 4, 1, "Vantrell",
         "Do you want to end Vantrell? Your computer will not be protected until you start it again."},
        {PopupKind::Alert, "popup-alert.png", 2, 2, "Startup shield",
         "A program tried to add itself to the programs that start with Windows: C:\\WINDOWS\\temp\\updater.exe"},
    };
    for (const Case& c : cases) {
        PopupWindow popup(c.kind, test::kProgramFolder);
        ASSERT_TRUE(popup.LoadMovie());
        popup.ApplySkin(std::string(test::kProgramFolder) + "\\Main.skn", c.kind == PopupKind::Message ? "Message_Mask" : "Alert_Mask");
        player::QuickPlayer* flash = popup.Flash();
        flash->TGotoFrame("_root.msg", 0);
        flash->TGotoFrame("_root.sign", c.sign);
        flash->TGotoFrame("_root.NumberOfButtons", c.buttons);
        flash->SetVariable("_root.title", c.title);
        flash->SetVariable("_root.message", c.message);
        flash->SetVariable("_root.Left", c.kind == PopupKind::Message ? "End" : "Allow");
        flash->SetVariable("_root.Middle", "Minimize");
        flash->SetVariable("_root.Right", c.kind == PopupKind::Message ? "Keep" : "Block");
        flash->Flush();
        popup.ShowModeless();
        ui::WaitMs(100);
        EXPECT_TRUE(popup.grab().save(QString::fromStdString((folder / c.file).string()), "PNG"));
    }
}

// An alert's long key or path wraps after a backslash or at a blank, never inside a name.
TEST_F(PopupWindowTest, AnAlertsPathBreaksAfterABackslashOrABlank) {
    PopupWindow popup(PopupKind::Alert, test::kProgramFolder);
    ASSERT_TRUE(popup.LoadMovie());
    player::QuickPlayer* flash = popup.Flash();
    flash->TGotoFrame("_root.NumberOfButtons", 1);
    flash->SetVariable("_root.message", "\rThe following change needs your approval:\rType:Startup Program.\r"
                                        "Path:C:\\Program Files\\Common Files\\Helper\\helper.exe\r"
                                        "Location:HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    flash->Flush();
    popup.ShowModeless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    QQuickItem* details = nullptr;
    std::vector<QQuickItem*> items{popup.Flash()->Widget()->rootObject()};
    while (!items.empty() && details == nullptr) {
        QQuickItem* item = items.back();
        items.pop_back();
        if (item->inherits("QQuickText") && item->property("text").toString().contains(QLatin1String("Location:")))
            details = item;
        for (QQuickItem* child : item->childItems()) items.push_back(child);
    }
    ASSERT_NE(details, nullptr);
    // Laid out as the label lays it out: its text, font, width and wrapping.
    const QString text = details->property("text").toString();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, details->property("font").value<QFont>());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(details->width());
            ++lines;
            const int end = line.textStart() + line.textLength();
            if (end >= paragraph.size()) continue;
            const QString shown = paragraph.left(end).remove(QChar(0x200B));
            EXPECT_TRUE(shown.endsWith(QLatin1Char('\\')) || shown.endsWith(QLatin1Char(' ')) || shown.endsWith(QLatin1Char(':')))
                << shown.toStdString() << " | " << paragraph.mid(end).toStdString();
        }
        layout.endLayout();
    }
    EXPECT_GT(lines, 4) << "the paths wrap";
}

TEST_F(PopupWindowTest, OpenListAndTopmostOfKind) {
    PopupWindow first(PopupKind::Message, test::kProgramFolder);
    PopupWindow alert(PopupKind::Alert, test::kProgramFolder);
    {
        PopupWindow second(PopupKind::Message, test::kProgramFolder);
        EXPECT_EQ(PopupWindow::Topmost(PopupKind::Message), &second);
        EXPECT_EQ(PopupWindow::Open().size(), 3u);
        EXPECT_LT(first.Id(), second.Id());
    }
    EXPECT_EQ(PopupWindow::Topmost(PopupKind::Message), &first);
    EXPECT_EQ(PopupWindow::Topmost(PopupKind::Alert), &alert);
}

// A message box and an alert answer the keyboard: the default button (a box's first, an alert's
// Block) has it when the box opens, Return presses it or the one Tab moved to, Escape the last one
// (Cancel, No, Block, or the only one).
TEST_F(PopupWindowTest, ReturnPressesTheDefaultButtonEscapeTheLastAndTabMovesBetweenThem) {
    const struct {
        PopupKind kind;
        int buttons;  // frame of "_root.NumberOfButtons"
        std::vector<Qt::Key> keys;
        const char* pressed;
    } cases[] = {
        {PopupKind::Message, 1, {Qt::Key_Return}, "Yes"},
        {PopupKind::Message, 1, {Qt::Key_Escape}, "No"},
        {PopupKind::Message, 1, {Qt::Key_Tab, Qt::Key_Return}, "No"},
        {PopupKind::Message, 1, {Qt::Key_Tab, Qt::Key_Space}, "No"},
        {PopupKind::Message, 1, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, "Yes"},
        {PopupKind::Message, 0, {Qt::Key_Return}, "OK"},
        {PopupKind::Message, 0, {Qt::Key_Escape}, "OK"},
        {PopupKind::Message, 2, {Qt::Key_Escape}, "No"},
        // An alert's two buttons are Allow and Block: the default is the one that changes nothing.
        {PopupKind::Alert, 1, {Qt::Key_Return}, "No"},
        {PopupKind::Alert, 1, {Qt::Key_Escape}, "No"},
        {PopupKind::Alert, 1, {Qt::Key_Backtab, Qt::Key_Return}, "Yes"},
        {PopupKind::Alert, 0, {Qt::Key_Return}, "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind == PopupKind::Alert ? "alert " : "message ") + std::to_string(c.buttons) + " " +
                     c.pressed);
        PopupWindow popup(c.kind, test::kProgramFolder);
        ASSERT_TRUE(popup.LoadMovie());
        player::QuickPlayer* flash = popup.Flash();
        flash->TGotoFrame("_root.NumberOfButtons", c.buttons);
        flash->SetVariable("_root.Left", "Yes");
        flash->SetVariable("_root.Middle", c.buttons == 0 ? "OK" : "Later");
        flash->SetVariable("_root.Right", "No");
        flash->Flush();
        std::vector<std::string> pressed;
        flash->SetFSCommandHandler([&](const std::string& command, const std::string&) { pressed.push_back(command); });
        popup.ShowModeless();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
        // An alert takes keys once it has stood on the screen a moment.
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup.InputHeldFor() == 0; }));
        for (Qt::Key key : c.keys) {
            QTest::keyClick(popup.windowHandle(), key);
            ui::PumpMessages();
        }
        EXPECT_EQ(pressed, std::vector<std::string>{c.pressed});
    }
}

// The centre of the item of the movie that shows `text`, in the movie's coordinates.
QPoint CentreOfText(QQuickItem* item, const QString& text) {
    if (item == nullptr) return {-1, -1};
    if (item->isVisible() && item->property("text").toString() == text)
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    for (QQuickItem* child : item->childItems())
        if (const QPoint at = CentreOfText(child, text); at.x() >= 0) return at;
    return {-1, -1};
}

// An alert takes no click and no key while it slides in nor until it has stood at its place for
// the click hold: what was aimed at the alert that stood there before, or at another it passes,
// never answers it. A message box holds nothing.
TEST_F(PopupWindowTest, AnAlertTakesNoClickOrKeyUntilItHasStoodAtItsPlaceAMoment) {
    EXPECT_EQ(PopupWindow(PopupKind::Message, test::kProgramFolder).InputHeldFor(), 0);
    PopupWindow alert(PopupKind::Alert, test::kProgramFolder);
    ASSERT_TRUE(alert.LoadMovie());
    player::QuickPlayer* flash = alert.Flash();
    flash->TGotoFrame("_root.NumberOfButtons", 1);
    flash->SetVariable("_root.Left", "Allow");
    flash->SetVariable("_root.Right", "Block");
    flash->Flush();
    std::vector<std::string> pressed;
    flash->SetFSCommandHandler([&](const std::string& command, const std::string&) { pressed.push_back(command); });
    alert.PlaceBottomRight();
    alert.StartSlideIn();
    alert.ShowModeless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert));
    QQuickWidget* movie = flash->Widget();
    const QPoint allow = CentreOfText(movie->rootObject(), QStringLiteral("Allow"));
    ASSERT_GE(allow.x(), 0);
    const auto clickAndKey = [&] {
        QTest::mouseClick(movie, Qt::LeftButton, {}, allow);
        QTest::mouseDClick(movie, Qt::LeftButton, {}, allow);
        QTest::keyClick(alert.windowHandle(), Qt::Key_Return);
        ui::PumpMessages();
    };
    ASSERT_TRUE(alert.Sliding());
    EXPECT_GT(alert.InputHeldFor(), 0);
    clickAndKey();
    EXPECT_TRUE(pressed.empty()) << "answered while it slid in";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alert.Sliding(); }));
    EXPECT_GT(alert.InputHeldFor(), 0);
    clickAndKey();
    EXPECT_TRUE(pressed.empty()) << "answered as it came to rest";
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert.InputHeldFor() == 0; }));
    QTest::mouseClick(movie, Qt::LeftButton, {}, allow);
    ui::PumpMessages();
    EXPECT_EQ(pressed, std::vector<std::string>{"Allow"});
}

// While a modal box waits, a click on the window beneath does nothing there; once the box is
// answered, the window takes clicks again.
TEST_F(PopupWindowTest, AModalBoxKeepsTheWindowBeneathFromInput) {
    QWidget owner;
    owner.resize(640, 420);
    auto* sidebar = new QPushButton(QStringLiteral("Settings"), &owner);
    sidebar->setGeometry(0, 100, 150, 40);
    int clicks = 0;
    QObject::connect(sidebar, &QPushButton::clicked, [&] { ++clicks; });
    ui::HostedWindow hostedOwner(&owner, "VantrellTestForm", 0, "Owner");
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    PopupWindow modal(PopupKind::Message, test::kProgramFolder);
    ASSERT_TRUE(modal.LoadMovie());
    modal.Flash()->SetVariable("_root.Middle", "OK");
    modal.CenterOn(hostedOwner.Hwnd());
    std::string pressed;
    modal.Flash()->SetFSCommandHandler([&](const std::string& command, const std::string&) {
        pressed = command;
        modal.hide();
    });
    int clicksWhileOpen = -1;
    QTimer::singleShot(50, [&] {
        QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(75, 120));
        QTest::keyClick(owner.windowHandle(), Qt::Key_Space);
        ui::PumpMessages();
        clicksWhileOpen = clicks;
        QTest::keyClick(modal.windowHandle(), Qt::Key_Return);
        // A box deaf to the key still ends the test.
        QTimer::singleShot(3000, &modal, [&] {
            if (modal.isVisible()) modal.Flash()->RaiseFSCommand("unanswered", "");
        });
    });
    modal.ShowModal([] { return false; });
    EXPECT_EQ(clicksWhileOpen, 0);
    EXPECT_EQ(pressed, "OK");
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(75, 120));
    EXPECT_EQ(clicks, 1);
}

// A handler that opens box after box holds back the deletion of every item a box lets go until it
// returns, and that backlog then stalls the window for all of them at once. Filling a box, and
// filling it again with another number of buttons, must therefore keep the very same items.
TEST_F(PopupWindowTest, FillingABoxMakesAndLetsGoOfNoItem) {
    for (PopupKind kind : {PopupKind::Message, PopupKind::Alert}) {
        for (int buttons : {0, 1, 2}) {
            SCOPED_TRACE(std::string(kind == PopupKind::Alert ? "alert " : "message ") + std::to_string(buttons));
            PopupWindow popup(kind, test::kProgramFolder);
            ASSERT_TRUE(popup.LoadMovie());
            player::QuickPlayer* flash = popup.Flash();
            QQuickItem* root = flash->Widget()->rootObject();
            ASSERT_NE(root, nullptr);
            // The items drawn, by the visual tree: a repeater's are not the root's QObject children.
            const auto items = [root] {
                std::vector<QQuickItem*> all{root};
                for (size_t i = 0; i < all.size(); ++i)
                    for (QQuickItem* child : all[i]->childItems()) all.push_back(child);
                return all;
            };
            const std::vector<QQuickItem*> before = items();
            int destroyed = 0;
            for (QQuickItem* item : before) QObject::connect(item, &QObject::destroyed, [&] { ++destroyed; });
            for (int frame : {buttons, (buttons + 1) % 3}) {
                flash->TGotoFrame("_root.NumberOfButtons", frame);
                flash->SetVariable("_root.Left", "Allow " + std::to_string(frame));
                flash->SetVariable("_root.Middle", "OK " + std::to_string(frame));
                flash->SetVariable("_root.Right", "Block " + std::to_string(frame));
                popup.Flush();
                ui::PumpMessages();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(destroyed, 0);
            EXPECT_EQ(items(), before);
        }
    }
}

}  // namespace
}  // namespace vantrell::popups
