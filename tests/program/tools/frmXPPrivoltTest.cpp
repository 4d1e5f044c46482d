#include "program/tools/frmXPPrivolt.h"

#include <gtest/gtest.h>

#include "tests/program/tools/PagesFixture.h"

namespace {

using namespace vantrell::test;

class frmXPPrivoltTest : public PagesTest<ToolsTest> {
protected:
    void Send(const std::string& command, const std::string& arg = "") { page.ParseFSCommand(command, arg); }
    vantrell::tools::frmXPPrivolt page;
};

TEST_F(frmXPPrivoltTest, TickAndUntickReadBack) {
    MakeKey("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Memory Management");
    Send("IDC_FS_Misc", "1,0,0,0,0,0,0,0");
    EXPECT_EQ(shown, (std::vector<std::string>{"Vantrell.|Saved.||Ok||1|2"}));
    EXPECT_EQ(vars["_root.shutDown_B"], "1");
    Send("IDC_FS_Misc", "0,0,0,0,0,0,0,0");
    EXPECT_EQ(vars["_root.shutDown_B"], "0");
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(frmXPPrivoltTest, FailedWritesAreReportedNotSaved) {
    Send("IDC_FS_ErrorReport", "1,0,0");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].find("Saved."), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("DoReport"), std::string::npos) << shown[0];
    EXPECT_FALSE(vars.empty()) << "the boxes are read back";
}

TEST_F(frmXPPrivoltTest, WarningAndReadBackCommandsWriteNothing) {
    Send("IDC_FS_ALogging", "");
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Vantrell.|You have selected 'Disable Alexa logging' which is unrecoverable action.||Ok||1|1"}));
    EXPECT_TRUE(vars.empty());
    Send("ID_FS_xpPrivolt", "");
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(vars["_root.outlookInfo"], "* This option requires restarting Outlook");
}

TEST_F(frmXPPrivoltTest, MessengerUninstallIsAskedAndTheRefusedStartReported) {
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Msn", "DisplayName", "MSN Messenger 7");
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Msn", "UninstallString",
            "C:\\Msn\\msnsetup.exe /u");
    answers = {6};
    Send("IDC_FS_MSN", "0,0,1");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("C:\\Msn\\msnsetup.exe /u"), std::string::npos);
    EXPECT_EQ(ran, (std::vector<std::string>{"C:\\Msn\\msnsetup.exe /u"}));
    EXPECT_NE(shown[1].find("could not be started"), std::string::npos) << shown[1];
}

}  // namespace
