#include "engine/platform/modMain.h"

#include <gtest/gtest.h>

#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::TestMachine;

TEST(EngineGetLangMessage, ReadsEnglishInTheEngineFolderWhateverTheProgramsLanguage) {
    TestMachine m;
    EXPECT_EQ(modMain::GetLangMessage("91", "Start Scanning Registry."), "Start Scanning Registry.") << "no file yet";
    m.WriteFile("C:\\Program Files\\Vantrell\\English.inf", "[Messages]\r\n91=  Registry scan started.\r\n");
    m.WriteFile("C:\\Program Files\\Vantrell\\French.inf", "[Messages]\r\n91=Analyse du registre.\r\n");
    EXPECT_EQ(modMain::GetLangMessage("91", "Start Scanning Registry."), "Registry scan started.");
    EXPECT_EQ(modMain::GetLangMessage("92", "Start Scanning Files and Folders."), "Start Scanning Files and Folders.");
}

}  // namespace
