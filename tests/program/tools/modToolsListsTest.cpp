/*
 * Checks the TOOL_LIST that GetToolInfo builds for each tool kind, rendering items through the
 * fixture's Items and Item helpers as "a | b | c | d | e" text. Startup items come from the Run
 * keys, then both startup folders, then the win.ini load and run lines. Hosts items come from
 * hosts lines, helper objects and toolbars show their class registration, and catalog entries show
 * their provider module. The tests also require that Count equals the number of items, that a
 * missing hosts file is logged once, and that empty or unknown kinds stay silent.
 */
#include "program/tools/modToolsLists.h"

#include <gtest/gtest.h>

#include "tests/program/tools/ToolsFixture.h"

namespace {

using namespace vantrell::test;
using modTools::TOOL_LIST;

// A helper-object entry with no class registration at all.
constexpr const char* kLost = "{66666666-7777-8888-9999-AAAAAAAAAAAA}";
// A toolbar class whose registered module file is never written.
constexpr const char* kBar = "{BBBBBBBB-CCCC-DDDD-EEEE-FFFFFFFFFFFF}";

class ToolListsTest : public ToolsTest {};

TEST_F(ToolListsTest, StartupListsRunKeysBothFoldersAndWinIniInOrder) {
    PutText(kUserRun, "Updater", "C:\\Acme\\up.exe /silent");
    // The Run key's default value is listed too, with an empty name.
    PutText(kUserRun, "", "C:\\Acme\\default.exe");
    m.WriteFile(UserStartup() + "\\Notes.lnk", "link");
    // Neither desktop.ini nor readme.INI appears in the expected rows, so .ini files are left out
    // whatever their case.
    m.WriteFile(UserStartup() + "\\desktop.ini", "[x]");
    // A subfolder is listed as an item of its own, followed by the files inside it.
    m.WriteFile(UserStartup() + "\\Tools\\Deep.lnk", "link");
    m.WriteFile(UserStartup() + "\\readme.INI", "x");
    m.WriteFile(CommonStartup() + "\\Shared.exe", "MZ");
    // Both paths on the load line become separate items, while the run line under [other] gives
    // none.
    m.WriteFile("C:\\WINDOWS\\win.ini", "[windows]\r\nload=C:\\Old\\one.exe C:\\Old\\two.exe\r\n[other]\r\nrun=nothing\r\n");

    const TOOL_LIST list = modTools::GetToolInfo(modTools::TOOL_STARTUP);
    const std::string us = UserStartup();
    const std::string cs = CommonStartup();
    // The expected order is user Run, machine Run, user folder, common folder, then win.ini.
    const std::vector<std::string> expected = {
        "Updater | C:\\Acme\\up.exe /silent   Location:User Run |  | " + std::string(kUserRun) + " | ",
        " | C:\\Acme\\default.exe   Location:User Run |  | " + std::string(kUserRun) + " | ",
        "ctfmon.exe | C:\\WINDOWS\\system32\\ctfmon.exe   Location:Machine Run |  | " + std::string(kMachineRun) + " | ",
        "Notes.lnk | " + us + "\\Notes.lnk   Location:User Startup Folder | " + us + "\\Notes.lnk |  | ",
        "Tools | " + us + "\\Tools   Location:User Startup Folder | " + us + "\\Tools |  | ",
        "Deep.lnk | " + us + "\\Tools\\Deep.lnk   Location:User Startup Folder | " + us + "\\Tools\\Deep.lnk |  | ",
        "Shared.exe | " + cs + "\\Shared.exe   Location:Common Startup Folder | " + cs + "\\Shared.exe |  | ",
        "one.exe | C:\\Old\\one.exe   Location:Windows INI Load | C:\\Old\\one.exe |  | win.ini:Load",
        "two.exe | C:\\Old\\two.exe   Location:Windows INI Load | C:\\Old\\two.exe |  | win.ini:Load",
    };
    EXPECT_EQ(Items(list), expected);
    EXPECT_EQ(list.Count, static_cast<int>(expected.size()));
    EXPECT_EQ(list.ToolType, modTools::TOOL_STARTUP);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ToolListsTest, EmptyRunKeysStillListFoldersAndWinIni) {
    // Deleting ctfmon.exe leaves the machine Run key empty. The single remaining item comes from
    // the Run line under a capitalised [Windows] section.
    DeleteValue(kMachineRun, "ctfmon.exe");
    m.WriteFile("C:\\WINDOWS\\win.ini", "[Windows]\r\nRun=C:\\Prog\\only.exe\r\n");
    const TOOL_LIST list = modTools::GetToolInfo(modTools::TOOL_STARTUP);
    ASSERT_EQ(list.Count, 1);
    EXPECT_EQ(Item(list.Items[0]), "only.exe | C:\\Prog\\only.exe   Location:Windows INI Run | C:\\Prog\\only.exe |  | win.ini:Run");
}

TEST_F(ToolListsTest, HostsLinesBecomeAddressAndHostNames) {
    const struct {
        const char* file;
        std::vector<std::string> items;
    } cases[] = {
        {"127.0.0.1 localhost\r\n", {"localhost | 127.0.0.1 |  |  | "}},
        {"10.0.0.1\tads.example\r\n", {"ads.example | 10.0.0.1 |  |  | "}},
        {"# comment\r\n\r\n   \r\n10.0.0.2  a.example  b.example", {"a.example  b.example | 10.0.0.2 |  |  | "}},
        {"  # not a comment\n", {"not a comment | # |  |  | "}},
        {"single\n", {"single |  |  |  | "}},
        // The address is the first word only: its text elsewhere in the line stays.
        {"1.2.3.4 host1.2.3.4.example\n", {"host1.2.3.4.example | 1.2.3.4 |  |  | "}},
        {"0.0.0.0 bin\x01\xff\n", {"bin\x01\xff | 0.0.0.0 |  |  | "}},
        {"", {}},
    };
    for (const auto& c : cases) {
        m.WriteFile(kHostsFile, c.file);
        const TOOL_LIST list = modTools::GetToolInfo(modTools::TOOL_HOSTS);
        EXPECT_EQ(Items(list), c.items) << c.file;
        EXPECT_EQ(list.Count, static_cast<int>(c.items.size()));
    }
    // A 20000-character host name comes back whole.
    const std::string longName(20000, 'h');
    m.WriteFile(kHostsFile, "9.9.9.9 " + longName + "\r\n");
    const TOOL_LIST list = modTools::GetToolInfo(modTools::TOOL_HOSTS);
    ASSERT_EQ(list.Count, 1);
    EXPECT_EQ(list.Items[0].Name, longName);
}

TEST_F(ToolListsTest, MissingHostsFileGivesNoItemsAndALogLine) {
    std::filesystem::remove(m.Host(kHostsFile));
    // A missing file gives Count 0 and exactly one error whose line starts with "GetHostsValues|".
    EXPECT_EQ(modTools::GetToolInfo(modTools::TOOL_HOSTS).Count, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].substr(0, 15), "GetHostsValues|");
}

TEST_F(ToolListsTest, HelperObjectsAndToolbarsShowTheirRegistration) {
    // The file is not a PE image, so the row has no description and no version, only the path.
    m.WriteFile("C:\\Program Files\\Acme\\helper.dll", "not a real module");
    PutText(std::string(kBho) + "\\" + kHelper, "", "Acme Helper");
    RegisterClass(kHelper, "Acme class", "C:\\Program Files\\Acme\\helper.dll");
    // With no class key, the row is named "No Name" and shows "Module is not Registred".
    MakeKey(std::string(kBho) + "\\" + kLost);
    PutText(kToolbar, kBar, "");
    // The module gone.dll is never written, so the unclean-removal text follows the path in the
    // second field.
    RegisterClass(kBar, "Acme Bar", "C:\\Program Files\\Acme\\gone.dll");

    EXPECT_EQ(Items(modTools::GetToolInfo(modTools::TOOL_BHO)),
              (std::vector<std::string>{
                  "Acme Helper | C:\\Program Files\\Acme\\helper.dll | C:\\Program Files\\Acme\\helper.dll |  | " +
                      std::string(kHelper),
                  "No Name |    :Module is not Registred |  |  | " + std::string(kLost),
              }));
    EXPECT_EQ(Items(modTools::GetToolInfo(modTools::TOOL_IE_TOOLBAR)),
              (std::vector<std::string>{"Acme Bar | C:\\Program Files\\Acme\\gone.dll   :Module is not found(UnClean Removal) | "
                                        "C:\\Program Files\\Acme\\gone.dll |  | " +
                                        std::string(kBar)}));
}

// A provider shows its module alone: no description follows it.
TEST_F(ToolListsTest, CatalogEntriesShowTheirProviderFile) {
    // The catalog starts with four entries, and each item is named by its 12-digit key.
    const TOOL_LIST list = modTools::GetToolInfo(modTools::TOOL_LSP);
    ASSERT_EQ(list.Count, 4);
    EXPECT_EQ(Item(list.Items[0]), "000000000001 | mswsock.dll | mswsock.dll |  | 000000000001");
    EXPECT_EQ(Item(list.Items[3]), "000000000004 | rsvpsp.dll | rsvpsp.dll |  | 000000000004");
    // Replacing entry 2's PackedCatalogItem with the bytes 'x' and a zero changes its shown module
    // to x.
    PutValue(std::string(modTools::kCatalogEntriesKey) + "\\000000000002", "PackedCatalogItem", win::REG_BINARY, {'x', 0});
    EXPECT_EQ(Item(modTools::GetToolInfo(modTools::TOOL_LSP).Items[1]),
              "000000000002 | x | x |  | 000000000002");
}

TEST_F(ToolListsTest, AnEmptyKindIsAnEmptyListWithoutALogLine) {
    const TOOL_LIST list = modTools::GetToolInfo(modTools::TOOL_BHO);
    EXPECT_EQ(list.Count, 0);
    EXPECT_TRUE(list.Items.empty());
    // A kind cast from 9 also gives an empty list without a log line.
    EXPECT_EQ(modTools::GetToolInfo(static_cast<modTools::TOOL_TYPE>(9)).Count, 0);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
