// Sub-folders made inside a watched Startup or Favorites folder after its shield started: the
// folder, the files written into it and folders made several levels deep at once are each
// reported, whether this process or another one makes them. Real watchers of the installed
// Engine library report to a text box of this thread, which takes every change into the
// snapshot the way the program does, so each path comes back exactly once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/protect/MonitorEngineFixture.h"

namespace {

using namespace vantrell;
using namespace vantrell::test;
namespace fs = std::filesystem;

// Generous for a loaded machine; only reached when a report never comes.
constexpr int kReportLimitSeconds = 10;

struct SubtreeLocation {
    const char* name;
    SHEILD_TYPE shield;
    std::int16_t id;
    const char* folder;
};

void PrintTo(const SubtreeLocation& location, std::ostream* os) { *os << location.name; }

class ShieldSubFolderTest : public MonitorEngineFixture, public ::testing::WithParamInterface<SubtreeLocation> {
protected:
    void SetUp() override {
        fs::create_directories(machine->Host(GetParam().folder));
        // What the program does with a report: ask for the changes and accept every one of them.
        OpenMonitor([this](const std::string& text) {
            std::int16_t id = static_cast<std::int16_t>(std::atoi(text.c_str()));
            std::optional<std::vector<ALERT_INFO>> changes;
            ASSERT_EQ(monitor->GetChange(&id, &changes), win::S_OK);
            if (!changes) return;
            for (ALERT_INFO& change : *changes) {
                if (!change.sAlertItem.empty()) ++alerts[change.sAlertItem];
                monitor->Add2SheildData(&change, nullptr);
            }
        });
        if (HasFatalFailure()) return;
        win::LONG hWnd = static_cast<win::LONG>(textBox);
        SHEILD_TYPE s = GetParam().shield;
        // No change is made until the start returned, and none after it is waited for: the
        // shield watches once its start returned.
        ASSERT_EQ(monitor->StartPreDefiendSheild(&s, &hWnd), win::S_OK);
    }

    void TearDown() override {
        if (monitor) {
            win::LONG hWnd = static_cast<win::LONG>(textBox);
            SHEILD_TYPE s = GetParam().shield;
            EXPECT_EQ(monitor->StopPreDefiendSheild(&s, &hWnd), win::S_OK);
        }
        CloseMonitor();
    }

    std::string In(const std::string& relative) const { return std::string(GetParam().folder) + "\\" + relative; }

    // Every path is reported (within the generous limit) and, once accepted, never again.
    void ExpectReportedOnce(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            EXPECT_TRUE(PumpUntil([&] { return alerts.count(path) != 0; }, kReportLimitSeconds))
                << path << " was not reported";
        }
        for (const std::string& path : paths) EXPECT_EQ(alerts[path], 1) << path;
    }

    // Another process runs the shell line with the location's host folder as $0.
    void Shell(const std::string& line) {
        ASSERT_EQ(RunProgram({"/bin/sh", "-c", line, machine->Host(GetParam().folder).string()}), 0) << line;
    }

    std::map<std::string, int> alerts;  // path -> times it came back from GetChange
};

TEST_P(ShieldSubFolderTest, AFolderMadeByThisProcessAndTheFilesWrittenIntoItAreReported) {
    fs::create_directory(machine->Host(In("Made")));
    ExpectReportedOnce({In("Made")});
    machine->WriteFile(In("Made\\first.lnk"), "1");
    ExpectReportedOnce({In("Made\\first.lnk")});
    // Made and filled at once, before anything could look at it.
    fs::create_directory(machine->Host(In("Filled")));
    machine->WriteFile(In("Filled\\at once.lnk"), "2");
    ExpectReportedOnce({In("Filled"), In("Filled\\at once.lnk")});
    machine->WriteFile(In("Filled\\later.lnk"), "3");
    machine->WriteFile(In("Made\\second.lnk"), "4");
    ExpectReportedOnce({In("Filled\\later.lnk"), In("Made\\second.lnk")});
}

TEST_P(ShieldSubFolderTest, AFolderMadeAndFilledByAnotherProcessIsReported) {
    ASSERT_NO_FATAL_FAILURE(Shell("mkdir \"$0/Child\" && printf x > \"$0/Child/run.lnk\""));
    ExpectReportedOnce({In("Child"), In("Child\\run.lnk")});
    ASSERT_NO_FATAL_FAILURE(Shell("printf y > \"$0/Child/again.lnk\""));
    ExpectReportedOnce({In("Child\\again.lnk")});
}

TEST_P(ShieldSubFolderTest, FoldersMadeSeveralLevelsDeepAtOnceAreAllWatched) {
    ASSERT_NO_FATAL_FAILURE(Shell("mkdir -p \"$0/Deep/Er/Est\" && printf x > \"$0/Deep/Er/Est/bottom.lnk\""));
    ExpectReportedOnce({In("Deep"), In("Deep\\Er"), In("Deep\\Er\\Est"), In("Deep\\Er\\Est\\bottom.lnk")});
    // Each level has a watch of its own by now: later files anywhere in the tree are seen.
    for (const char* later : {"Deep\\top.lnk", "Deep\\Er\\middle.lnk", "Deep\\Er\\Est\\last.lnk"}) {
        machine->WriteFile(In(later), "z");
        ExpectReportedOnce({In(later)});
    }
    // In-process, the same shape.
    fs::create_directories(machine->Host(In("Tree\\Of\\Folders")));
    machine->WriteFile(In("Tree\\Of\\Folders\\leaf.lnk"), "l");
    ExpectReportedOnce({In("Tree"), In("Tree\\Of"), In("Tree\\Of\\Folders"), In("Tree\\Of\\Folders\\leaf.lnk")});
    machine->WriteFile(In("Tree\\Of\\leaf.lnk"), "m");
    ExpectReportedOnce({In("Tree\\Of\\leaf.lnk")});
}

TEST_P(ShieldSubFolderTest, AFolderMovedInWithItsContentIsReported) {
    fs::create_directories(machine->Host("C:\\Elsewhere\\Packed\\Inner"));
    machine->WriteFile("C:\\Elsewhere\\Packed\\Inner\\moved.lnk", "m");
    fs::rename(machine->Host("C:\\Elsewhere\\Packed"), machine->Host(In("Packed")));
    ExpectReportedOnce({In("Packed"), In("Packed\\Inner"), In("Packed\\Inner\\moved.lnk")});
    machine->WriteFile(In("Packed\\Inner\\after.lnk"), "a");
    ExpectReportedOnce({In("Packed\\Inner\\after.lnk")});
}

INSTANTIATE_TEST_SUITE_P(Locations, ShieldSubFolderTest,
                         ::testing::Values(SubtreeLocation{"UserStartup", STARTUP_MONITOR, 6,
                                                           "C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup"},
                                           SubtreeLocation{"UserFavorites", FAVORITES_MONITOR, 9,
                                                           "C:\\Documents and Settings\\User\\Favorites"}),
                         [](const ::testing::TestParamInfo<SubtreeLocation>& info) { return std::string(info.param.name); });

}  // namespace
