/*
 * Tests LangMessages, which looks up a key in the Messages section of the chosen language's .inf
 * file in its folder and otherwise returns a fallback text. The language setting is held by
 * reference, so changing `language` after construction changes the next lookup, and an empty
 * setting is written back as "English". The fixture puts English and French files in the install
 * folder and a third file one level above it.
 */
#include "program/modules/LangMessages.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestMachine.h"

namespace {

using vantrell::LangMessages;
using vantrell::test::TestMachine;

constexpr const char* kInstallFolder = "C:\\Program Files\\Vantrell";

class LangMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Key 2 is empty, key 3 has leading blanks, key 4 is 600 characters long.
        m.WriteFile(std::string(kInstallFolder) + "\\English.inf",
                    "[Messages]\r\n1=Yes please\r\n2=\r\n3=   Ok\r\n4=" + std::string(600, 'x') + "\r\n");
        m.WriteFile(std::string(kInstallFolder) + "\\French.inf", "[Messages]\r\n1=Oui\r\n");
        m.WriteFile("C:\\Program Files\\Evil.inf", "[Messages]\r\n1=Outside\r\n");
    }

    TestMachine m;
    // Declared before lang, which binds to it at construction, so this member order must stay.
    std::string language;
    // The running program's folder: the install folder, as the test runs outside the machine.
    const LangMessages lang{language};
};

// Traced cases: "   Ok" loses its leading blanks, the 600 x's come back as 499, and a language
// holding a path never reaches the file outside the folder.
TEST_F(LangMessagesTest, ReadsTheChosenLanguageFileOrTheDefault) {
    const struct {
        const char* language;
        const char* key;
        std::string expected;
    } cases[] = {
        {"English", "1", "Yes please"},
        {"English", "2", ""},
        {"English", "3", "Ok"},
        {"English", "4", std::string(499, 'x')},
        {"English", "99", "built-in"},
        {"French", "1", "Oui"},
        {"French", "2", "built-in"},
        {"German", "1", "built-in"},
        {"..\\Evil", "1", "built-in"},
        {"C:\\Program Files\\Evil", "1", "built-in"},
    };
    // Made before the loop yet tracking each new language, so a copy shares the same setting.
    const LangMessages copy = lang;
    for (const auto& c : cases) {
        language = c.language;
        EXPECT_EQ(lang.GetLangMessage(c.key, "built-in"), c.expected) << c.language << " " << c.key;
        EXPECT_EQ(copy.GetLangMessage(c.key, "built-in"), c.expected) << "a copy reads the same setting";
    }
}

TEST_F(LangMessagesTest, AnEmptyLanguageBecomesEnglish) {
    language = "";
    EXPECT_EQ(lang.GetLangMessage("1", "built-in"), "Yes please");
    EXPECT_EQ(language, "English") << "the setting itself changes";
    EXPECT_EQ(&lang.LanguageSetting(), &language);
    EXPECT_EQ(lang.GetLangMessage(LangText::Ok), "Ok");
    // Without a file key, the LangText form falls back to the text's English.
    EXPECT_EQ(lang.GetLangMessage(LangText::Quarantine), "Quarantine") << "a missing key gives the English text";
}

TEST_F(LangMessagesTest, TheFilesLieInTheFolderItIsGiven) {
    m.WriteFile("C:\\Apps\\Vantrell\\English.inf", "[Messages]\r\n1=Elsewhere\r\n");
    language = "English";
    EXPECT_EQ(LangMessages(language, "C:\\Apps\\Vantrell").GetLangMessage("1", ""), "Elsewhere");
    EXPECT_EQ(lang.GetLangMessage("1", ""), "Yes please");
}

}  // namespace
