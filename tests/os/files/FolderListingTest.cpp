// No folder reached through a link is listed: whatever the machine's calls look a name up in, a
// folder outside the machine that a link leads to never has its names read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "os/files/ChangeNotify.h"
#include "os/files/Files.h"
#include "os/files/FileAttributes.h"
#include "os/files/FileSystemObject.h"
#include "os/files/FindFiles.h"
#include "os/files/MachineFiles.h"
#include "os/files/PrivateProfile.h"
#include "os/road/ShortNames.h"
#include "os/machine/Paths.h"
#include "os/road/internal/Road.h"
#include "os/types/RuntimeError.h"
#include "tests/support/ListingWatch.h"
#include "tests/support/TestMachine.h"

namespace folder_listing {

namespace fs = std::filesystem;
using vantrell::test::ListingWatch;
using vantrell::test::TestMachine;

constexpr const char* kMarker = "marker-7f3c91-outside.txt";

// Sets a folder's times well back (`back` seconds), so a lookup keeps its names as those of a
// settled folder; another time makes what was kept of it stale.
void Settle(const fs::path& folder, int back = 60) {
    const timespec old[2] = {{time(nullptr) - back, 0}, {time(nullptr) - back, 0}};
    utimensat(AT_FDCWD, folder.c_str(), old, AT_SYMLINK_NOFOLLOW);
}

// Where the link stands: in the place of the folder named, in the place of a folder above it, or
// in the folder's place only after a first call found the real folder there.
enum class Layout { LinkAtEnd, LinkHigher, SwappedIn };

struct Operation {
    const char* what;
    // Runs on the folder `folder` ("C:\...\y"), spelt `otherCase` in another case.
    std::function<void(const std::string& folder, const std::string& otherCase)> run;
};

class FolderListingTest : public ::testing::TestWithParam<Layout> {
protected:
    FolderListingTest() : outsideTop(m.Folder() / "outside"), outside(outsideTop / "y") {
        fs::create_directories(outside);
        for (const char* name : {kMarker, "absent.ini.txt", "other.tmp"}) std::ofstream(outside / name) << "keep";
        m.WriteFile("C:\\Data\\Seed.txt", "");
        m.WriteFile("C:\\Up\\Seed.txt", "");
        switch (GetParam()) {
            case Layout::LinkAtEnd:
                fs::create_directory_symlink(outside, m.Host("C:\\Data\\y"));
                folder = "C:\\Data\\y";
                otherCase = "C:\\DATA\\Y";
                break;
            case Layout::LinkHigher:
                fs::remove_all(m.Host("C:\\Up"));
                fs::create_directory_symlink(outsideTop, m.Folder() / "drive_c" / "Up");
                folder = "C:\\Up\\y";
                otherCase = "C:\\UP\\Y";
                break;
            case Layout::SwappedIn:
                m.WriteFile("C:\\Data\\y\\inside.txt", "inside");
                folder = "C:\\Data\\y";
                otherCase = "C:\\DATA\\Y";
                break;
        }
        for (const fs::path& settled : {outsideTop, outside, m.Host("C:\\Data"), m.Host("C:\\Up")}) Settle(settled);
        if (GetParam() == Layout::SwappedIn) Settle(m.Host("C:\\Data\\y"));
        EXPECT_TRUE(watch.Watch(outsideTop));
        EXPECT_TRUE(watch.Watch(outside));
    }

    // Runs `operation`, with the link swapped in after a first run where the layout says so, and
    // expects neither outside folder to have been listed.
    void ExpectNoListingOutside(const Operation& operation) {
        if (GetParam() == Layout::SwappedIn) {
            const fs::path place = m.Folder() / "drive_c" / "Data" / "y";
            std::error_code ec;
            fs::remove(place, ec);  // a link left by the operation before
            if (fs::exists(place.string() + ".real")) fs::rename(place.string() + ".real", place);
            Settle(place);
            Run(operation);
            fs::rename(place, place.string() + ".real");
            fs::create_directory_symlink(outside, place);
        }
        // Names kept from before are stale: each operation reads what it reads for itself.
        for (const fs::path& outer : {outsideTop, outside}) Settle(outer, 60 + ++rounds_);
        watch.Read();
        Run(operation);
        EXPECT_FALSE(watch.Read()) << operation.what << ": the folder outside was listed through the link";
        EXPECT_TRUE(fs::exists(outside / kMarker)) << operation.what;
    }

    void Run(const Operation& operation) {
        try {
            operation.run(folder, otherCase);
        } catch (const win::RuntimeError&) {
            // A refusal is an answer; only a listing outside fails.
        }
    }

    TestMachine m;
    const fs::path outsideTop;
    const fs::path outside;
    std::string folder;
    std::string otherCase;
    ListingWatch watch;
    int rounds_ = 0;
};

// A lookup's answer never names the marker found outside.
void ExpectNoMarker(const std::optional<fs::path>& host) {
    if (host) {
        EXPECT_EQ(host->string().find(kMarker), std::string::npos) << host->string();
    }
}

TEST_P(FolderListingTest, NoOperationListsAFolderThroughALink) {
    const win::FileSystemObject fso;
    const std::vector<Operation> operations = {
        {"path mapping of a missing name",
         [](const std::string& f, const std::string&) { ExpectNoMarker(win::HostPath(f + "\\Absent.txt")); }},
        {"path mapping by case",
         [](const std::string&, const std::string& o) { ExpectNoMarker(win::HostPath(o + "\\MARKER-7F3C91-OUTSIDE.TXT")); }},
        {"path mapping of a short name",
         [](const std::string& f, const std::string&) { ExpectNoMarker(win::PathForLibrary(f + "\\MARKER~1.TXT")); }},
        {"attributes by case",
         [](const std::string&, const std::string& o) { win::GetFileAttributes((o + "\\MARKER-7F3C91-OUTSIDE.TXT").c_str()); }},
        {"file on the road by case",
         [](const std::string&, const std::string& o) { win::FileDescriptor(win::OpenMachineFile(o + "\\Absent.txt", O_RDONLY)); }},
        {"folders made for a restore",
         [](const std::string&, const std::string& o) { win::CreateMachineFolders(o + "\\Restored\\Sub"); }},
        {"removal of a file",
         [](const std::string&, const std::string& o) { win::DeleteFile((o + "\\Absent.txt").c_str()); }},
        {"removal by pattern", [&fso](const std::string& f, const std::string&) { fso.DeleteFile(f + "\\*.tmp", true); }},
        {"removal of a folder", [&fso](const std::string& f, const std::string&) { fso.DeleteFolder(f + "\\Sub*", true); }},
        {"copy into it",
         [&fso](const std::string& f, const std::string&) { fso.CopyFile("C:\\Data\\Seed.txt", f + "\\hosts", true); }},
        {"text file appended",
         [&fso](const std::string& f, const std::string&) { fso.OpenTextFile(f + "\\hosts.copy", win::ForAppending, true).Close(); }},
        {"change watch of its tree",
         [](const std::string& f, const std::string&) {
             const win::HANDLE watch = win::FindFirstChangeNotification(f.c_str(), win::TRUE, win::FILE_NOTIFY_CHANGE_FILE_NAME);
             if (watch != win::INVALID_HANDLE_VALUE) win::FindCloseChangeNotification(watch);
         }},
        {"folder size", [&fso](const std::string& f, const std::string&) { fso.GetFolder(f).Size(); }},
        {"file exists by case",
         [&fso](const std::string&, const std::string& o) { fso.FileExists(o + "\\MARKER-7F3C91-OUTSIDE.TXT"); }},
        {"profile read",
         [](const std::string& f, const std::string&) {
             char buffer[64];
             win::GetPrivateProfileString("s", "k", "", buffer, sizeof buffer, (f + "\\Absent.ini").c_str());
         }},
        {"short path",
         [](const std::string&, const std::string& o) {
             char buffer[260];
             win::GetShortPathName((o + "\\MARKER-7F3C91-OUTSIDE.TXT").c_str(), buffer, sizeof buffer);
         }},
        {"listing",
         [](const std::string& f, const std::string&) {
             win::WIN32_FIND_DATA data{};
             const win::HANDLE find = win::FindFirstFile((f + "\\*").c_str(), &data);
             if (find != win::INVALID_HANDLE_VALUE) {
                 EXPECT_NE(std::string(data.cFileName), kMarker);
                 win::FindClose(find);
             }
         }},
    };
    for (const Operation& operation : operations) ExpectNoListingOutside(operation);

    // The watch itself sees a listing, so the checks above could fail.
    watch.Read();
    for (const auto& entry : fs::directory_iterator(outside)) (void)entry;
    EXPECT_TRUE(watch.Read());
}

INSTANTIATE_TEST_SUITE_P(Layouts, FolderListingTest,
                         ::testing::Values(Layout::LinkAtEnd, Layout::LinkHigher, Layout::SwappedIn),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             switch (info.param) {
                                 case Layout::LinkAtEnd: return std::string("LinkAtEnd");
                                 case Layout::LinkHigher: return std::string("LinkHigher");
                                 case Layout::SwappedIn: return std::string("SwappedIn");
                             }
                             return std::string();
                         });

// A folder reached without a link is looked in as before: names found by case and by short name.
TEST(FolderListingWithoutLinks, FindsNamesByCaseAndShortName) {
    TestMachine m;
    m.WriteFile("C:\\Data\\Real Folder\\Long File Name.txt", "x");
    const fs::path c = m.Folder() / "drive_c";
    Settle(m.Host("C:\\Data"));
    Settle(m.Host("C:\\Data\\Real Folder"));
    for (int round = 0; round < 2; ++round) {  // the second from the names kept
        EXPECT_EQ(win::HostPath("C:\\DATA\\REAL FOLDER\\long file name.TXT"), c / "Data/Real Folder/Long File Name.txt");
        EXPECT_EQ(win::HostPath("C:\\data\\REALFO~1\\LONGFI~1.TXT"), c / "Data/Real Folder/Long File Name.txt");
        EXPECT_EQ(win::HostPath("C:\\data\\real folder\\New.txt"), c / "Data/Real Folder/New.txt");
        EXPECT_EQ(win::FindEntryNoCase(c / "Data", "real FOLDER"), "Real Folder");
        EXPECT_EQ(win::FindEntryNoCase(c / "Data", "REALFO~1"), "Real Folder");
        EXPECT_EQ(win::FindEntryNoCase(c / "Data", "absent"), std::nullopt);
        EXPECT_NE(win::GetFileAttributes("C:\\data\\REALFO~1\\long file name.txt"), win::INVALID_FILE_ATTRIBUTES);
        const win::FileDescriptor file(win::OpenMachineFile("C:\\DATA\\real folder\\LONGFI~1.TXT", O_RDONLY));
        EXPECT_GE(file.Get(), 0);
        char buffer[260];
        EXPECT_GT(win::GetShortPathName("C:\\Data\\Real Folder\\Long File Name.txt", buffer, sizeof buffer), 0u);
        EXPECT_EQ(std::string(buffer), "C:\\DATA~1\\REALFO~1\\LONGFI~1.TXT");
    }
}

}  // namespace folder_listing
