#include "program/app/QtMainWindowAdapter.h"

#include <gtest/gtest.h>

#include "tests/components/popups/PopupsFixture.h"

namespace vantrell::shell {
namespace {

// A scan started before the deferred load came round still shows the scan movie, not an empty frame.
TEST(QtMainWindowAdapter, ShowingTheScanFrameLoadsTheScanMovieAtOnce) {
    test::QtTestApp();
    ui::AttachMessageQueue();
    test::TestMachine machine;
    test::InstallResources(machine);
    platform::MainWindowWidget main(test::kProgramFolder);
    QtMainWindowAdapter window(main);
    main.Flash2()->SetVariable("_root.AbortScan", "set before load");
    ASSERT_TRUE(main.LoadMovies());
    EXPECT_TRUE(main.Flash2()->Movie().empty());
    window.SetScanFrameVisible(true);
    EXPECT_EQ(main.Flash2()->Movie(), std::string(test::kProgramFolder) + "\\scan.swf");
    EXPECT_TRUE(main.Flash2()->Error().isEmpty()) << main.Flash2()->Error().toStdString();
    EXPECT_EQ(main.Flash2()->GetVariable("_root.AbortScan"), "set before load");
    window.SetScanFrameVisible(false);
    EXPECT_FALSE(window.ScanFrameVisible());
}

}  // namespace
}  // namespace vantrell::shell
