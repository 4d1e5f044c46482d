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

// While held (a scan), a text is read from the file once and the file is looked at when the hold
// begins: a change made meanwhile is seen by the next hold, and at once outside one.
TEST(EngineGetLangMessage, WhileHeldATextIsReadOnceAndTheFileLookedAtWhenTheHoldBegins) {
    TestMachine m;
    const std::string file = "C:\\Program Files\\Vantrell\\English.inf";
    m.WriteFile(file, "[Messages]\r\n91=First text\r\n");
    {
        const modMain::LangTextsHeld hold;
        EXPECT_EQ(modMain::GetLangMessage("91", "Default"), "First text");
        m.WriteFile(file, "[Messages]\r\n91=Second text, longer\r\n");
        EXPECT_EQ(modMain::GetLangMessage("91", "Default"), "First text");
        EXPECT_EQ(modMain::GetLangMessage("93", "Missing"), "Missing");
    }
    EXPECT_EQ(modMain::GetLangMessage("91", "Default"), "Second text, longer");
    {
        const modMain::LangTextsHeld hold;
        EXPECT_EQ(modMain::GetLangMessage("91", "Default"), "Second text, longer");
        EXPECT_EQ(modMain::GetLangMessage("91", "Other default"), "Second text, longer");
    }
    m.WriteFile(file, "[Messages]\r\n93=Now there\r\n");
    const modMain::LangTextsHeld hold;
    EXPECT_EQ(modMain::GetLangMessage("91", "Default"), "Default");
    EXPECT_EQ(modMain::GetLangMessage("93", "Missing"), "Now there");
}

}  // namespace
