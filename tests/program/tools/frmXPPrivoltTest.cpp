/*
 * Drives the privacy page with the comma-separated box states the movie sends for each group. The
 * page writes only what changed, shows one popup per save and reads every box back into the
 * movie's variables. The tests seed the registry key a box needs, or leave it missing, and then
 * check the popup text and the variables read back. Successful saves end their popup with "|1|2",
 * failures with "|1|0" and warnings with "|1|1".
 */
#include "program/tools/frmXPPrivolt.h"

#include <gtest/gtest.h>

#include "tests/program/tools/PagesFixture.h"

namespace {

using namespace vantrell::test;

class frmXPPrivoltTest : public PagesTest<ToolsTest> {
protected:
    void Send(const std::string& command, const std::string& arg = "") { page.ParseFSCommand(command, arg); }
    vantrell::tools::frmXPPrivolt page{host};
};

TEST_F(frmXPPrivoltTest, TickAndUntickReadBack) {
    // Box 0 of the misc group is read back as shutDown_B. The test makes its key first, so both
    // the tick and the untick save. Each save shows its own "Saved." popup, which is why two are
    // expected.
    MakeKey("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Memory Management");
    Send("IDC_FS_Misc", "1,0,0,0,0,0,0,0");
    EXPECT_EQ(shown, (std::vector<std::string>{"Vantrell.|Saved.||Ok||1|2"}));
    EXPECT_EQ(vars["_root.shutDown_B"], "1");
    Send("IDC_FS_Misc", "0,0,0,0,0,0,0,0");
    EXPECT_EQ(vars["_root.shutDown_B"], "0");
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(frmXPPrivoltTest, FailedWritesAreReportedNotSaved) {
    // The error reporting key is missing, so the write fails. The popup then names the setting by
    // its label instead of saying "Saved.", and the page still reads all the boxes back.
    Send("IDC_FS_ErrorReport", "1,0,0");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].find("Saved."), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("\nDo not report errors: its key is not on this computer."), std::string::npos) << shown[0];
    EXPECT_FALSE(vars.empty()) << "the boxes are read back";
}

// The browser group on a fresh machine, sent back as the page shows it with one box ticked by the
// user: only that box is written, and a failure names it by its label.
TEST_F(frmXPPrivoltTest, ASaveWritesOnlyTheBoxTheUserChangedAndNamesItWhenItsKeyIsMissing) {
    // This command only reads the settings into the variables, so the lambda below can send back
    // the boxes exactly as the page shows them.
    Send("ID_FS_xpPrivolt");
    const char* const boxes[] = {"_root.autoUpdate_B", "_root.integratWin_B", "_root.autoSuggest_B", "_root.maxConn_B",
                                 "_root.scheduledUpdate_B", "_root.TFiles_B", "_root.ALogging_B"};
    ASSERT_EQ(vars["_root.autoSuggest_B"], "1") << "a missing key reads as ticked";
    // Every box is sent as the page shows it, except the one forced to 1. On a fresh machine
    // withTicked(0) sends box 0 as 1 and box 2 (autoSuggest) as 1 too, because that box reads
    // ticked. A box that was never read looks up an empty value, which is sent as 0.
    const auto withTicked = [&](size_t box) {
        std::string arg;
        for (size_t i = 0; i < std::size(boxes); ++i)
            arg += std::string(i ? "," : "") + (i == box || vars[boxes[i]] == "1" ? "1" : "0");
        return arg;
    };
    Send("IDC_FS_Ie6", withTicked(0));
    EXPECT_EQ(shown, (std::vector<std::string>{"Vantrell.|Saved.||Ok||1|2"}));
    EXPECT_EQ(vars["_root.autoUpdate_B"], "1");

    // Box 4's key is missing, so only that box fails and the popup names it. Box 0, sent again as
    // ticked, stays ticked.
    Send("IDC_FS_Ie6", withTicked(4));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1],
              "Vantrell.|Not saved:\nDo not update subscribed pages on a schedule: its key is not on this computer.||Ok||1|0");
    EXPECT_EQ(vars["_root.scheduledUpdate_B"], "0") << "the page reads back what the registry holds";
    EXPECT_EQ(vars["_root.autoUpdate_B"], "1");
}

TEST_F(frmXPPrivoltTest, WarningAndReadBackCommandsWriteNothing) {
    // A warning command shows only its popup and reads nothing back, so no variables are set.
    Send("IDC_FS_ALogging", "");
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Vantrell.|You have selected 'Disable Alexa logging' which is unrecoverable action.||Ok||1|1"}));
    EXPECT_TRUE(vars.empty());
    // The read-back command shows no popup and also sets the Outlook note text.
    Send("ID_FS_xpPrivolt", "");
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(vars["_root.outlookInfo"], "* This option requires restarting Outlook");
}

TEST_F(frmXPPrivoltTest, MessengerUninstallIsAskedAndTheRefusedStartReported) {
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Msn", "DisplayName", "MSN Messenger 7");
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Msn", "UninstallString",
            "C:\\Msn\\msnsetup.exe /u");
    // This answer confirms the uninstall question. The host records the command it was asked to
    // run, and the second popup reports that the start was refused.
    answers = {6};
    Send("IDC_FS_MSN", "0,0,1");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("C:\\Msn\\msnsetup.exe /u"), std::string::npos);
    EXPECT_EQ(ran, (std::vector<std::string>{"C:\\Msn\\msnsetup.exe /u"}));
    EXPECT_NE(shown[1].find("could not be started"), std::string::npos) << shown[1];
}

}  // namespace
