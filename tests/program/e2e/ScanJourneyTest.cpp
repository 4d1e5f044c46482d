// Scans as a person starts them, from every page and from the tray, to the results page, the
// actions applied and the quarantine restored: every click through the program's own controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "os/shell/CsidlFolders.h"
#include "tests/program/e2e/MadeThreats.h"
#include "tests/program/e2e/UserRoad.h"
#include "tests/support/LinkBuilder.h"
#include "tests/support/RegistrySteps.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;

struct Shown {
    std::string page;  // the sidebar item that shows it
    std::string title;
};

// The pages besides the scan's, each by its sidebar item and a control only that page shows (the
// about page has none).
const Shown kPages[] = {{"Home", "Scan now"}, {"Alerts", "Clear all"}, {"Settings", "General"},
                        {"Tools", "Start-up"}, {"Privacy", "Browser"}, {"About", ""}};

class ScanFromEveryPage : public e2e::Journey, public ::testing::WithParamInterface<const char*> {};

// With a page shown, the tray's "Quick Scan Now" scans; Proceed shows the results page whole (its
// grid, title and buttons) with the sidebar on Scan.
TEST_P(ScanFromEveryPage, TheTraysQuickScanEndsOnTheWholeResultsPage) {
    const std::string page = GetParam();
    PlantThreat();
    ASSERT_TRUE(Start());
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

class ScanJourney : public e2e::Journey {};

// From the results page every other page shows whole, without the grid over it; the findings wait,
// with the actions chosen for them, and the sidebar's Scan brings the results page back. Its Close
// gives them up: Scan shows the scan page then.
TEST_F(ScanJourney, TheGridShowsOnlyWithTheResultsPage) {
    PlantThreat();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.TrayMenu("mnuQuickScan"));
    ASSERT_TRUE(user.WaitVar("scan", "_root.AbortScan", "Proceed"));
    ASSERT_TRUE(user.Press("scan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    ASSERT_TRUE(user.Press("main", "Remove"));  // every row's action
    ASSERT_TRUE(user.Until([&] {
        const std::vector<std::string> rows = user.Grid();
        return rows.size() == 1 && rows[0].find("\tRemove\tshown") != std::string::npos;
    }, "the row set to Remove"));
    for (const Shown& other : kPages) {
        ASSERT_TRUE(user.Press("main", other.page));
        ASSERT_TRUE(user.WaitPage(other.page, false));
        if (!other.title.empty()) {
            EXPECT_TRUE(user.Until([&] { return user.Shows("main", other.title); }, other.title + " on " + other.page));
        }
    }
    // The sidebar's Scan item while results wait shows them again, as they were left.
    ASSERT_TRUE(user.Press("main", "Scan"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    for (const char* part : {"Apply actions", "Close", "Clear all"}) EXPECT_TRUE(user.Shows("main", part)) << part;
    const std::vector<std::string> rows = user.Grid();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("\tVantrell.TestThreat\tLow\tRemove\tshown"), std::string::npos) << rows[0];
    user.Snap("results-back-from-the-sidebar");

    ASSERT_TRUE(user.Press("main", "Close"));
    ASSERT_TRUE(user.WaitPage("Home", false));
    ASSERT_TRUE(user.Press("main", "Scan"));
    ASSERT_TRUE(user.WaitPage("Scan", false));
    EXPECT_TRUE(user.Shows("main", "Start"));
    EXPECT_TRUE(user.Grid().empty());
}

// The scan page's own Start buttons: a quick scan, then the results, every threat put in
// quarantine with the results page's "Quarantine" and "Apply actions", the outcome told, and the
// threat brought back from the quarantine list.
TEST_F(ScanJourney, QuickScanQuarantineAndRestore) {
    PlantThreat();
    ASSERT_TRUE(Start());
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

    ASSERT_TRUE(e2e::ApplyToAll(user, "Quarantine", "Quarantine"));
    EXPECT_EQ(user.Var("main", "_root.message"),
              "Actions have been applied successfully.\r\nQuarantined: Vantrell.TestThreat");
    user.Snap("actions-applied");
    EXPECT_FALSE(fs::exists(machine.Host(e2e::kDesktopThreat)));
    ASSERT_TRUE(user.Answer("Done", "Ok"));

    // Settings > Quarantine lists it; select it, Restore.
    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "Quarantine"));  // the tab
    ASSERT_TRUE(user.Press("main", "Vantrell.TestThreat"));
    user.Snap("quarantine-list");
    ASSERT_TRUE(user.Press("main", "Restore"));
    EXPECT_TRUE(user.Until([&] { return fs::exists(machine.Host(e2e::kDesktopThreat)); }, "the restored file"));
    EXPECT_EQ(machine.ReadFile(e2e::kDesktopThreat), e2e::kThreatText);
    EXPECT_TRUE(user.Until([&] { return !user.Shows("main", "Vantrell.TestThreat"); }, "the quarantine list to empty"));

    Quit();
}

// A file found both by its name and by its content is one location, listed once; quarantined, the
// outcome says so and counts no failure.
TEST_F(ScanJourney, ALocationFoundTwiceIsListedAndQuarantinedOnce) {
    PlantThreat();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(e2e::QuickScanToResults(user));
    const std::vector<std::string> items = user.Grid("item ");
    ASSERT_EQ(items.size(), 1u) << ::testing::PrintToString(items);
    const std::string want = std::string("item ") + e2e::kDesktopThreat;
    EXPECT_TRUE(std::equal(items[0].begin(), items[0].end(), want.begin(), want.end(),
                           [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
        << items[0];
    ASSERT_TRUE(e2e::ApplyToAll(user, "Quarantine", "Quarantine"));
    const std::string outcome = user.Var("main", "_root.message");
    EXPECT_EQ(outcome.find("could not"), std::string::npos) << outcome;
    EXPECT_NE(outcome.find("uarantined"), std::string::npos) << outcome;
    user.Snap("outcome");
}

// A scan started by a second start with SCAN_DEEP while Settings shows ends on the whole results
// page; the sidebar follows the scan panel, and a sidebar click takes the panel away.
TEST_F(ScanJourney, ASecondStartsDeepScanFromSettings) {
    PlantThreat();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.WaitPage("Settings", false));
    RunningProgram second(machine, {"SCAN_DEEP"}, false);
    EXPECT_TRUE(second.EndsWell());
    ASSERT_TRUE(user.WaitVar("scan", "_root.AbortScan", "Proceed"));
    EXPECT_EQ(user.Page().substr(0, user.Page().find('\t')), "Scan");
    ASSERT_TRUE(user.Press("scan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    EXPECT_TRUE(user.Shows("main", "Apply actions"));
    ASSERT_TRUE(user.Press("main", "Home"));
    ASSERT_TRUE(user.WaitPage("Home", false));
    EXPECT_TRUE(user.Shows("main", "Scan now"));
}

// The tray's "Alerts" leaves Settings for the alerts page. While the scan panel is up, the sidebar
// and the tray's Alerts and Settings hold the page (a scan's findings wait behind Proceed): the
// highlight stays on Scan and the panel stays; after Proceed they reach their pages again.
TEST_F(ScanJourney, TheTrayAndTheSidebarLeaveWhatShows) {
    PlantThreat();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.WaitPage("Settings", false));
    ASSERT_TRUE(user.TrayMenu("mnuAlerts"));
    EXPECT_TRUE(user.WaitPage("Alerts", false));

    ASSERT_TRUE(user.TrayMenu("mnuQuickScan"));
    ASSERT_TRUE(user.WaitVar("scan", "_root.AbortScan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Scan", false));
    ASSERT_TRUE(user.Press("main", "Tools"));
    EXPECT_EQ(user.Page(), "Scan\tgrid hidden");
    ASSERT_TRUE(user.TrayMenu("mnuAlerts"));
    EXPECT_EQ(user.Page(), "Scan\tgrid hidden");
    ASSERT_TRUE(user.TrayMenu("mnuSettings"));
    EXPECT_EQ(user.Page(), "Scan\tgrid hidden");
    EXPECT_TRUE(user.Shows("scan", "Proceed"));
    user.Snap("sidebar-held-under-the-scan-panel");

    ASSERT_TRUE(user.Press("scan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    ASSERT_TRUE(user.TrayMenu("mnuAlerts"));
    EXPECT_TRUE(user.WaitPage("Alerts", false));
    ASSERT_TRUE(user.Press("main", "Tools"));
    EXPECT_TRUE(user.WaitPage("Tools", false));
    EXPECT_TRUE(user.Until([&] { return user.Shows("main", "Start-up"); }, "the tools page"));
}

// While "Saved." is open, the window beneath takes no click.
TEST_F(ScanJourney, AModalBoxKeepsThePageBeneath) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "General"));
    ASSERT_TRUE(user.Press("main", "Save"));
    const e2e::Popup saved = user.WaitPopup("Vantrell.");
    ASSERT_EQ(saved.modal, "modal");
    ASSERT_TRUE(user.Press("main", "Home"));
    EXPECT_EQ(user.Page(), "Settings\tgrid hidden");
    ASSERT_TRUE(user.Press(saved.id, "Ok"));
    ASSERT_TRUE(user.WaitClosed(saved));
    ASSERT_TRUE(user.Press("main", "Home"));
    EXPECT_TRUE(user.WaitPage("Home", false));
}

// A click made right after a box is answered reaches the page beneath: the answered box no longer
// holds the window while it waits to be unloaded.
TEST_F(ScanJourney, AClickRightAfterABoxIsAnsweredIsTaken) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "General"));
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(user.WaitPage("Settings", false));
        ASSERT_TRUE(user.Press("main", "Save"));
        const e2e::Popup saved = user.WaitPopup("Vantrell.");
        ASSERT_TRUE(user.Press(saved.id, "Ok"));
        ASSERT_TRUE(user.Press("main", "Home"));
        EXPECT_TRUE(user.WaitPage("Home", false)) << "round " << round;
        ASSERT_TRUE(user.WaitClosed(saved));
        ASSERT_TRUE(user.Press("main", "Settings"));
    }
}

// A deep scan first lists every class id of the registry, for seconds on a machine that holds tens
// of thousands, under "Initializing Deep Scan, wait...". Abort takes a real click then, and the
// scan ends there: its phases only start, nothing more is scanned.
TEST_F(ScanJourney, AbortTakesAClickWhileTheDeepScanPrepares) {
    ASSERT_NO_FATAL_FAILURE(MakeClassIds(40000));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Scan"));
    ASSERT_TRUE(user.WaitPage("Scan", false));
    ASSERT_TRUE(user.Press("main", "Start", 2));
    ASSERT_TRUE(user.Until([&] { return user.Var("scan", "_root.ScanNowTitle") == "Initializing Deep Scan, wait..."; },
                           "the deep scan's preparation"));
    QPoint at;
    ASSERT_TRUE(user.Until([&] { return user.Where("scan", "Abort", at); }, "Abort on the screen"));
    const std::string before = user.Var("scan", "_root.ScanNowTitle");
    ASSERT_TRUE(e2e::ClickAt(screen, at));
    ASSERT_TRUE(user.WaitVar("scan", "_root.AbortScan", "Proceed"));
    EXPECT_EQ(before, "Initializing Deep Scan, wait...") << "the click came after the preparation";
    EXPECT_EQ(user.Var("scan", "_root.ScanNowTitle"), "Scan Aborted");
    for (const char* counter : {"_root.SMP", "_root.SRI", "_root.SFF"}) EXPECT_EQ(user.Var("scan", counter), "0") << counter;
    user.ScreenSnap("deep-scan-aborted-while-preparing");
}

// A threat's folder beside the user's folder of another spelling that Windows cannot tell from it:
// the results name the threat's folder, Apply quarantines and removes it alone, and Restore brings
// it back under its own name beside the user's, which keeps its file throughout.
TEST_F(ScanJourney, ATwinFolderOfTheUserIsNeitherQuarantinedNorRestoredInto) {
    ASSERT_TRUE(e2e::InstallWithThreats(machine, "[threat]\nname = KeyNote\ntype = 01 Spyware\nlevel = 02 High\n"
                                                 "action = Remove\ndesc = KeyNote.\n29 = %WIN%\\KeyNoteLogs\n\n"));
    const fs::path windows = machine.Host("C:\\WINDOWS");
    fs::create_directories(windows / "KeyNoteLogs");
    fs::create_directories(windows / "KEYNOTELOGS");
    std::ofstream(windows / "KeyNoteLogs" / "a.log") << "threat log";
    std::ofstream(windows / "KEYNOTELOGS" / "thesis.doc") << "thesis";
    const auto content = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<none>");
    };
    ASSERT_TRUE(Start(false));
    ASSERT_TRUE(e2e::QuickScanToResults(user));
    EXPECT_EQ(user.Grid("item "), (std::vector<std::string>{"item C:\\WINDOWS\\KeyNoteLogs",
                                                            "item C:\\WINDOWS\\KeyNoteLogs\\a.log"}));

    ASSERT_TRUE(e2e::ApplyToAll(user, "Quarantine", "Quarantine"));
    EXPECT_NE(user.Var("main", "_root.message").find("Quarantined: KeyNote"), std::string::npos)
        << user.Var("main", "_root.message");
    EXPECT_FALSE(fs::exists(windows / "KeyNoteLogs"));
    EXPECT_EQ(content(windows / "KEYNOTELOGS" / "thesis.doc"), "thesis");
    ASSERT_TRUE(user.Answer("Done", "Ok"));

    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "Quarantine"));  // the tab
    ASSERT_TRUE(user.Press("main", "KeyNote"));
    ASSERT_TRUE(user.Press("main", "Restore"));
    EXPECT_TRUE(user.Until([&] { return fs::exists(windows / "KeyNoteLogs" / "a.log"); }, "the restored folder"));
    EXPECT_EQ(content(windows / "KeyNoteLogs" / "a.log"), "threat log");
    EXPECT_EQ(content(windows / "KEYNOTELOGS" / "thesis.doc"), "thesis");
    EXPECT_FALSE(fs::exists(windows / "KEYNOTELOGS" / "a.log"));
    Quit();
}

// The bytes of a host file, "<none>" when there is none.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<none>");
}

// A threat's file beside the user's file whose name differs from it only in case, or by a blank or
// a dot at its end: found by the path the shipped definitions name, or as the program a threat's
// Startup shortcut starts.
struct TwinFile {
    const char* layout;
    const char* threat;
    const char* user;
    bool byShortcut;
};
const TwinFile kTwinFiles[] = {{"StartupShortcut", "C:\\Apps\\KeyNote.exe", "C:\\Apps\\keynote.exe", true},
                               {"DefinitionsPath", "C:\\WINDOWS\\knote.exe", "C:\\WINDOWS\\KNOTE.EXE", false},
                               {"ShortcutTrailingBlank", "C:\\Apps\\keynote.exe ", "C:\\Apps\\keynote.exe", true},
                               {"ShortcutTrailingDot", "C:\\Apps\\keynote.exe.", "C:\\Apps\\keynote.exe", true}};

void PrintTo(const TwinFile& twin, std::ostream* out) { *out << twin.layout; }

class TwinFileScanJourney : public e2e::Journey,
                        public ::testing::WithParamInterface<std::tuple<win::OsKind, TwinFile>> {
protected:
    TwinFileScanJourney() : Journey(std::get<0>(GetParam())) {}
};

// Apply with Quarantine takes the threat's file and says so, the user's keeps its bytes, also
// after the restart; Restore brings the threat back under its own name and writes nothing into
// the user's.
TEST_P(TwinFileScanJourney, TheUsersFileIsNeitherRemovedNorRestoredInto) {
    const TwinFile& twin = std::get<1>(GetParam());
    // The host's names of both, as spelled: a look-up of either would find the other once it is there.
    const auto hostFile = [&](const std::string& path) {
        const size_t slash = path.rfind('\\');
        const fs::path folder = machine.Host(path.substr(0, slash));
        fs::create_directories(folder);
        return folder / path.substr(slash + 1);
    };
    const fs::path threatFile = hostFile(twin.threat), usersFile = hostFile(twin.user);
    std::ofstream(usersFile, std::ios::binary) << "user's own";
    std::ofstream(threatFile, std::ios::binary) << "threat";
    char startup[win::MAX_PATH] = {};
    ASSERT_EQ(win::SHGetFolderPath(0, win::CSIDL_STARTUP, nullptr, 0, startup), win::S_OK);
    const std::string shortcut = std::string(startup) + "\\knote.lnk";
    if (twin.byShortcut) {
        LinkSpec link;
        link.localBasePath = twin.threat;
        machine.WriteFile(shortcut, BuildLink(link));
    }

    ASSERT_TRUE(Start());
    ASSERT_TRUE(e2e::QuickScanToResults(user));
    const std::vector<std::string> rows = user.Grid();
    ASSERT_EQ(rows.size(), 1u) << ::testing::PrintToString(rows);
    EXPECT_NE(rows[0].find("\tFictional.KeyNote\t"), std::string::npos) << rows[0];
    EXPECT_EQ(user.Grid("item "), std::vector<std::string>{"item " + (twin.byShortcut ? shortcut : twin.threat)});

    ASSERT_TRUE(e2e::ApplyToAll(user, "Quarantine", "Quarantine"));
    EXPECT_EQ(user.Var("main", "_root.message"),
              "Actions have been applied successfully.\r\nQuarantined: Fictional.KeyNote" +
                  (twin.byShortcut ? "\r\nPrograms removed with the shortcuts that start them: " + std::string(twin.threat)
                                   : std::string()));
    EXPECT_FALSE(fs::exists(machine.Host(shortcut)));
    EXPECT_FALSE(fs::exists(threatFile));
    EXPECT_EQ(Bytes(usersFile), "user's own");
    ASSERT_TRUE(user.Answer("Done", "Ok"));

    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "Quarantine"));  // the tab
    ASSERT_TRUE(user.Press("main", "Fictional.KeyNote"));
    ASSERT_TRUE(user.Press("main", "Restore"));
    // The entry leaves the list once its restore is done.
    EXPECT_TRUE(user.Until([&] { return !user.Shows("main", "Fictional.KeyNote"); }, "the quarantine list to empty"));
    EXPECT_EQ(Bytes(threatFile), "threat");
    EXPECT_EQ(Bytes(usersFile), "user's own");
    EXPECT_EQ(fs::exists(machine.Host(shortcut)), twin.byShortcut);
    Quit();

    // Nothing was left for the restart that could reach either file.
    const ProgramRun reboot = RunBuiltCommand("machine", "reboot '" + machine.Folder().string() + "'");
    EXPECT_EQ(reboot.code, 0) << reboot.out;
    EXPECT_EQ(Bytes(threatFile), "threat");
    EXPECT_EQ(Bytes(usersFile), "user's own");
}

INSTANTIATE_TEST_SUITE_P(Layouts, TwinFileScanJourney,
                         ::testing::Combine(::testing::Values(win::OsKind::Xp, win::OsKind::Win98),
                                            ::testing::ValuesIn(kTwinFiles)),
                         [](const ::testing::TestParamInfo<std::tuple<win::OsKind, TwinFile>>& info) {
                             return std::string(std::get<1>(info.param).layout) +
                                    (std::get<0>(info.param) == win::OsKind::Win98 ? "On9x" : "OnNt");
                         });

}  // namespace
}  // namespace vantrell::test
