/*
 * Checks how ScanEngine builds the folder lists a scan walks: the quick, deep and custom lists
 * from a folder table, Add2Paths for a single folder, the common-folder slots per mode, and the
 * custom folders with their system-drive test. The folder table and the module state are
 * process-wide, so each fixture resets both in SetUp and TearDown and routes every trapped error
 * into `reported`, which most tests expect to stay empty. FolderListsTest writes its own table and
 * folder tree, so each expected list is known in full. CommonFoldersTest takes the table
 * InitDirPaths builds for the test machine. The pacing test swaps the global yield interval and
 * the thread event pump, then restores both.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/modFileFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/PacedYield.h"
#include "engine/scan/ScanEngine.h"
#include "os/windows/Windows.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;
using Texts = std::vector<std::string>;

// A folder table of our own, so every list is known to the entry: each folder exists, some
// with sub-folders, and two are given with the trailing backslash Windows gives the temporary folder.
class FolderListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ModuleState() = EngineModuleState{};
        vantrell::SetErrorReporter([this](const win::RuntimeError& error, const std::string& method,
                                          const std::string& extra) {
            // This reporter keeps errors of every number, number 0 included.
            reported.push_back(method + ": " + std::to_string(error.Number) + " " + extra);
        });
        auto& d = modFileFolder::DirPaths();
        // Table fields not set below stay empty.
        d = {};
        d.Windows = "C:\\WIN";
        d.System = "C:\\WIN\\sys";
        // ProgramFiles and Temp end in a backslash. The lists carry them as "C:\PF" and "C:\TMP",
        // while the table keeps the backslash.
        d.ProgramFiles = "C:\\PF\\";
        d.CommonFiles = "C:\\PF\\Common";
        d.Temp = "C:\\TMP\\";
        d.AppData = "C:\\U\\AppData";
        d.DesktopDirectory = "C:\\U\\Desk";
        d.StartMenu = "C:\\U\\Start";
        d.Programs = "C:\\U\\Start\\Programs";
        d.Personal = "C:\\U\\Docs";
        d.History = "C:\\U\\LS\\History";
        d.InternetCache = "C:\\U\\LS\\Cache";
        d.LocalSettings = "C:\\U\\LS";
        d.CommonStartMenu = "C:\\All\\Start";
        d.CommonPrograms = "C:\\All\\Start\\Programs";
        d.CommonDesktopDirectory = "C:\\All\\Desk";
        d.CommonFavorites = "C:\\All\\Fav";
        d.CommonStartup = "C:\\All\\Start\\Programs\\Startup";
        d.CommonDocuments = "C:\\All\\Docs";
        // Every table folder comes into being as a parent of one of these, for example C:\U\LS
        // from C:\U\LS\History, so the listings find both the folders and their sub-folders.
        for (const char* folder :
             {"C:\\WIN\\sys\\drivers", "C:\\WIN\\Fonts", "C:\\PF\\App\\Deep", "C:\\PF\\Common\\Shared", "C:\\TMP\\t1",
              "C:\\U\\AppData\\Vendor", "C:\\U\\Desk\\OnDesk", "C:\\U\\Start\\Programs\\Games", "C:\\U\\Docs\\Mine",
              "C:\\U\\LS\\History", "C:\\U\\LS\\Cache", "C:\\All\\Start\\Programs\\Startup", "C:\\All\\Desk",
              "C:\\All\\Fav\\Links", "C:\\All\\Docs\\Shared"})
            fs::create_directories(m.Host(folder));
    }
    void TearDown() override {
        vantrell::SetErrorReporter(nullptr);
        modFileFolder::DirPaths() = {};
        ModuleState() = EngineModuleState{};
    }

    TestMachine m;
    ScanEngine e;
    Texts reported;
};

const Texts kQuick = {"C:\\WIN", "C:\\WIN\\sys", "C:\\PF", "C:\\PF\\Common", "C:\\TMP", "C:\\U\\AppData",
                      "C:\\U\\Desk", "C:\\U\\Start", "C:\\U\\Start\\Programs", "C:\\U\\Docs", "C:", "C:",
                      "C:\\U\\LS\\History", "C:\\U\\LS\\Cache"};
const Texts kQuickAllUsers = {"C:\\All\\Start", "C:\\All\\Start\\Programs", "C:\\All\\Desk",
                              "C:\\All\\Fav", "C:\\All\\Start\\Programs\\Startup", "C:\\All\\Docs"};
// Direct sub-folders only; a folder whose own path is not added comes from its parent's listing.
const Texts kDeep = {"C:\\WIN", "C:\\WIN\\Fonts", "C:\\WIN\\sys", "C:\\WIN\\sys\\drivers", "C:\\PF", "C:\\PF\\App",
                     "C:\\PF\\Common", "C:\\PF\\Common\\Shared", "C:\\TMP", "C:\\TMP\\t1", "C:\\U\\AppData",
                     "C:\\U\\AppData\\Vendor", "C:\\U\\Desk", "C:\\U\\Start", "C:\\U\\Start\\Programs",
                     "C:\\U\\Start\\Programs\\Games", "C:\\U\\Docs", "C:", "C:", "C:\\U\\LS\\History",
                     "C:\\U\\LS\\Cache", "C:\\U\\LS"};
// Only the deep builder lists these, and only when C:\System Volume Information exists: the folder
// and each level below it.
const Texts kRestore = {"C:\\System Volume Information", "C:\\System Volume Information\\_restore",
                        "C:\\System Volume Information\\_restore\\RP1"};
const Texts kDeepAllUsers = {"C:\\All\\Start", "C:\\All\\Start\\Programs", "C:\\All\\Start\\Programs\\Startup",
                             "C:\\All\\Desk", "C:\\All\\Fav", "C:\\All\\Fav\\Links", "C:\\All\\Docs"};

Texts Join(std::initializer_list<Texts> parts) {
    Texts all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(FolderListsTest, QuickAndDeepListsForEachOption) {
    struct Case {
        const char* name;
        bool deep, allUsers, restoreFolder;
        Texts expected;
    };
    const Case cases[] = {
        {"quick", false, false, false, kQuick},
        {"quick, all users", false, true, true, Join({kQuick, kQuickAllUsers})},
        {"deep", true, false, false, kDeep},
        {"deep, restore folder", true, false, true, Join({kDeep, kRestore})},
        {"deep, all users, restore folder", true, true, true, Join({kDeep, kRestore, kDeepAllUsers})},
    };
    const modFileFolder::DIR_PATHS before = modFileFolder::DirPaths();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.restoreFolder)
            fs::create_directories(m.Host("C:\\System Volume Information\\_restore\\RP1"));
        else
            fs::remove_all(m.Host("C:\\System Volume Information"));
        e.IsScanAllusersAccounts = c.allUsers;
        // Element 0 is kept and every other element dropped, so the list becomes "first" followed
        // by the folders.
        Texts list = {"first", "dropped", "dropped too"};
        // The quick builder adds no restore entries even when that folder exists, as the second
        // case shows.
        c.deep ? e.ConvertDB2DirectDeep(list) : e.ConvertDB2DirectQuick(list);
        Texts expected = {"first"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(list, expected);
        Texts fresh;
        c.deep ? e.ConvertDB2DirectDeep(fresh) : e.ConvertDB2DirectQuick(fresh);
        EXPECT_EQ(fresh, c.expected) << "a fresh list's empty first element takes the first folder";
        // The folder table keeps its texts, trailing backslashes included.
        EXPECT_EQ(modFileFolder::DirPaths().Temp, before.Temp);
        EXPECT_EQ(modFileFolder::DirPaths().ProgramFiles, before.ProgramFiles);
        EXPECT_EQ(modFileFolder::DirPaths().Windows, before.Windows);
    }
    EXPECT_TRUE(reported.empty()) << reported.front();
}

TEST_F(FolderListsTest, CustomListHoldsEveryCustomFolderWithItsWholeTree) {
    Texts list;
    e.ConvertDB2DirectCustom(list);
    EXPECT_EQ(list, Texts{""}) << "no custom folder: the list keeps its one empty element";

    // Each custom folder comes with its whole tree, level by level: C:\PF, then App and Common,
    // then App\Deep and Common\Shared. The missing folder is still listed, without the trailing
    // backslash, while CustomFolders keeps each text as given.
    e.AddCustomFolderPath("C:\\PF\\");
    e.AddCustomFolderPath("C:\\U\\Start");
    e.AddCustomFolderPath("C:\\Missing");
    e.ConvertDB2DirectCustom(list);
    EXPECT_EQ(list, (Texts{"C:\\PF", "C:\\PF\\App", "C:\\PF\\Common", "C:\\PF\\App\\Deep", "C:\\PF\\Common\\Shared",
                           "C:\\U\\Start", "C:\\U\\Start\\Programs", "C:\\U\\Start\\Programs\\Games", "C:\\Missing"}));
    EXPECT_EQ(e.CustomFolders, (Texts{"C:\\PF\\", "C:\\U\\Start", "C:\\Missing"}));
}

// A scan makes its list on the window's thread before its first phase: the loop runs after each
// folder's listing once its time has come, and not at all while it has not; the list is the same.
TEST_F(FolderListsTest, TheLoopRunsAfterEachFoldersListingOnceItsTimeHasCome) {
    e.AddCustomFolderPath("C:\\PF\\");
    e.AddCustomFolderPath("C:\\U\\Start");
    struct Case {
        const char* name;
        void (ScanEngine::*make)(std::vector<std::string>&);
        int listings;
    };
    const Case cases[] = {
        {"quick", &ScanEngine::ConvertDB2DirectQuick, 14},
        {"deep", &ScanEngine::ConvertDB2DirectDeep, 15},
        {"custom", &ScanEngine::ConvertDB2DirectCustom, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Installs a counting event pump and a yield interval, builds one list, restores both, and
        // returns the pump count.
        const auto pumps = [&](std::chrono::nanoseconds every, Texts& list) {
            int count = 0;
            win::SetThreadEventPump([&] { ++count; });
            const auto pace = vantrell::tYieldEvery;
            vantrell::tYieldEvery = every;
            (e.*c.make)(list);
            vantrell::tYieldEvery = pace;
            win::SetThreadEventPump({});
            return count;
        };
        Texts paced, each;
        // An hour-long interval never comes due, so no pump runs. A zero interval is due after
        // every folder listing, hence at least `listings` pumps, and the list is the same either
        // way.
        EXPECT_EQ(pumps(std::chrono::hours(1), paced), 0);
        EXPECT_GE(pumps({}, each), c.listings);
        EXPECT_EQ(each, paced);
    }
    // A handler that changes the custom folders meanwhile changes no list being made.
    Texts before, during;
    e.ConvertDB2DirectCustom(before);
    // The handler runs during the build, emptying the custom folders and refilling them with
    // twenty copies of C:\WIN.
    win::SetThreadEventPump([&] {
        e.RemoveCustomFolderList();
        for (int i = 0; i < 20; ++i) e.AddCustomFolderPath("C:\\WIN");
    });
    const auto pace = vantrell::tYieldEvery;
    vantrell::tYieldEvery = {};
    e.ConvertDB2DirectCustom(during);
    vantrell::tYieldEvery = pace;
    win::SetThreadEventPump({});
    EXPECT_EQ(during, before);
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// Traced: "C:\U\Docs\\" loses one backslash only, and "C:\" becomes "C:". A lone empty element 0
// is replaced; otherwise the folder is appended. With doNotAdd the folder is skipped, yet its
// direct sub-folders follow. The same flags without doNotAdd add the folder alone, leaving
// C:\U\Docs\Mine out. A missing folder or an empty text is still added, and a list with no
// elements stays empty.
TEST_F(FolderListsTest, Add2PathsStoresOneFolderWithoutItsTrailingBackslash) {
    struct Case {
        const char* name;
        Texts start;
        std::string folder;
        bool notRecursive, doNotAdd, onlyThat;
        Texts expected;
    };
    const Case cases[] = {
        {"trailing backslash", {""}, "C:\\U\\Docs\\", true, false, true, {"C:\\U\\Docs"}},
        {"drive root", {""}, "C:\\", true, false, true, {"C:"}},
        {"two backslashes lose one", {""}, "C:\\U\\Docs\\\\", true, false, true, {"C:\\U\\Docs\\"}},
        {"appended after others", {"x"}, "C:\\U\\Docs", true, false, true, {"x", "C:\\U\\Docs"}},
        {"empty element 0 among others stays", {"", "y"}, "C:\\U\\Docs", true, false, true, {"", "y", "C:\\U\\Docs"}},
        {"not added, only that: sub-folders still come after", {""}, "C:\\WIN", true, true, true,
         {"", "C:\\WIN\\Fonts", "C:\\WIN\\sys"}},
        {"whole tree", {""}, "C:\\WIN", false, false, false,
         {"C:\\WIN", "C:\\WIN\\Fonts", "C:\\WIN\\sys", "C:\\WIN\\sys\\drivers"}},
        {"missing folder is added", {""}, "C:\\Nowhere", false, false, false, {"C:\\Nowhere"}},
        {"empty folder text is added, lists nothing", {"x"}, "", false, false, false, {"x", ""}},
        {"a list without elements gets nothing", {}, "C:\\WIN", false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texts list = c.start;
        const std::string folder = c.folder;
        e.Add2Paths(folder, list, c.notRecursive, c.doNotAdd, c.onlyThat);
        EXPECT_EQ(list, c.expected);
    }
    EXPECT_TRUE(reported.empty()) << reported.front();
}

TEST_F(FolderListsTest, ADirectoryLinkIsListedButNotFollowed) {
    // The link inside C:\U\Docs\Mine points back at C:\WIN; no listed path goes below it, so the
    // walk does not follow it.
    fs::create_directory_symlink(m.Host("C:\\WIN"), m.Host("C:\\U\\Docs\\Mine\\Loop"));
    Texts list;
    e.Add2Paths("C:\\U\\Docs", list, false, false, false);
    for (const auto& p : list) EXPECT_EQ(p.find("Loop\\"), std::string::npos) << p;
}

// ---- Common folders and custom folders ----

class CommonFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ModuleState() = EngineModuleState{};
        // Unlike FolderListsTest, this uses the table InitDirPaths builds for the test machine.
        modFileFolder::InitDirPaths();
        vantrell::SetErrorReporter([this](const win::RuntimeError& error, const std::string& method,
                                          const std::string& extra) {
            reported.push_back(method + ": " + std::to_string(error.Number) + " " + extra);
        });
    }
    void TearDown() override {
        vantrell::SetErrorReporter(nullptr);
        modFileFolder::DirPaths() = {};
        ModuleState() = EngineModuleState{};
    }
    // The 18 slots per mode. Deep gives Windows its sub-folders and fills slot 2 with
    // ProgramFiles; quick fills slot 1 with System instead. All-users fills slots 13 to 17, and
    // every slot not named stays empty.
    std::vector<CommonFolder> Expected(bool deep, bool allUsers) const {
        const auto& d = modFileFolder::DirPaths();
        std::vector<CommonFolder> slots(18);
        slots[0] = {d.Windows, deep};
        if (deep)
            slots[2] = {d.ProgramFiles, true};
        else
            slots[1] = {d.System, false};
        slots[4] = {d.Temp, false};
        slots[5] = {d.AppData, false};
        slots[6] = {d.Desktop, false};
        slots[8] = {d.Personal, false};
        slots[9] = {d.Favorites, false};
        slots[11] = {d.StartMenu, false};
        if (allUsers) {
            slots[13] = {d.CommonStartMenu, true};
            slots[14] = {d.CommonStartup, true};
            slots[15] = {d.CommonDesktopDirectory, false};
            slots[16] = {d.CommonFavorites, true};
            slots[17] = {d.CommonPrograms, true};
        }
        return slots;
    }

    TestMachine m;
    ScanEngine e;
    Texts reported;
};

// Slots are compared by path and sub-folder flag only.
void ExpectSlots(const std::vector<CommonFolder>& actual, const std::vector<CommonFolder>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].sPath, expected[i].sPath) << "slot " << i;
        EXPECT_EQ(actual[i].bSubFolders, expected[i].bSubFolders) << "slot " << i;
    }
}

TEST_F(CommonFoldersTest, SlotsOfEachModeAndNothingLeftFromTheScanBefore) {
    ASSERT_FALSE(modFileFolder::DirPaths().Windows.empty());
    ASSERT_FALSE(modFileFolder::DirPaths().CommonStartMenu.empty());
    // One object runs the scans one after another, as a scan page does.
    const std::pair<bool, bool> modes[] = {{true, true}, {false, false}, {true, false}, {false, true}};
    for (const auto& [deep, allUsers] : modes) {
        SCOPED_TRACE(std::string(deep ? "deep" : "quick") + (allUsers ? ", all users" : ""));
        e.IsDeepMode = deep;
        e.IsScanAllusersAccounts = allUsers;
        e.InitCommonFolderPaths();
        ExpectSlots(e.CommonFolders, Expected(deep, allUsers));
        for (int never : {3, 7, 10, 12}) EXPECT_TRUE(e.CommonFolders[never].sPath.empty());
    }
    EXPECT_TRUE(reported.empty()) << reported.front();
}

TEST_F(CommonFoldersTest, AFolderTheSystemDoesNotHaveLeavesItsSlotEmpty) {
    // Only slot 9 goes empty; the other slots keep their folders.
    modFileFolder::DirPaths().Favorites.clear();
    e.InitCommonFolderPaths();
    EXPECT_EQ(e.CommonFolders[9].sPath, "");
    EXPECT_EQ(e.CommonFolders[8].sPath, modFileFolder::DirPaths().Personal);
}

TEST_F(CommonFoldersTest, CustomFoldersAreKeptAsGivenAndTheSystemDriveTestReadsTheirFirstLetter) {
    // With no custom folders, the test reports error 9 and returns false; this is the only error
    // the test expects.
    EXPECT_FALSE(e.IsSystemPathSelected());
    EXPECT_EQ(reported, Texts{"IsSystemPathSelected: 9 Error or The custom Folders are not set"});

    ASSERT_EQ(modFileFolder::DirPaths().Windows.substr(0, 1), "C");
    struct Case {
        Texts folders;
        bool system;
    };
    // The first letter of each custom folder is compared, without regard to case, with the Windows
    // folder's drive "C". Any folder on it makes the result true, as with {"D:\", "c:\x"}. A share
    // path or an empty text gives false without a new error.
    const Case cases[] = {
        {{"c:\\data"}, true}, {{"C:"}, true},          {{"D:\\data"}, false},
        {{"\\\\server\\share"}, false}, {{"D:\\", "c:\\x"}, true}, {{""}, false},
    };
    for (const Case& c : cases) {
        e.RemoveCustomFolderList();
        for (const auto& f : c.folders) e.AddCustomFolderPath(f);
        EXPECT_EQ(e.CustomFolders, c.folders);
        EXPECT_EQ(e.IsSystemPathSelected(), c.system) << c.folders.front();
    }
    e.RemoveCustomFolderList();
    e.AddCustomFolderPath("C:\\");
    e.AddCustomFolderPath("C:\\");
    e.AddCustomFolderPath("");
    // Duplicates and an empty text are kept as given.
    EXPECT_EQ(e.CustomFolders, (Texts{"C:\\", "C:\\", ""}));
    e.RemoveCustomFolderList();
    EXPECT_TRUE(e.CustomFolders.empty());
    EXPECT_TRUE(e.GetTrustedList().empty());
    EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
