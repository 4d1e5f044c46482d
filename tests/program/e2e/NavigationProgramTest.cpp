// The pages as a user moves between them in the real program (offscreen, driven by uictl's press,
// the tray menu and a second start): a scan ends on the whole results page from every page, the
// scan panel holds the navigation until Proceed, the results grid shows only with its page, and
// the tray's items reach their pages from the settings. Pictures go to the build folder's snaps/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/program/RunningProgram.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `uictl page` prints `want` ("page NAME<TAB>grid visible|hidden") in time.
bool WaitPage(RunningProgram& program, const std::string& want) { return program.WaitOut("page", want); }

// The scan has ended and waits for Proceed, whichever road started it (the title is emptied when
// the page ends, so the last scan's title never passes for this one's).
bool WaitProceed(RunningProgram& program) {
    return program.Ctl("wait scan _root.ScanNowTitle 'Scan Finished' --timeout 120").code == 0;
}

class NavigationProgram : public ::testing::Test {
protected:
    void SetUp() override {
        machine.WriteFile("C:\\Documents and Settings\\User\\Desktop\\vantrell-test-threat.txt",
                          "VANTRELL-HARMLESS-SPYWARE-TEST-FILE!");
        program = std::make_unique<RunningProgram>(machine);
        ASSERT_TRUE(program->Ready());
        ASSERT_TRUE(WaitPage(*program, "page Home\tgrid hidden"));
    }
    void TearDown() override {
        if (!program) return;
        EXPECT_EQ(program->Ctl("quit").code, 0);
        EXPECT_TRUE(program->EndsWell());
    }
    int Press(const std::string& movie, const std::string& label) { return program->Press(movie, label); }
    // A click on `label` of the main movie that leads to `want` (as `uictl page` prints it). A click
    // that lands while the last click's command still runs its own loop is lost (Qt Quick takes no
    // pointer event inside another's delivery): the user clicks again.
    bool PressFor(const std::string& label, const std::string& want) {
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (Press("main", label) != 0) return false;
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (std::chrono::steady_clock::now() < deadline) {
                if (program->Ctl("page").out == want + "\n") return true;
                std::this_thread::sleep_for(50ms);
            }
        }
        return false;
    }
    bool Go(const std::string& page) { return PressFor(page, "page " + page + "\tgrid hidden"); }
    // Proceed on the finished scan: the results, whole, with their grid.
    void ProceedToResults(const std::string& from) {
        ASSERT_TRUE(WaitProceed(*program)) << from;
        ASSERT_EQ(Press("scan", "Proceed"), 0) << from;
        EXPECT_TRUE(WaitPage(*program, "page Results\tgrid visible")) << from << ": " << program->Ctl("page").out;
    }

    TestMachine machine;
    std::unique_ptr<RunningProgram> program;
};

TEST_F(NavigationProgram, EveryRoadThatEndsAScanShowsTheWholeResultsPageAndTheGridLeavesWithIt) {
    const fs::path snaps = SnapFolder();
    // The tray's "Quick Scan Now" while the settings show.
    ASSERT_TRUE(Go("Settings"));
    ASSERT_EQ(program->Ctl("menu mnuQuickScan").code, 0);
    ASSERT_TRUE(WaitPage(*program, "page Scan\tgrid hidden"));
    ASSERT_TRUE(WaitProceed(*program));
    // The panel holds the page: neither the navigation nor the tray's pages leave it.
    EXPECT_EQ(Press("main", "Home"), 0);
    EXPECT_EQ(program->Ctl("menu mnuSettings").code, 0);
    EXPECT_EQ(Press("main", "Tools"), 0);
    EXPECT_TRUE(WaitPage(*program, "page Scan\tgrid hidden"));
    EXPECT_EQ(program->Ctl("snap '" + (snaps / "nav-scan-finished.png").string() + "'").code, 0);
    ProceedToResults("tray over the settings");
    EXPECT_EQ(program->Ctl("snap '" + (snaps / "nav-results-from-settings.png").string() + "'").code, 0);

    // Leaving the results by the navigation takes the grid away, also to a page that keeps the
    // results page form (Alerts), and it does not come back over Home; the findings wait, and Scan
    // brings them back with their page.
    for (const char* page : {"Alerts", "Home"}) EXPECT_TRUE(Go(page)) << page << ": " << program->Ctl("page").out;
    EXPECT_TRUE(PressFor("Scan", "page Results\tgrid visible")) << program->Ctl("page").out;

    // A second start with SCAN_DEEP while the settings, the privacy and the tools pages show.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string exe = machine.Host("C:\\Program Files\\Vantrell\\Vantrell.exe").string();
    for (const char* page : {"Settings", "Privacy", "Tools"}) {
        ASSERT_TRUE(Go(page)) << program->Ctl("page").out;
        EXPECT_EQ(RunProgram({exe, "SCAN_DEEP"}), 0);
        ProceedToResults(std::string("SCAN_DEEP over ") + page);
        EXPECT_TRUE(PressFor("Close", "page Home\tgrid hidden"));
    }

    // From the scan page's own Start; "Clear all" empties the description.
    ASSERT_TRUE(Go("Scan")) << program->Ctl("page").out;
    ASSERT_EQ(program->Press("main", "Start"), 0);  // the quick scan's, the first
    ProceedToResults("the scan page");
    EXPECT_NE(program->Ctl("var main _root.ThreatName").out, "\n");
    ASSERT_EQ(Press("main", "Clear all"), 0);
    EXPECT_TRUE(program->WaitOut("var main _root.ThreatDescription", ""));
    EXPECT_EQ(program->Ctl("var main _root.ThreatName").out, "\n");
    // (The movie then offers no Apply: MainMovieStateTest.)
    EXPECT_TRUE(WaitPage(*program, "page Results\tgrid visible"));
    EXPECT_EQ(program->Ctl("snap '" + (snaps / "nav-results-cleared.png").string() + "'").code, 0);
}

TEST_F(NavigationProgram, TheTraysAlertsAndSettingsReachTheirPagesFromAnyPage) {
    for (const char* page : {"Settings", "Tools", "Home"}) {
        ASSERT_TRUE(Go(page));
        EXPECT_EQ(program->Ctl("menu mnuAlerts").code, 0);
        EXPECT_TRUE(WaitPage(*program, "page Alerts\tgrid hidden")) << "from " << page << ": " << program->Ctl("page").out;
        EXPECT_EQ(program->Ctl("menu mnuSettings").code, 0);
        EXPECT_TRUE(WaitPage(*program, "page Settings\tgrid hidden")) << "from " << page;
    }
}

}  // namespace
}  // namespace vantrell::test
