// The reg command run as a child process on the test's machine.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "os/registry/Registry.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::KeyThere;
using vantrell::test::MakeKeyBeyondLimits;
using vantrell::test::PutText;
using vantrell::test::TestMachine;
using vantrell::test::ValueThere;

namespace {

using Result = vantrell::test::ProgramRun;

// Every call names the test machine's folder, so the child acts on the same registry that this
// process reads and changes through KeyThere, PutText and RegOpenKeyEx. The arguments are pasted
// into a command line as written, so callers wrap key names and file paths in single quotes.
Result Reg(const TestMachine& m, const std::string& args) {
    return vantrell::test::RunBuiltCommand("reg", "--machine '" + m.Folder().string() + "' " + args, true);
}

// The same with a small call stack (the shell's limit, which the child inherits): a walk that
// recursed once per level would run out of it long before the deepest key.
Result RegOnSmallStack(const TestMachine& m, const std::string& args) {
    // The program path is joined to VANTRELL_BIN_DIR at compile time. `ulimit -s 256` sets a 256
    // KiB stack for the shell and the child. `2>&1` puts error text into `out` beside the normal
    // output, and `</dev/null` gives the child an empty input.
    return vantrell::test::RunShellCommand("ulimit -s 256 && '" VANTRELL_BIN_DIR "/reg' --machine '" +
                                           m.Folder().string() + "' " + args + " 2>&1 </dev/null");
}

}  // namespace

TEST(RegTool, AddQueryDeleteWithEachType) {
    TestMachine m;
    // `args` follows the key in an `add` command. `shown` is the line `query` must print: name,
    // type and data, each pair joined by four spaces.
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
    // None of these adds uses /f, so each succeeds only because every value name in the table is
    // new.
    for (const auto& c : cases) ASSERT_EQ(Reg(m, std::string("add 'HKCU\\Software\\Tool' ") + c.args).code, 0) << c.args;
    // The key is given here in lower case, so this step also checks that key names match whatever
    // their case.
    const Result query = Reg(m, "query 'hkcu\\software\\tool'");
    ASSERT_EQ(query.code, 0) << query.out;
    for (const auto& c : cases) EXPECT_NE(query.out.find(c.shown), std::string::npos) << c.shown << "\n" << query.out;

    // The value already exists and /f is missing, so the add is refused. Only "not 0" is checked,
    // not which code.
    EXPECT_NE(Reg(m, "add 'HKCU\\Software\\Tool' /v Text /d again").code, 0);  // exists, no /f
    // Bad DWORD data fails with 1 even with /f. Across this test, 0 means success, 1 means a
    // failed operation and 2 means a usage error.
    EXPECT_EQ(Reg(m, "add 'HKCU\\Software\\Tool' /v Num /t REG_DWORD /d nonsense /f").code, 1);
    EXPECT_EQ(Reg(m, "add 'HKCU\\Software\\Tool' /v Text /d again /f").code, 0);
    EXPECT_NE(Reg(m, "query 'HKCU\\Software\\Tool' /v Text").out.find("again"), std::string::npos);

    EXPECT_EQ(Reg(m, "delete 'HKCU\\Software\\Tool' /v Num /f").code, 0);
    EXPECT_EQ(Reg(m, "query 'HKCU\\Software\\Tool' /v Num").code, 1);
    // The two levels below Tool are created on the way, so the delete that follows has to remove a
    // whole subtree.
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
    // The protection also holds for this process: opening with the rights asked for here fails
    // with 5, ERROR_ACCESS_DENIED.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Guarded", 0, 0x3F, &key), 5);
    // Unprotecting comes first because the export, delete and import below write under the same
    // key.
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

TEST(RegTool, DeepTreesFromOlderRegistriesAreQueriedAndDeleted) {
    TestMachine m;
    // Deeper than keys can now be made, as an older registry may hold them.
    std::string deepest = "HKEY_CURRENT_USER\\Software\\Deep";
    // 3000 `\d` levels, far past the 512 that `add` and `import` accept, so MakeKeyBeyondLimits
    // has to create them.
    for (int level = 0; level < 3000; ++level) deepest += "\\d";
    MakeKeyBeyondLimits(deepest);
    PutText("HKEY_CURRENT_USER\\Software\\Deep", "top", "here");

    // Without /s only the key is read: its values and its sub-keys' names.
    const Result query = RegOnSmallStack(m, "query 'HKCU\\Software\\Deep'");
    // Only the first 2000 characters are shown on failure, because a full output lists 3000-level
    // paths.
    ASSERT_EQ(query.code, 0) << query.out.substr(0, 2000);
    // The expected layout is: a blank line, the key path, each value indented four spaces, a blank
    // line, then each sub-key's full path followed by a blank line. Deep has just the one sub-key
    // `d`.
    EXPECT_EQ(query.out, "\nHKEY_CURRENT_USER\\Software\\Deep\n    top    REG_SZ    here\n\n"
                         "HKEY_CURRENT_USER\\Software\\Deep\\d\n\n");
    const Result all = RegOnSmallStack(m, "query 'HKCU\\Software\\Deep' /s");
    ASSERT_EQ(all.code, 0) << all.out.substr(0, 2000);
    EXPECT_NE(all.out.find(deepest + "\n"), std::string::npos);

    const Result removed = RegOnSmallStack(m, "delete 'HKCU\\Software\\Deep' /f");
    EXPECT_EQ(removed.code, 0) << removed.out;
    EXPECT_FALSE(KeyThere("HKEY_CURRENT_USER\\Software\\Deep"));
    EXPECT_TRUE(KeyThere("HKEY_CURRENT_USER\\Software"));

    // New keys stop at Windows' 512 levels, whichever road makes them.
    std::string tooDeep = "HKLM\\SOFTWARE";
    // The loop runs for levels 1 through 512, adding 512 `\k` after SOFTWARE. That makes the path
    // one level deeper than the limit allows.
    for (int level = 1; level < 513; ++level) tooDeep += "\\k";
    const Result add = Reg(m, "add '" + tooDeep + "' /v v /d 1");
    EXPECT_EQ(add.code, 1);
    EXPECT_NE(add.out.find("Invalid key name"), std::string::npos) << add.out;
    std::ofstream(m.Folder() / "deep.reg") << "REGEDIT4\n\n[" << tooDeep << "]\n";
    const Result import = Reg(m, "import '" + (m.Folder() / "deep.reg").string() + "'");
    EXPECT_EQ(import.code, 1);
    EXPECT_NE(import.out.find("line 3: a key deeper than 512 levels"), std::string::npos) << import.out;
    // Not even the first `\k` exists, so the too-deep key is refused as a whole rather than
    // created up to the limit.
    EXPECT_FALSE(KeyThere("HKLM\\SOFTWARE\\k"));
}

TEST(RegTool, ExportWritesNamesWithLineEndsSoThatImportReadsThemBack) {
    TestMachine m;
    // Both the key name and the value name contain a line feed. Written unescaped into a .reg
    // file, either one would split its line and could not be read back.
    PutText("HKCU\\Software\\Names\\Two\nLines", "first\nsecond", "text");
    // This value name mixes a lone CR with a CR LF pair.
    PutText("HKCU\\Software\\Names", "cr\rlf\r\n", "more");
    const std::string file = (m.Folder() / "names.reg").string();
    ASSERT_EQ(Reg(m, "export 'HKCU\\Software\\Names' '" + file + "'").code, 0);
    ASSERT_EQ(Reg(m, "delete 'HKCU\\Software\\Names' /f").code, 0);
    const Result import = Reg(m, "import '" + file + "'");
    ASSERT_EQ(import.code, 0) << import.out;
    EXPECT_TRUE(ValueThere("HKCU\\Software\\Names\\Two\nLines", "first\nsecond"));
    EXPECT_TRUE(ValueThere("HKCU\\Software\\Names", "cr\rlf\r\n"));
}
