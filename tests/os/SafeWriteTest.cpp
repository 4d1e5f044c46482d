/*
 * Tests the safe-write helpers. CreateUnnamedBeside opens a new file next to a target,
 * PutTempInPlace puts its content in the target's place, and RemoveStaleTempsBeside clears
 * temporaries left by processes that have ended. Temporary names follow the pattern
 * .<name>.tmp-<pid>-<n>, as the second test builds them.
 */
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
    // On success `temp` may come back empty, meaning the file was made without a name. Only in
    // that case is the folder checked for having no extra entry before the file is put in place.
    const int fd = win::CreateUnnamedBeside(folder / "note.txt", temp, ec);
    ASSERT_GE(fd, 0) << ec.message();
    ASSERT_EQ(::write(fd, "new", 3), 3);
    if (temp.empty()) {
        EXPECT_EQ(Names(folder), std::vector<std::string>{"note.txt"});
    }
    ASSERT_TRUE(win::PutTempInPlace(fd, temp, folder / "note.txt", ec)) << ec.message();
    ::close(fd);
    // After the file is put in place, no temporary remains and the target holds the new bytes.
    EXPECT_EQ(Names(folder), std::vector<std::string>{"note.txt"});
    EXPECT_EQ(m.ReadFile("C:\\Docs\\note.txt"), "new");
}

// Temporaries of a process that is gone are removed; those of a running one, and other files, stay.
TEST(SafeWrite, StaleTemporariesOfGoneProcessesAreRemoved) {
    vantrell::test::TestMachine m;
    const fs::path folder = m.Folder() / "docs";
    fs::create_directories(folder);
    // Forks a child that exits at once and reaps it, which gives the pid of a process that has
    // ended.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    int status = 0;
    waitpid(gone, &status, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
    for (const std::string& name : {std::string("note.txt"), ".note.txt.tmp-" + dead + "-0", ".note.txt.tmp-" + dead + "-7",
                                    ".note.txt.tmp-" + alive + "-1", ".other.txt.tmp-" + dead + "-0",
                                    std::string(".note.txt.tmp-x-0")})
        std::ofstream(folder / name) << "x";
    // Only the temporaries of note.txt that carry the dead pid are removed. The live pid's
    // temporary, the one with a non-numeric pid, and another file's temporary all stay.
    win::RemoveStaleTempsBeside(folder / "note.txt");
    EXPECT_EQ(Names(folder), (std::vector<std::string>{".note.txt.tmp-" + alive + "-1", ".note.txt.tmp-x-0",
                                                       ".other.txt.tmp-" + dead + "-0", "note.txt"}));
}

}  // namespace
