/*
 * Tests three modMain helpers against fixed inputs and a simulated machine: StripNulls cutting a
 * string in place, GetOSPlatform for each Windows kind, and ReadLangMessage reading an INI-style
 * file the fixture writes.
 */
#include "common/modMain.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::TestMachine;

// The first NUL ends the text in the caller's string as well as in the returned one:
// "C:\WINDOWS\0\0garbage" becomes "C:\WINDOWS".
TEST(StripNulls, CutsTheCallersTextAtItsFirstNul) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {std::string("\0abc", 4), ""},
        {std::string("C:\\WINDOWS\0\0garbage", 20), "C:\\WINDOWS"},
        {"no nul here", "no nul here"},
    };
    for (auto& c : cases) {
        std::string s = c.text;
        EXPECT_EQ(modMain::StripNulls(s), c.expected);
        EXPECT_EQ(s, c.expected) << "the caller's variable changes too";
    }
}

TEST(GetOSPlatform, TellsTheWindowsFamilyOfTheMachine) {
    const struct {
        win::OsKind os;
        win::LONG expected;
    } cases[] = {{win::OsKind::Xp, 1}, {win::OsKind::Win2000, 1}, {win::OsKind::Nt4, 1},
                 {win::OsKind::Win98, 0}, {win::OsKind::Me, 0}};
    // The NT-family kinds (XP, 2000, NT4) give 1; Windows 98 and Me give 0.
    for (const auto& c : cases) {
        TestMachine m({c.os, "User"});
        EXPECT_EQ(modMain::GetOSPlatform(), c.expected) << win::OsKindName(c.os);
    }
}

class LangMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CRLF lines: a plain key, a key with leading blanks, a 600-character value and a key
        // under another section, each checked below.
        m.WriteFile(kFile, "[Messages]\r\n"
                           "86=Scan finished.\r\n"
                           "87=   Leading blanks\r\n"
                           "88=" + std::string(600, 'x') + "\r\n"
                           "[Other]\r\n"
                           "89=Not in Messages\r\n");
    }
    static constexpr const char* kFile = "C:\\Program Files\\Vantrell\\English.inf";
    TestMachine m;
};

TEST_F(LangMessageTest, ReadsTheKeyOrGivesTheDefault) {
    const struct {
        const char* file;
        const char* key;
        const char* fallback;
        std::string expected;
    } cases[] = {
        {kFile, "86", "Default", "Scan finished."},
        {kFile, "87", "", "Leading blanks"},
        {kFile, "99", "Missing key", "Missing key"},
        {kFile, "99", "", ""},
        {kFile, "89", "Other section", "Other section"},
        {"C:\\Program Files\\Vantrell\\French.inf", "86", "No file", "No file"},
        {kFile, "88", "", std::string(499, 'x')},
    };
    // Leading blanks are dropped. A key outside [Messages] or a missing file gives the fallback,
    // and the 600-character value comes back cut to 499.
    for (const auto& c : cases) {
        EXPECT_EQ(modMain::ReadLangMessage(c.file, c.key, c.fallback), c.expected) << c.key << " " << c.file;
    }
}

TEST_F(LangMessageTest, ALongDefaultIsCutToo) {
    // The fallback is cut to the same 499 characters as a value read from the file.
    EXPECT_EQ(modMain::ReadLangMessage(kFile, "99", std::string(600, 'd')), std::string(499, 'd'));
}

}  // namespace
