// The about page as a person opens it: the program's version, the definitions' version and date,
// and the Windows version of the machine.
#include <gtest/gtest.h>

#include <regex>

#include "tests/program/e2e/UserRoad.h"

namespace vantrell::test {
namespace {

class AboutJourney : public e2e::Journey {};

TEST_F(AboutJourney, TheAboutPageTellsTheVersions) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "About"));
    ASSERT_TRUE(user.WaitPage("About", false));
    EXPECT_TRUE(user.WaitVar("main", "_root.WindowsVersion", "Windows XP (5.1, build 2600), Service Pack 2"));
    // The build writes the definitions' version with their date.
    EXPECT_TRUE(std::regex_match(user.Var("main", "_root.DefVersion_N"), std::regex("[0-9]{4}\\.[0-9]{2}\\.[0-9]{2}")))
        << user.Var("main", "_root.DefVersion_N");
    EXPECT_FALSE(user.Var("main", "_root.DefFile_N").empty());
    EXPECT_EQ(user.Var("main", "_root.Version"), "1.0.0.0");
    user.Snap("about");
    Quit();
}

}  // namespace
}  // namespace vantrell::test
