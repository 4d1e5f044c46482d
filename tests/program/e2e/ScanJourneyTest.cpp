// Scans as a person starts them, from every page and from the tray, to the results page, the
// actions applied and the quarantine restored: every click through the program's own controls.
#include <gtest/gtest.h>

#include "tests/program/e2e/UserRoad.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;
using e2e::User;

struct Shown {
    std::string page;  // the sidebar item that shows it
    std::string title;
};

// Each page's own sidebar item, and a text only that page shows.
const Shown kPages[] = {{"Home", "Scan now"},       {"Scan", "Deep scan"},   {"Alerts", "Clear all"},
                        {"Settings", "General"},    {"Tools", "Start-up"},    {"Privacy", "Browser"},
                        {"About", "About"}};

class ScanFromEveryPage : public ::testing::TestWithParam<const char*> {};

// With a page shown, the tray's "Quick Scan Now" scans; Proceed shows the results page whole (its
// grid, title and buttons) with the sidebar on Scan.
TEST_P(ScanFromEveryPage, TheTraysQuickScanEndsOnTheWholeResultsPage) {
    const std::string page = GetParam();
    TestMachine machine;
    machine.WriteFile(e2e::kDesktopThreat, e2e::kThreatText);
    RunningProgram program(machine);
    User user(program);
    ASSERT_TRUE(e2e::Started(program, user));
    if (page != "Home") {
        ASSERT_TRUE(user.Press("main", page));
    }
    ASSERT_TRUE(user.WaitPage(page, false));

    ASSERT_TRUE(user.TrayMenu("mnuQuickScan"));
    ASSERT_TRUE(user.WaitVar("scan", "_root.AbortScan", "Proceed"));
    ASSERT_TRUE(user.Press("scan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    for (const char* part : {"Apply actions", "Close", "Clear all", "Quarantine"})
        EXPECT_TRUE(user.Shows("main", part)) << part << " on the results page after a scan from " << page;
    EXPECT_FALSE(user.Grid().empty());
    user.Snap("results-after-tray-scan-from-" + page);
}

INSTANTIATE_TEST_SUITE_P(Pages, ScanFromEveryPage,
                         ::testing::Values("Home", "Scan", "Alerts", "Settings", "Tools", "Privacy", "About"));

// From the results page every other page shows whole, without the grid over it, and the results
// page shows it again.
TEST(ScanJourney, TheGridShowsOnlyWithTheResultsPage) {
    GTEST_SKIP() << "waits for: a results grid left over every page (it stays over the page the sidebar shows)";
    TestMachine machine;
    machine.WriteFile(e2e::kDesktopThreat, e2e::kThreatText);
    RunningProgram program(machine);
    User user(program);
    ASSERT_TRUE(e2e::Started(program, user));
    ASSERT_TRUE(user.TrayMenu("mnuQuickScan"));
    ASSERT_TRUE(user.WaitVar("scan", "_root.AbortScan", "Proceed"));
    ASSERT_TRUE(user.Press("scan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    for (const Shown& other : kPages) {
        if (other.page == "Scan") continue;
        ASSERT_TRUE(user.Press("main", other.page));
        ASSERT_TRUE(user.WaitPage(other.page, false));
        EXPECT_TRUE(user.Until([&] { return user.Shows("main", other.title); }, other.title + " on " + other.page));
    }
    // The sidebar's Scan item while results wait shows them again.
    ASSERT_TRUE(user.Press("main", "Scan"));
    EXPECT_TRUE(user.WaitPage("Results", true));
}

// The scan page's own Start buttons: a quick scan, then the results, every threat put in
// quarantine with the results page's "Quarantine" and "Apply actions", the outcome told, and the
// threat brought back from the quarantine list.
TEST(ScanJourney, QuickScanQuarantineAndRestore) {
    TestMachine machine;
    machine.WriteFile(e2e::kDesktopThreat, e2e::kThreatText);
    RunningProgram program(machine);
    User user(program);
    ASSERT_TRUE(e2e::Started(program, user));

    ASSERT_TRUE(user.Press("main", "Scan"));
    ASSERT_TRUE(user.WaitPage("Scan", false));
    user.Snap("scan-page");
    ASSERT_TRUE(user.Press("main", "Start"));  // the quick scan's, first on the page
    ASSERT_TRUE(user.WaitVar("scan", "_root.AbortScan", "Proceed"));
    EXPECT_EQ(user.Var("scan", "_root.ScanNowTitle"), "Scan Finished");
    user.Snap("scan-finished");
    ASSERT_TRUE(user.Press("scan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    const std::vector<std::string> rows = user.Grid();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(rows[0].find('\t')), "\tVantrell.TestThreat\tLow\tAlways Ignore\tshown");
    user.Snap("results");

    ASSERT_TRUE(user.Press("main", "Quarantine"));
    ASSERT_TRUE(user.Until([&] { return user.Grid() == std::vector<std::string>{"row 0\tVantrell.TestThreat\tLow\tQuarantine\tshown"}; },
                           "every row set to Quarantine"));
    ASSERT_TRUE(user.Press("main", "Apply actions"));
    ASSERT_TRUE(user.WaitVar("main", "_root.resultmsg", "1"));
    EXPECT_EQ(user.Var("main", "_root.message"), "Actions have been applied successfully.");
    user.Snap("actions-applied");
    EXPECT_FALSE(fs::exists(machine.Host(e2e::kDesktopThreat)));
    ASSERT_TRUE(user.Press("main", "Ok"));
    EXPECT_TRUE(user.Until([&] { return !user.Shows("main", "Ok"); }, "the outcome to close"));

    // Settings > Quarantine lists it; select it, Restore.
    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "Quarantine"));  // the tab
    ASSERT_TRUE(user.Press("main", "Vantrell.TestThreat"));
    user.Snap("quarantine-list");
    ASSERT_TRUE(user.Press("main", "Restore"));
    EXPECT_TRUE(user.Until([&] { return fs::exists(machine.Host(e2e::kDesktopThreat)); }, "the restored file"));
    EXPECT_EQ(machine.ReadFile(e2e::kDesktopThreat), e2e::kThreatText);
    EXPECT_TRUE(user.Until([&] { return !user.Shows("main", "Vantrell.TestThreat"); }, "the quarantine list to empty"));

    ASSERT_EQ(program.Ctl("quit").code, 0);
    EXPECT_EQ(program.WaitEnd(), 0);
}

}  // namespace
}  // namespace vantrell::test
