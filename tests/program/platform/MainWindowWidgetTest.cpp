/*
 * Builds the main window on a test machine with resources installed and checks its size, frameless
 * flag, title and window tree. That tree holds the main player as a direct child, the second
 * player two levels down, a hidden scanning frame and an Edit monitor. LoadMovies then starts both
 * movies, and the second one arrives later, so the test pumps messages until it does. An outside
 * WM_CLOSE only raises closeRequested.
 */
#include "program/platform/MainWindowWidget.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <chrono>

#include "program/platform/modHook.h"
#include "program/app/QtMovieContract.h"
#include "tests/components/popups/PopupsFixture.h"

namespace vantrell::platform {
namespace {

TEST(MainWindowWidget, WindowTreeMoviesAndDeferredScanMovie) {
    test::QtTestApp();
    ui::AttachMessageQueue();
    test::TestMachine machine;
    test::InstallResources(machine);
    MainWindowWidget main(test::kProgramFolder);
    main.beforeLoad = shell::ShowMovieContract;
    EXPECT_EQ(main.size(), QSize(640, 420));
    EXPECT_TRUE(main.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(win::WindowText(main.Hwnd()), "Vantrell");
    // The main movie's player is a direct child; the scan movie's sits in the hidden frame.
    EXPECT_EQ(FindFlashWindow(main.Hwnd()), main.Flash()->Hwnd());
    EXPECT_EQ(win::GetParent(win::GetParent(main.Flash2()->Hwnd())), main.Hwnd());
    EXPECT_FALSE(main.frmScanning()->isVisible());
    EXPECT_EQ(win::WindowClassName(main.txtMonitor()), "Edit");
    EXPECT_EQ(win::GetParent(main.txtMonitor()), main.Hwnd());

    // Started hidden: the scan movie still loads, a little later.
    main.Flash2()->SetVariable("_root.AbortScan", "set before load");
    ASSERT_TRUE(main.LoadMovies());
    EXPECT_EQ(main.Flash()->TCurrentFrame("_root.largForm"), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Pumps messages until the second player reports a movie or 60 seconds pass, so a load that
    // never comes ends the wait; the Error text on the next line then shows why.
    ui::RunNestedLoop([&] { return !main.Flash2()->Movie().empty() || std::chrono::steady_clock::now() > deadline; });
    EXPECT_TRUE(main.Flash2()->Error().isEmpty()) << main.Flash2()->Error().toStdString();
    // The value written before LoadMovies is still there after the movie arrives.
    EXPECT_EQ(main.Flash2()->GetVariable("_root.AbortScan"), "set before load");
    EXPECT_EQ(main.Flash2()->TCurrentFrame("_root.contents_mc.start_form_mc.scan_now_mc.ScanningMovie"), 0);

    // Closing from outside goes to the program, which decides.
    bool asked = false;
    QObject::connect(&main, &MainWindowWidget::closeRequested, [&] { asked = true; });
    main.show();
    win::SendMessage(main.Hwnd(), win::WM_CLOSE, 0, 0);
    EXPECT_TRUE(asked);
    // The handler only records the request, so the window is still shown.
    EXPECT_TRUE(main.isVisible());
}

}  // namespace
}  // namespace vantrell::platform
