#include "os/files/SafeWrite.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Until it is put in place the new file has no name: a process dying while writing it leaves none.
TEST(SafeWrite, AnUnnamedFileAppearsOnlyInItsPlace) {
    vantrell::test::TestMachine m;
    m.WriteFile("C:\\Docs\\note.txt", "old");
    const fs::path folder = m.Host("C:\\Docs");
    fs::path temp;
    std::error_code ec;
    const int fd = win::CreateUnnamedBeside(folder / "note.txt", temp, ec);
    ASSERT_GE(fd, 0) << ec.message();
    ASSERT_EQ(::write(fd, "new", 3), 3);
    if (temp.empty()) {
        EXPECT_EQ(Names(folder), std::vector<std::string>{"note.txt"});
    }
    ASSERT_TRUE(win::PutTempInPlace(fd, temp, folder / "note.txt", ec)) << ec.message();
    ::close(fd);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"note.txt"});
    EXPECT_EQ(m.ReadFile("C:\\Docs\\note.txt"), "new");
}

// Temporaries of a process that is gone are removed; those of a running one, and other files, stay.
TEST(SafeWrite, StaleTemporariesOfGoneProcessesAreRemoved) {
    vantrell::test::TestMachine m;
    const fs::path folder = m.Folder() / "docs";
    fs::create_directories(folder);
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    int status = 0;
    waitpid(gone, &status, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
    for (const std::string& name : {std::string("note.txt"), ".note.txt.tmp-" + dead + "-0", ".note.txt.tmp-" + dead + "-7",
                                    ".note.txt.tmp-" + alive + "-1", ".other.txt.tmp-" + dead + "-0",
                                    std::string(".note.txt.tmp-x-0")})
        std::ofstream(folder / name) << "x";
    win::RemoveStaleTempsBeside(folder / "note.txt");
    EXPECT_EQ(Names(folder), (std::vector<std::string>{".note.txt.tmp-" + alive + "-1", ".note.txt.tmp-x-0",
                                                       ".other.txt.tmp-" + dead + "-0", "note.txt"}));
}

// A machine's file is rewritten where it is, whatever case the caller writes its name in; a new
// file keeps the name given; a path outside the machine is refused and writes nothing.
TEST(SafeWrite, AWholeFileIsWrittenByItsWindowsPath) {
    vantrell::test::TestMachine m;
    m.WriteFile("C:\\Lists\\Allowed.lst", "old\r\n");
    std::error_code error;
    EXPECT_TRUE(win::WriteWholeFile("c:\\LISTS\\allowed.LST", "new\r\n", error)) << error.message();
    EXPECT_EQ(Names(m.Host("C:\\Lists")), (std::vector<std::string>{"Allowed.lst"}));
    EXPECT_EQ(m.ReadFile("C:\\Lists\\Allowed.lst"), "new\r\n");
    EXPECT_TRUE(win::WriteWholeFile("C:\\lists\\New.lst", "x", error)) << error.message();
    EXPECT_EQ(Names(m.Host("C:\\Lists")), (std::vector<std::string>{"Allowed.lst", "New.lst"}));
    for (const char* outside : {"D:\\x.lst", "not a path"}) {
        EXPECT_FALSE(win::WriteWholeFile(outside, "x", error)) << outside;
        EXPECT_EQ(error, std::errc::invalid_argument) << outside;
    }
    EXPECT_FALSE(win::WriteWholeFile("C:\\No Such Folder\\x.lst", "x", error));
    EXPECT_FALSE(fs::exists(m.Host("C:\\No Such Folder")));
}

}  // namespace
