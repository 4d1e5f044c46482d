// The host path handed to a library or the shell is the place the walk reaches, and where the walk
// stops, the rest is what the caller gave: nothing on the way is looked in through a link.
#include "os/road/internal/Road.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/files/ChangeNotify.h"
#include "os/files/FileSystemObject.h"
#include "os/files/PrivateProfile.h"
#include "os/machine/Machine.h"
#include "os/types/RuntimeError.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

struct HostPathCase {
    const char* label;
    const char* windowsPath;
    const char* host;  // below drive C:
    bool missing;
};

TEST(HostPath, IsTheWalksPlaceAndKeepsTheRestAsGivenWhereTheWalkStops) {
    TestMachine m;
    const fs::path c = m.Folder() / "drive_c";
    fs::create_directories(c / "Apps/KeyNote");
    fs::create_directories(c / "Apps/keynote");
    std::ofstream(c / "Apps/KeyNote/KN.exe") << "threat";
    std::ofstream(c / "Apps/keynote/KN.exe") << "user";
    std::ofstream(c / "Apps/notes.txt") << "a file";
    fs::create_directories(m.Folder() / "outside/Deep");
    std::ofstream(m.Folder() / "outside/Deep/secret.txt") << "outside";
    fs::create_directory_symlink(m.Folder() / "outside", c / "Apps/Link");

    const HostPathCase cases[] = {
        {"as written", "C:\\Apps\\KeyNote\\KN.exe", "Apps/KeyNote/KN.exe", false},
        {"the twin as written", "C:\\Apps\\keynote\\KN.exe", "Apps/keynote/KN.exe", false},
        {"by case", "C:\\APPS\\keynote\\kn.EXE", "Apps/keynote/KN.exe", false},
        {"a missing name", "C:\\apps\\KeyNote\\New.exe", "Apps/KeyNote/New.exe", true},
        {"a missing folder", "C:\\apps\\Gone\\Deeper\\x.exe", "Apps/Gone/Deeper/x.exe", true},
        {"a file in a folder's place", "C:\\APPS\\NOTES.TXT\\x", "Apps/NOTES.TXT/x", true},
        {"a link on the way", "C:\\apps\\link\\deep\\SECRET.TXT", "Apps/link/deep/SECRET.TXT", true},
    };
    for (const auto& c2 : cases) {
        SCOPED_TRACE(c2.label);
        bool missing = !c2.missing;
        const auto host = win::HostPath(c2.windowsPath, &missing);
        ASSERT_TRUE(host);
        EXPECT_EQ(*host, c / c2.host);
        EXPECT_EQ(missing, c2.missing);
        // The place the machine's own calls reach, where they reach one.
        if (const auto place = win::ReachMachinePlace(win::CurrentMachine(), c2.windowsPath); place && place->exists) {
            EXPECT_EQ(place->host, *host);
        }
    }
}

// A folder of the machine that is a link to one outside: nothing below it is read or found, by any
// of the calls that hand a host path on, whether the name is spelt as on disk or not.
TEST(HostPath, NothingBeyondALinkOnTheWayIsReadOrFound) {
    TestMachine m;
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside / "Sub");
    std::ofstream(outside / "x.ini") << "[s]\nk=outside\n";
    fs::create_directory_symlink(outside, m.Folder() / "drive_c" / "Away");
    const win::FileSystemObject fso;
    for (const std::string folder : {"C:\\Away", "C:\\AWAY"}) {
        SCOPED_TRACE(folder);
        char value[64] = {};
        win::GetPrivateProfileString("s", "k", "none", value, sizeof value, (folder + "\\x.ini").c_str());
        EXPECT_STREQ(value, "none");
        EXPECT_EQ(win::GetPrivateProfileInt("s", "k", 7, (folder + "\\x.ini").c_str()), 7u);
        EXPECT_FALSE(fso.FileExists(folder + "\\x.ini"));
        EXPECT_FALSE(fso.FolderExists(folder + "\\Sub"));
        EXPECT_THROW(fso.CreateFolder(folder + "\\Sub\\Made"), win::RuntimeError);
        EXPECT_FALSE(fs::exists(outside / "Sub" / "Made")) << "a folder made outside";
        bool missing = false;
        win::HostPath(folder + "\\x.ini", &missing);
        EXPECT_TRUE(missing);
        const win::HANDLE watch =
            win::FindFirstChangeNotification((folder + "\\Sub").c_str(), win::FALSE, win::FILE_NOTIFY_CHANGE_FILE_NAME);
        EXPECT_EQ(watch, win::INVALID_HANDLE_VALUE) << "a folder outside watched";
        if (watch != win::INVALID_HANDLE_VALUE) win::FindCloseChangeNotification(watch);
    }
}

}  // namespace
