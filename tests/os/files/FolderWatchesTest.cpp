#include "os/files/FolderWatches.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

void Append(const fs::path& file) { std::ofstream(file, std::ios::app | std::ios::binary) << "more"; }

// A file watched is reported by whatever name it is changed, in its folder or another one linked
// to it since; a change of its name in the folder is reported by the folder's watch; nothing is
// reported of a file nobody changed.
TEST(FolderWatchesTest, AFileIsWatchedByWhateverNameItChangesAndTheFolderByItsNames) {
    TestMachine m;
    const fs::path other = m.Host("C:\\Other");
    m.WriteFile("C:\\Other\\placeholder.txt", "x");
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> change;
        bool fileChanged;  // reported of the file itself
        bool nameChanged;  // reported of its name in the folder
    } const cases[] = {
        {"untouched", [](const fs::path&) {}, false, false},
        {"read", [](const fs::path& file) { std::ifstream(file).get(); }, false, false},
        {"written in place", Append, true, true},
        {"its time put back", [&](const fs::path& file) { fs::last_write_time(file, hourAgo); }, true, true},
        {"written through a shared mapping",
         [](const fs::path& file) {
             const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             void* map = ::mmap(nullptr, 4, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
             ASSERT_NE(map, MAP_FAILED);
             std::memcpy(map, "MZMZ", 4);
             ::munmap(map, 4);
             ::close(fd);
         },
         true, true},
        {"linked from another folder",
         [&](const fs::path& file) { fs::create_hard_link(file, other / file.filename()); }, true, false},
        {"linked from another folder and written through that name",
         [&](const fs::path& file) {
             fs::create_hard_link(file, other / ("w" + file.filename().string()));
             Append(other / ("w" + file.filename().string()));
         },
         true, false},
        {"another file renamed over it",
         [&](const fs::path& file) {
             std::ofstream(other / "new.exe") << "new";
             fs::rename(other / "new.exe", file);
         },
         true, true},  // the file watched went
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string name = "f" + std::to_string(i) + ".exe";
        m.WriteFile("C:\\W" + std::to_string(i) + "\\" + name, "text");
        const win::MachineFolder folder("C:\\W" + std::to_string(i));
        ASSERT_TRUE(folder.IsOpen());
        win::FolderWatches watches;
        ASSERT_TRUE(watches.Opened());
        const win::FolderWatches::Folder watched = watches.WatchFolder(folder);
        ASSERT_GE(watched.watch, 0);
        EXPECT_TRUE(win::FolderWatches::IsWatched(watched, folder));
        const int file = watches.WatchFile(folder, name);
        ASSERT_GE(file, 0);
        c.change(m.Host("C:\\W" + std::to_string(i) + "\\" + name));
        watches.ReadChanges();
        EXPECT_FALSE(watches.Lost());
        EXPECT_FALSE(watches.Changed(watched.watch));
        EXPECT_EQ(watches.Changed(file), c.fileChanged);
        EXPECT_EQ(watches.Changed(watched.watch, name), c.nameChanged);
        EXPECT_FALSE(watches.Changed(watched.watch, "another.exe"));
    }
}

// The folder watched is told from another put at its path; a name that is no file of the folder,
// or a folder not held, gives no watch; the folder's watch ends when asked.
TEST(FolderWatchesTest, TheFolderWatchedIsTheOneHeld) {
    TestMachine m;
    m.WriteFile("C:\\W\\a.exe", "a");
    const win::MachineFolder folder("C:\\W");
    win::FolderWatches watches;
    const win::FolderWatches::Folder watched = watches.WatchFolder(folder);
    ASSERT_GE(watched.watch, 0);
    EXPECT_EQ(watches.WatchFolder(folder).watch, -1) << "a folder watched already";
    EXPECT_EQ(watches.WatchFile(folder, "missing.exe"), -1);
    EXPECT_EQ(watches.WatchFile(folder, "../W/a.exe"), -1);
    EXPECT_EQ(watches.WatchFile(win::MachineFolder(), "a.exe"), -1);
    EXPECT_EQ(watches.WatchFolder(win::MachineFolder()).watch, -1);
    fs::rename(m.Host("C:\\W"), m.Host("C:\\Moved"));
    m.WriteFile("C:\\W\\a.exe", "a");
    EXPECT_TRUE(win::FolderWatches::IsWatched(watched, folder));
    EXPECT_FALSE(win::FolderWatches::IsWatched(watched, win::MachineFolder("C:\\W")));
    watches.ReadChanges();
    EXPECT_TRUE(watches.Changed(watched.watch)) << "moved";
    watches.EndFolder(watched);
    Append(m.Host("C:\\Moved\\a.exe"));
    watches.ReadChanges();
    EXPECT_FALSE(watches.Changed(watched.watch, "a.exe"));
}

}  // namespace
