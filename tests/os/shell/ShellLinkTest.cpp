/*
 * Checks that reading a shortcut file gives the target the tests expect. Reads go through
 * win::WshShell().CreateShortcut on a file placed in a TestMachine, or through ParseShellLink on
 * saved fuzz inputs. Each test builds link bytes with BuildLink from a LinkSpec, writes them at a
 * Windows path of the machine, and reads TargetPath and the related fields back. The cases cover
 * the ways a link can spell its target, cut and altered bytes, links reached through host symbolic
 * links, internet shortcuts and a wrong extension. Bad input shows up as an empty TargetPath,
 * except a wrong extension, which throws.
 */
#include "os/shell/ShellLink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "os/types/RuntimeError.h"
#include "tests/support/LinkBuilder.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::BuildLink;
using vantrell::test::LinkSpec;
using vantrell::test::TestMachine;

// Relative paths in the cases resolve from this link's folder: "..\\..\\..\\" climbs from Desktop
// to User, then to Documents and Settings, then to "C:\\".
constexpr char kLink[] = "C:\\Documents and Settings\\User\\Desktop\\Bad App.lnk";

// In the first case the relative path points somewhere else, yet the expected target is the local
// base path, so link info wins over the relative path. A base path that ends in a separator is
// joined to its suffix as it is. A share and a suffix get one separator between them. A relative
// path that starts with a backslash resolves from the root of the link's drive.
TEST(ShellLink, TargetOfEachKindOfLink) {
    TestMachine m;
    struct Case {
        const char* name;
        LinkSpec shape;
        const char* target;
    } cases[] = {
        {"LinkInfo with ID list", {.localBasePath = "C:\\Program Files\\Bad App\\bad.exe", .relativePath = "..\\x.exe"},
         "C:\\Program Files\\Bad App\\bad.exe"},
        {"LinkInfo without ID list, ANSI strings",
         {.withIdList = false, .localBasePath = "C:\\Program Files\\Bad App\\bad.exe", .unicode = false},
         "C:\\Program Files\\Bad App\\bad.exe"},
        {"base path and suffix", {.localBasePath = "C:\\Program Files\\", .commonPathSuffix = "Bad App\\bad.exe"},
         "C:\\Program Files\\Bad App\\bad.exe"},
        {"relative path only",
         {.withLinkInfo = false, .relativePath = "..\\..\\..\\Program Files\\Bad App\\bad.exe"},
         "C:\\Program Files\\Bad App\\bad.exe"},
        {"relative path from the root", {.withLinkInfo = false, .relativePath = "\\bad\\\xE9t\xE9.exe"},
         "C:\\bad\\\xE9t\xE9.exe"},
        {"network share", {.commonPathSuffix = "tools\\bad.exe", .networkShare = "\\\\server\\share"},
         "\\\\server\\share\\tools\\bad.exe"},
        {"no target at all", {.withLinkInfo = false}, ""},
    };
    for (const auto& c : cases) {
        // The same file is overwritten for every case, so each read sees only that case's bytes.
        m.WriteFile(kLink, BuildLink(c.shape));
        const win::WshShortcut shortcut = win::WshShell().CreateShortcut(kLink);
        EXPECT_EQ(shortcut.TargetPath, c.target) << c.name;
        // FullName repeats the path that was asked for, whatever the target is.
        EXPECT_EQ(shortcut.FullName, kLink);
    }
}

TEST(ShellLink, ArgumentsAndWorkingFolderComeAlong) {
    TestMachine m;
    m.WriteFile(kLink, BuildLink({.localBasePath = "C:\\a.exe", .workingDirectory = "C:\\work", .arguments = "/q"}));
    const auto shortcut = win::WshShell().CreateShortcut(kLink);
    EXPECT_EQ(shortcut.TargetPath, "C:\\a.exe");
    EXPECT_EQ(shortcut.Arguments, "/q");
    EXPECT_EQ(shortcut.WorkingDirectory, "C:\\work");
}

TEST(ShellLink, MalformedOrMissingLinkHasNoTarget) {
    TestMachine m;
    const std::string good = BuildLink({.localBasePath = "C:\\Program Files\\Bad App\\bad.exe",
                                        .relativePath = ".\\bad.exe", .arguments = "-x"});
    // Every prefix of a valid link is read, from zero bytes up to one byte short of the whole
    // file.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        m.WriteFile(kLink, good.substr(0, cut));
        const std::string target = win::WshShell().CreateShortcut(kLink).TargetPath;
        // A cut link either fails whole or (cut inside the trailing block) still names the target.
        EXPECT_TRUE(target.empty() || target == "C:\\Program Files\\Bad App\\bad.exe") << cut;
    }
    // Each byte in turn has all its bits flipped. The result is ignored: each read only has to
    // return, because a crash or an exception fails the test.
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0xFF);
        m.WriteFile(kLink, bad);
        (void)win::WshShell().CreateShortcut(kLink);
    }
    // Text that is not a link, and a path with no file behind it, both give an empty target rather
    // than an error.
    m.WriteFile(kLink, "not a link at all");
    EXPECT_EQ(win::WshShell().CreateShortcut(kLink).TargetPath, "");
    EXPECT_EQ(win::WshShell().CreateShortcut("C:\\nowhere\\missing.lnk").TargetPath, "");
}

// The same link bytes are placed outside the machine's folders on the host. They are reached first
// through a file symlink at the shortcut's own path, then through a directory symlink. Both reads
// must give nothing. Only the regular file written by WriteFile yields the target.
TEST(ShellLink, OnlyAPlainShortcutFileOfTheMachineIsRead) {
    TestMachine m;
    const std::string link = BuildLink({.localBasePath = "C:\\Program Files\\Bad App\\bad.exe"});
    const std::filesystem::path outside = m.Folder() / "outside.lnk";
    std::ofstream(outside, std::ios::binary) << link;
    const std::filesystem::path host = m.Host(kLink);
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::create_symlink(outside, host);
    EXPECT_EQ(win::WshShell().CreateShortcut(kLink).TargetPath, "") << "read through a link";
    std::filesystem::remove(host);
    // The grandparent of the Desktop host folder is the User folder, so "Away" becomes
    // "C:\\Documents and Settings\\User\\Away" on the machine.
    std::filesystem::create_directory_symlink(outside.parent_path(), host.parent_path().parent_path() / "Away");
    EXPECT_EQ(win::WshShell().CreateShortcut("C:\\Documents and Settings\\User\\Away\\outside.lnk").TargetPath, "");
    m.WriteFile(kLink, link);
    EXPECT_EQ(win::WshShell().CreateShortcut(kLink).TargetPath, "C:\\Program Files\\Bad App\\bad.exe");
}

TEST(ShellLink, InternetShortcutAndWrongExtension) {
    TestMachine m;
    m.WriteFile("C:\\Documents and Settings\\User\\Favorites\\Bad.url",
                "[InternetShortcut]\r\nURL=http://bad.example/\r\n");
    // A .url file is read as text, and its URL= value is the target, returned unchanged.
    EXPECT_EQ(win::WshShell().CreateShortcut("C:\\Documents and Settings\\User\\Favorites\\Bad.url").TargetPath,
              "http://bad.example/");
    // FAIL is reached only if no exception is thrown. The expected error number identifies the
    // bad-name case.
    try {
        win::WshShell().CreateShortcut("C:\\x\\a.exe");
        FAIL() << "a shortcut name must end in .lnk or .url";
    } catch (const win::RuntimeError& e) {
        EXPECT_EQ(e.Number, win::vbErrInvalidProcedureCall);
    }
}

// Each corpus file is parsed directly, with a fixed Windows folder as the second argument. Files
// that fail to parse or give no target are skipped, and at least three must name a target, so the
// saved inputs keep exercising the successful path.
TEST(ShellLink, SavedFuzzCorpusParses) {
    const auto corpus = std::filesystem::path(VANTRELL_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "shelllink";
    // ASSERT stops here if the folder is missing; otherwise the empty loop would report only a low
    // count.
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int targets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream data;
        data << in.rdbuf();
        win::ShellLinkInfo info;
        if (win::ParseShellLink(data.str(), "C:\\Links", info) && !info.TargetPath.empty()) ++targets;
    }
    EXPECT_GE(targets, 3);
}

}  // namespace
