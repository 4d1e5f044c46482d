/*
 * Drives the tools page through the command strings the movie sends, over a recording page host
 * and the real engine reached through COM. Each test seeds the machine's hosts file or registry,
 * sends manager, tooltip, removal, backup and restore commands, and checks the variables the page
 * sets, the popups and tooltips it shows, and the shield stops and starts the host records. Popups
 * take their answers from the host's queue in order. So a test sets the answers before the command
 * that asks, and checks afterwards that nothing was stopped when the answer declines.
 */
#include "program/tools/frmTools.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "program/engine/ToolEngine.h"
#include "tests/program/tools/PagesFixture.h"

namespace {

using namespace vantrell::test;
namespace fs = std::filesystem;
using vantrell::tools::frmTools;


class frmToolsTest : public PagesTest<ToolsEngineTest> {
protected:
    void Send(const std::string& command, const std::string& arg = "") { page.ParseFSCommand(command, arg); }
    // Base members such as host and toolEngine are built first, so both exist here, but the page
    // is made in the fixture's constructor, which runs before SetUp installs the engine and
    // initializes COM.
    frmTools page{host, toolEngine};
};

TEST_F(frmToolsTest, ManagersListAndARepeatedManagerCommandDoesNothing) {
    // One line is separated by a space and the other by a tab, and both must split into a name and
    // an address.
    m.WriteFile(kHostsFile, "127.0.0.1 localhost\r\n10.0.0.1\tads.example\r\n");
    // Each step gives the exact variable writes its command should cause. The page first empties
    // the list and refreshes it, then sets the manager number, then writes the count, all the
    // names, all the details, and a last refresh. A step with no writes expects the command to do
    // nothing.
    const struct {
        const char* command;
        std::vector<std::string> sets;
    } steps[] = {
        {"IDC_FS_BHOManager",
         {"_root.NumberOfToolItems=0", "_root.UpdateTollsList=1", "_root.ToolsManager=0", "_root.NumberOfToolItems=0",
          "_root.UpdateTollsList=1"}},
        {"IDC_FS_BHOManager", {}},
        {"IDC_FS_HostsFileManager",
         {"_root.NumberOfToolItems=0", "_root.UpdateTollsList=1", "_root.ToolsManager=4", "_root.NumberOfToolItems=2",
          "_root.NamesOfToolItems0=localhost", "_root.NamesOfToolItems1=ads.example",
          "_root.ToolItemsDetails0=127.0.0.1", "_root.ToolItemsDetails1=10.0.0.1", "_root.UpdateTollsList=1"}},
        {"IDC_FS_HostsFileManager", {}},
        {"IDC_FS_Unknown", {}},
        {"IDC_FS_HostsFileManager",
         {"_root.NumberOfToolItems=0", "_root.UpdateTollsList=1", "_root.ToolsManager=4", "_root.NumberOfToolItems=2",
          "_root.NamesOfToolItems0=localhost", "_root.NamesOfToolItems1=ads.example",
          "_root.ToolItemsDetails0=127.0.0.1", "_root.ToolItemsDetails1=10.0.0.1", "_root.UpdateTollsList=1"}},
    };
    for (const auto& step : steps) {
        // Writes are cleared before each step, so every expectation covers only that step's
        // command.
        sets.clear();
        Send(step.command);
        EXPECT_EQ(sets, step.sets) << step.command;
    }
    // A new visit lists again.
    page.Load();
    sets.clear();
    Send("IDC_FS_HostsFileManager");
    EXPECT_FALSE(sets.empty());
}

// Index 0 is sent twice and shows twice, so a repeat is not suppressed. Each of the six bad
// arguments shows nothing but reports one error, so there are six errors: out of range, negative,
// not a number, empty, too large, and hex text.
TEST_F(frmToolsTest, TooltipShowsEveryTimeAndBadIndexesShowNothing) {
    m.WriteFile(kHostsFile, "10.0.0.1 ads.example\r\n");
    Send("IDC_FS_HostsFileManager");
    Send("IDC_FS_ShowToolTip", "0");
    Send("IDC_FS_ShowToolTip", "0");
    for (const char* bad : {"1", "-1", "x", "", "99999999999", "0x0"}) Send("IDC_FS_ShowToolTip", bad);
    EXPECT_EQ(tips, (std::vector<std::string>{"ads.example = 10.0.0.1", "ads.example = 10.0.0.1"}));
    EXPECT_EQ(errors.size(), 6u);
}

TEST_F(frmToolsTest, HostsRemovalStopsAndStartsTheRunningHostsShield) {
    m.WriteFile(kHostsFile, "127.0.0.1 localhost\r\n10.0.0.1 ads.example\r\n");
    // The Hosts shield is the one running, so only its stop and start, recorded under the number
    // 5, should appear.
    shields.running = {vantrell::Hosts};
    Send("IDC_FS_HostsFileManager");
    // The queue gives this answer to the next popup. With this answer the removal is declined:
    // only the question is recorded, no shield is stopped, and the page sets nothing but
    // selectMeTools=1.
    answers = {2};
    sets.clear();
    Send("IDC_FS_RemoveToolItem", "1");
    EXPECT_EQ(sets, (std::vector<std::string>{"_root.selectMeTools=1"}));
    EXPECT_EQ(shields.calls, (std::vector<std::string>{"Message"}));

    answers = {6};
    shields.calls.clear();
    Send("IDC_FS_RemoveToolItem", "1");
    // A confirmed removal stops the shield before the hosts file is edited and starts it
    // afterwards. Only the chosen line, index 1, is removed, and the count is written again as 1.
    EXPECT_EQ(shields.calls, (std::vector<std::string>{"Message", "Stop 5", "Start 5"}));
    EXPECT_EQ(m.ReadFile(kHostsFile), "127.0.0.1 localhost\r\n");
    EXPECT_EQ(vars["_root.NumberOfToolItems"], "1");

    // The hosts file gone under the page: the removal fails, and the shield runs again.
    fs::remove(m.Host(kHostsFile));
    answers = {6};
    shields.calls.clear();
    Send("IDC_FS_RemoveToolItem", "0");
    EXPECT_EQ(shields.calls, (std::vector<std::string>{"Message", "Stop 5", "Start 5"}));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().substr(0, 15), "ParseFSCommand|");

    // An index the list does not have stops nothing.
    answers = {6};
    shields.calls.clear();
    // The question is asked before the index is checked, so an out-of-range index still records
    // the message but never stops the shield.
    Send("IDC_FS_RemoveToolItem", "7");
    EXPECT_EQ(shields.calls, (std::vector<std::string>{"Message"}));
}

TEST_F(frmToolsTest, RestoreStopsRestoresListsBacksUpAndStartsTheShield) {
    PutText(std::string(kBho) + "\\{A}", "", "Helper A");
    shields.running = {vantrell::BHO};
    Send("IDC_FS_BHOManager");
    // The backup writes BHO.reg under the program folder's Tools\BHO folder, which the later
    // restore reads back. Deleting the key afterwards makes the restore visible.
    Send("IDC_FS_ToolsBackUp");
    EXPECT_EQ(shown.back(), "Done.|The current tool values have been backuped.||Ok||1|2");
    DeleteKeyTree(std::string(kBho) + "\\{A}");

    answers = {6};
    shields.calls.clear();
    sets.clear();
    Send("IDC_FS_toolsRestore");
    // The BHO shield is recorded under the number 6. After the restore the page lists again, so
    // the restored helper's name is back in the movie's variables.
    EXPECT_EQ(shields.calls, (std::vector<std::string>{"Message", "Stop 6", "Start 6"}));
    EXPECT_TRUE(KeyThere(std::string(kBho) + "\\{A}"));
    EXPECT_EQ(vars["_root.NamesOfToolItems0"], "Helper A");
    EXPECT_TRUE(fs::exists(m.Host(std::string(kAppFolder) + "\\Tools\\BHO\\BHO.reg")));

    // A restore that fails still starts the shield again and says so.
    answers = {6};
    shields.calls.clear();
    Send("IDC_FS_StartupManager");
    // The startup list never had a backup made, so its restore fails. The failure notice is the
    // second recorded message and comes before the shield is started again.
    shields.running = {vantrell::STARTUP_MONITOR};
    Send("IDC_FS_toolsRestore");
    EXPECT_EQ(shields.calls, (std::vector<std::string>{"Message", "Stop 0", "Message", "Start 0"}));
    EXPECT_NE(shown.back().find("The restore failed"), std::string::npos) << shown.back();

    // Answered No: nothing at all.
    answers = {7};
    shields.calls.clear();
    sets.clear();
    Send("IDC_FS_toolsRestore");
    EXPECT_EQ(shields.calls, (std::vector<std::string>{"Message"}));
    EXPECT_TRUE(sets.empty());
}

TEST_F(frmToolsTest, BackupNoticeSaysWhatHappened) {
    // A second page shares the same host but uses the failing engine, so the popup it records is
    // the only one in the list.
    FailingEngine failing;
    frmTools failingPage{host, failing};
    failingPage.ParseFSCommand("IDC_FS_BHOManager", "");
    failingPage.ParseFSCommand("IDC_FS_ToolsBackUp", "");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].find("backuped"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("The backup failed"), std::string::npos) << shown[0];
}

}  // namespace
