// The reg command run as a child process on the test's machine.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "os/Registry.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::TestMachine;

namespace {

using Result = vantrell::test::ProgramRun;

Result Reg(const TestMachine& m, const std::string& args) {
    return vantrell::test::RunBuiltCommand("reg", "--machine '" + m.Folder().string() + "' " + args, true);
}

}  // namespace

TEST(RegTool, AddQueryDeleteWithEachType) {
    TestMachine m;
    const struct {
        const char* args;
        const char* shown;
    } cases[] = {
        {"/v Text /d \"hello world\"", "Text    REG_SZ    hello world"},
        {"/v Num /t REG_DWORD /d 16", "Num    REG_DWORD    0x10"},
        {"/v Hex /t REG_DWORD /d 0xffffffff", "Hex    REG_DWORD    0xffffffff"},
        {"/v Bin /t REG_BINARY /d 0aff00", "Bin    REG_BINARY    0AFF00"},
        {"/v Multi /t REG_MULTI_SZ /d 'one\\0two'", "Multi    REG_MULTI_SZ    one\\0two"},
        {"/v Path /t REG_EXPAND_SZ /d %windir%", "Path    REG_EXPAND_SZ    %windir%"},
        {"/ve /d dflt", "(Default)    REG_SZ    dflt"},
    };
    for (const auto& c : cases) ASSERT_EQ(Reg(m, std::string("add 'HKCU\\Software\\Tool' ") + c.args).code, 0) << c.args;
    const Result query = Reg(m, "query 'hkcu\\software\\tool'");
    ASSERT_EQ(query.code, 0) << query.out;
    for (const auto& c : cases) EXPECT_NE(query.out.find(c.shown), std::string::npos) << c.shown << "\n" << query.out;

    EXPECT_NE(Reg(m, "add 'HKCU\\Software\\Tool' /v Text /d again").code, 0);  // exists, no /f
    EXPECT_EQ(Reg(m, "add 'HKCU\\Software\\Tool' /v Num /t REG_DWORD /d nonsense /f").code, 1);
    EXPECT_EQ(Reg(m, "add 'HKCU\\Software\\Tool' /v Text /d again /f").code, 0);
    EXPECT_NE(Reg(m, "query 'HKCU\\Software\\Tool' /v Text").out.find("again"), std::string::npos);

    EXPECT_EQ(Reg(m, "delete 'HKCU\\Software\\Tool' /v Num /f").code, 0);
    EXPECT_EQ(Reg(m, "query 'HKCU\\Software\\Tool' /v Num").code, 1);
    ASSERT_EQ(Reg(m, "add 'HKCU\\Software\\Tool\\Deep\\Er' /v x /d y").code, 0);
    EXPECT_EQ(Reg(m, "delete 'HKCU\\Software\\Tool' /f").code, 0);  // the whole tree, also on NT
    EXPECT_EQ(Reg(m, "query 'HKCU\\Software\\Tool'").code, 1);
    EXPECT_EQ(Reg(m, "query 'HKXX\\Software'").code, 1);
    EXPECT_EQ(Reg(m, "frobnicate").code, 2);
}

TEST(RegTool, ProtectPlaysALimitedAccountAndExportImportRoundTrip) {
    TestMachine m;
    ASSERT_EQ(Reg(m, "add 'HKLM\\SOFTWARE\\Guarded' /v v /d 1").code, 0);
    ASSERT_EQ(Reg(m, "protect 'HKLM\\SOFTWARE\\Guarded'").code, 0);
    const Result denied = Reg(m, "add 'HKLM\\SOFTWARE\\Guarded' /v v /d 2 /f");
    EXPECT_EQ(denied.code, 1);
    EXPECT_NE(denied.out.find("Access is denied"), std::string::npos);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Guarded", 0, 0x3F, &key), 5);
    ASSERT_EQ(Reg(m, "unprotect 'HKLM\\SOFTWARE\\Guarded'").code, 0);
    EXPECT_EQ(Reg(m, "add 'HKLM\\SOFTWARE\\Guarded' /v v /d 2 /f").code, 0);

    const std::string file = (m.Folder() / "guarded.reg").string();
    ASSERT_EQ(Reg(m, "export 'HKLM\\SOFTWARE\\Guarded' '" + file + "'").code, 0);
    ASSERT_EQ(Reg(m, "delete 'HKLM\\SOFTWARE\\Guarded' /f").code, 0);
    ASSERT_EQ(Reg(m, "import '" + file + "'").code, 0);
    EXPECT_NE(Reg(m, "query 'HKLM\\SOFTWARE\\Guarded' /v v").out.find("REG_SZ    2"), std::string::npos);

    std::ofstream(m.Folder() / "bad.reg") << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\New]\n\"a\"=dword:xyz\n";
    const Result bad = Reg(m, "import '" + (m.Folder() / "bad.reg").string() + "'");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.out.find("line 4"), std::string::npos) << bad.out;
    EXPECT_EQ(Reg(m, "query 'HKLM\\SOFTWARE\\New'").code, 1);
}
