// uictl's press, key and page against the real program, as a script sees them: exit codes, the
// visible labels on the error stream, the page line.
#include <gtest/gtest.h>

#include "tests/program/e2e/UserRoad.h"

namespace vantrell::test {
namespace {


class UictlRoad : public e2e::Journey {};

TEST_F(UictlRoad, PressKeyAndPageAnswerAsTheyPromise) {
    ASSERT_TRUE(Start());
    const std::string ctl = "--machine '" + machine.Folder().string() + "' ";

    EXPECT_EQ(Program().Ctl("page").out, "page Home\tgrid hidden\n");
    // Nothing shows the label: exit 1, nothing on the output, what shows on the error stream.
    const ProgramRun missing =
        RunShellCommand("'" + BuiltProgram("uictl").string() + "' " + ctl + "press main 'No such button' 2>&1 >/dev/null");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.out.find("no visible control shows No such button"), std::string::npos) << missing.out;
    for (const char* label : {"\nHome\n", "\nSettings\n", "\nScan now\n"})
        EXPECT_NE(missing.out.find(label), std::string::npos) << label << missing.out;
    EXPECT_EQ(RunBuiltCommand("uictl", ctl + "press main 'No such button'").out, "");
    // Only one "Settings" shows, so there is no second.
    EXPECT_EQ(Program().Ctl("press main Settings --nth 2").code, 1);
    EXPECT_EQ(Program().Ctl("press main Settings --nth x").code, 2);
    EXPECT_EQ(Program().Ctl("press nosuchmovie Settings").code, 2);
    EXPECT_EQ(Program().Ctl("key main Shift+Nothing").code, 2);
    EXPECT_EQ(Program().Ctl("key main Tab Shift+Tab space").code, 0);

    ASSERT_TRUE(user.Press("main", "Settings"));
    EXPECT_TRUE(user.WaitPage("Settings", false));
    ASSERT_TRUE(user.Press("main", "Scan", 2));  // the sidebar's, after the page's own Scan tab
    EXPECT_TRUE(user.WaitPage("Scan", false));
    Quit();
}

}  // namespace
}  // namespace vantrell::test
