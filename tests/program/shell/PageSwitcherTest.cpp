/*
 * Tests PageSwitcher, which loads a page form from a PageTable when its page is shown and unloads
 * it when another page is shown. The home page frmMain has no form. A page whose command is still
 * running stays loaded until that command returns, and only then is it unloaded. Each page here is
 * a RecordingPage, so loads, unloads and commands land in `log.events` in the order they happen.
 */
#include "program/shell/PageSwitcher.h"

#include <gtest/gtest.h>

#include "tests/program/shell/ShellFixture.h"
#include "tests/support/FakePageHost.h"

namespace vantrell::test {
namespace {

class PageSwitcherTest : public ::testing::Test {
protected:
    PageLog log;
    FakePageHost host;
    // The switcher gets the five recording pages, and the host stands in for the window the pages
    // live in.
    shell::PageSwitcher switcher{RecordingPages(log), host};
};

TEST_F(PageSwitcherTest, SwitchesLoadsAndUnloadsAsThePagesMove) {
    struct Step {
        const char* target;
        std::vector<std::string> events;
        const char* active;
    };
    // Showing the active page again logs nothing. Moving to frmMain only unloads the previous
    // page, and leaving frmMain only loads the next one.
    const Step steps[] = {
        {"frmMain", {}, "frmMain"},
        {"frmMain", {}, "frmMain"},
        {"frmScan", {"Load frmScan"}, "frmScan"},
        {"frmScan", {}, "frmScan"},
        {"frmSettings", {"Unload frmScan", "Load frmSettings"}, "frmSettings"},
        {"frmTools", {"Unload frmSettings", "Load frmTools"}, "frmTools"},
        {"frmMain", {"Unload frmTools"}, "frmMain"},
        {"frmXPPrivolt", {"Load frmXPPrivolt"}, "frmXPPrivolt"},
    };
    // Before the first ShowPage no page is active.
    EXPECT_EQ(switcher.ActivePageName(), "");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.target);
        log.events.clear();
        switcher.ShowPage(s.target);
        EXPECT_EQ(log.events, s.events);
        EXPECT_EQ(switcher.ActivePageName(), s.active);
        // Outside a running command, at most one form is loaded at any time.
        EXPECT_LE(switcher.LoadedCount(), 1u);
    }
    // Unloading the active page leaves no form loaded at all.
    switcher.UnloadActive();
    EXPECT_EQ(log.events.back(), "Unload frmXPPrivolt");
    EXPECT_EQ(switcher.LoadedCount(), 0u);
}

TEST_F(PageSwitcherTest, TheHomePageHasNoCommandsOfItsOwn) {
    switcher.ShowPage("frmMain");
    try {
        // frmMain has no form to pass the command to, so the switcher raises a RuntimeError
        // (Number 438).
        switcher.ParseFSCommand("IDC_FS_X", "");
        FAIL() << "no error";
    } catch (const win::RuntimeError& e) {
        EXPECT_EQ(e.Number, 438);
    }
}

TEST_F(PageSwitcherTest, APageIsUnloadedOnlyAfterItsRunningCommandHasReturned) {
    switcher.ShowPage("frmScan");
    // While the scan command runs, the switcher moves through frmMain to frmResults. frmResults
    // loads at once, but frmScan stays loaded, which is why the count is 2.
    log.during["IDC_FS_ScanDeep"] = [&](const std::string&) {
        EXPECT_TRUE(switcher.ScanRunning());
        switcher.ShowPage("frmMain");
        switcher.ShowPage("frmResults");
        EXPECT_EQ(switcher.LoadedCount(), 2u);
        log.events.push_back("scan goes on");
    };
    log.during["IDC_FS_Nested"] = [&](const std::string&) { switcher.ShowPage("frmScan"); };
    log.events.clear();
    switcher.ParseFSCommand("IDC_FS_ScanDeep", "");
    // "Unload frmScan" comes only after frmScan has logged that its command returned.
    EXPECT_EQ(log.events, (std::vector<std::string>{"frmScan.ParseFSCommand IDC_FS_ScanDeep ", "Load frmResults",
                                                    "scan goes on", "frmScan returned IDC_FS_ScanDeep",
                                                    "Unload frmScan"}));
    EXPECT_EQ(switcher.ActivePageName(), "frmResults");
    EXPECT_FALSE(switcher.ScanRunning());
    EXPECT_EQ(switcher.LoadedCount(), 1u);
}

TEST_F(PageSwitcherTest, APageWaitingForItsUnloadComesBackWithoutLoadingAgain) {
    switcher.ShowPage("frmScan");
    // The page is left and then shown again before its command returns, so its pending unload is
    // dropped and it is not loaded a second time.
    log.during["IDC_FS_ScanDeep"] = [&](const std::string&) {
        switcher.ShowPage("frmMain");
        switcher.ShowPage("frmScan");
    };
    log.events.clear();
    switcher.ParseFSCommand("IDC_FS_ScanDeep", "");
    EXPECT_EQ(log.events, (std::vector<std::string>{"frmScan.ParseFSCommand IDC_FS_ScanDeep ",
                                                    "frmScan returned IDC_FS_ScanDeep"}));
    EXPECT_EQ(switcher.ActivePageName(), "frmScan");
    EXPECT_EQ(switcher.LoadedCount(), 1u);
}

TEST_F(PageSwitcherTest, APageWithoutAFormYetIsAnEmptyPage) {
    // An empty table means no page has a form. Showing a page still makes it active, and its
    // commands are ignored without raising an error.
    shell::PageSwitcher plain{{}, host};
    plain.ShowPage("frmTools");
    EXPECT_EQ(plain.ActivePageName(), "frmTools");
    EXPECT_NO_THROW(plain.ParseFSCommand("IDC_FS_Anything", "x"));
}

}  // namespace
}  // namespace vantrell::test
