/*
 * Checks DeleteToolItem, which removes one listed item of a TOOL_LIST, and RemoveActiveX, which
 * quarantines a class's module through the ToolEngine. The Remove helper lists a kind with
 * GetToolInfo and deletes by list index, the same way a caller holding a list does. The tests pin
 * what each kind removes and what it keeps: registry values and keys, startup files, win.ini
 * words, renumbered catalog entries, and hosts lines rewritten byte for byte. Bad indexes or
 * forged ids must throw and change nothing. The RemoveActiveX tests cover quarantine and restore,
 * modules that must stay, and blanked toolbar values.
 */
#include "program/tools/modToolsRemove.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/types/Text.h"
#include "program/engine/ToolEngine.h"
#include "program/tools/modToolsLists.h"
#include "tests/program/tools/ToolsFixture.h"

namespace {

using namespace vantrell::test;
using modTools::TOOL_LIST;

namespace fs = std::filesystem;

constexpr const char* kOther = "{66666666-7777-8888-9999-AAAAAAAAAAAA}";
constexpr const char* kModule = "C:\\Program Files\\Acme\\helper.dll";

class RemoveToolItemTest : public ToolsTest {
protected:
    // The item of `t` whose name is `name`, removed.
    void Remove(modTools::TOOL_TYPE t, const std::string& name) {
        // The list is fetched fresh on every call, so the index passed on matches the state left
        // by earlier removals.
        const TOOL_LIST list = modTools::GetToolInfo(t);
        for (size_t i = 0; i < list.Items.size(); ++i) {
            if (list.Items[i].Name == name) {
                // Only the first item with a matching name is removed, and the helper returns at
                // once.
                modTools::DeleteToolItem(list, static_cast<long>(i));
                return;
            }
        }
        // FAIL() only marks the test failed and returns from this void helper.
        FAIL() << "no item " << name;
    }
    std::vector<std::string> Names(modTools::TOOL_TYPE t) {
        std::vector<std::string> names;
        for (const auto& i : modTools::GetToolInfo(t).Items) names.push_back(i.Name);
        return names;
    }
};

TEST_F(RemoveToolItemTest, HelperObjectLosesOnlyItsBrowserRegistration) {
    m.WriteFile(kModule, "module");
    PutText(std::string(kBho) + "\\" + kHelper, "", "Acme Helper");
    // The Sub subkey checks that the entry goes with everything below it, while the list key,
    // class key and module stay.
    PutText(std::string(kBho) + "\\" + kHelper + "\\Sub", "x", "y");
    RegisterClass(kHelper, "Acme", kModule);
    Remove(modTools::TOOL_BHO, "Acme Helper");
    EXPECT_FALSE(KeyThere(std::string(kBho) + "\\" + kHelper));
    EXPECT_TRUE(KeyThere(kBho));
    EXPECT_TRUE(KeyThere(std::string("HKEY_CLASSES_ROOT\\CLSID\\") + kHelper));
    EXPECT_TRUE(fs::exists(m.Host(kModule)));
}

TEST_F(RemoveToolItemTest, StartupEntriesGoByTheirKind) {
    PutText(kUserRun, "Updater", "C:\\Acme\\up.exe /silent");
    PutText(kUserRun, "", "C:\\Acme\\default.exe");
    m.WriteFile("C:\\Acme\\up.exe", "MZ");
    m.WriteFile(UserStartup() + "\\Notes.lnk", "link");
    m.WriteFile(UserStartup() + "\\Folder\\Deep.lnk", "link");
    m.WriteFile("C:\\Old\\one.exe", "MZ");
    // The run line is empty, so removing one.exe only has to edit the load line.
    m.WriteFile("C:\\WINDOWS\\win.ini", "[windows]\r\nload=C:\\Old\\one.exe C:\\Old\\two.exe\r\nrun=\r\n");

    Remove(modTools::TOOL_STARTUP, "Updater");
    EXPECT_FALSE(ValueThere(kUserRun, "Updater"));
    EXPECT_TRUE(fs::exists(m.Host("C:\\Acme\\up.exe"))) << "a Run value's program is not deleted";

    // The item with the empty name is the Run key's default value.
    Remove(modTools::TOOL_STARTUP, "");
    EXPECT_FALSE(ValueThere(kUserRun, "")) << "the default value goes";

    Remove(modTools::TOOL_STARTUP, "Notes.lnk");
    EXPECT_FALSE(fs::exists(m.Host(UserStartup() + "\\Notes.lnk")));

    // The listed Folder item throws, and the file inside it survives.
    EXPECT_THROW(Remove(modTools::TOOL_STARTUP, "Folder"), win::RuntimeError) << "a folder is no file";
    EXPECT_TRUE(fs::exists(m.Host(UserStartup() + "\\Folder\\Deep.lnk")));

    Remove(modTools::TOOL_STARTUP, "one.exe");
    EXPECT_TRUE(fs::exists(m.Host("C:\\Old\\one.exe"))) << "win.ini entries delete no file";
    const std::string ini = m.ReadFile("C:\\WINDOWS\\win.ini");
    EXPECT_EQ(ini.find("one.exe"), std::string::npos) << ini;
    // Only one.exe leaves the load line. The comparison is lowercased, so the test does not depend
    // on the case of the rewritten key name.
    EXPECT_NE(win::ToLower(ini).find("load=c:\\old\\two.exe\r\n"), std::string::npos) << ini;
    // The remaining names, in list order, after the four removals above.
    EXPECT_EQ(Names(modTools::TOOL_STARTUP),
              (std::vector<std::string>{"ctfmon.exe", "Folder", "Deep.lnk", "two.exe"}));
}

// A startup file gone since it was listed, beside the user's whose name differs from it only in
// case: removing the listed entry leaves the user's.
TEST_F(RemoveToolItemTest, AStartupFileGoneSinceItWasListedLeavesItsTwin) {
    // The list is taken while ACME.lnk exists. Afterwards the file is deleted and acme.lnk is
    // written in its place.
    m.WriteFile(UserStartup() + "\\ACME.lnk", "threat");
    const TOOL_LIST list = modTools::GetToolInfo(modTools::TOOL_STARTUP);
    fs::remove(m.Host(UserStartup() + "\\ACME.lnk"));
    const fs::path users = m.Host(UserStartup()) / "acme.lnk";
    { std::ofstream(users) << "user's"; }
    for (size_t i = 0; i < list.Items.size(); ++i) {
        if (list.Items[i].Name != "ACME.lnk") continue;
        // Deleting the stale ACME.lnk item throws, and the check below shows acme.lnk is not
        // removed in its place.
        EXPECT_THROW(modTools::DeleteToolItem(list, static_cast<long>(i)), win::RuntimeError);
    }
    EXPECT_TRUE(fs::exists(users));
}

TEST_F(RemoveToolItemTest, ToolbarLosesItsValueOnly) {
    PutText(kToolbar, kHelper, "");
    PutText(kToolbar, kOther, "");
    RegisterClass(kHelper, "Bar one", kModule);
    RegisterClass(kOther, "Bar two", kModule);
    // Only the value of the class named "Bar one" goes, and the other toolbar value stays.
    Remove(modTools::TOOL_IE_TOOLBAR, "Bar one");
    EXPECT_FALSE(ValueThere(kToolbar, kHelper));
    EXPECT_TRUE(ValueThere(kToolbar, kOther));
}

TEST_F(RemoveToolItemTest, CatalogEntryGoesAndTheOthersMoveUp) {
    const std::string entries = modTools::kCatalogEntriesKey;
    const std::string third = ExportKey(entries + "\\000000000003");
    const std::string fourth = ExportKey(entries + "\\000000000004");
    // Removing entry 2 moves entries 3 and 4 down one number each and leaves three names.
    Remove(modTools::TOOL_LSP, "000000000002");
    EXPECT_EQ(Names(modTools::TOOL_LSP), (std::vector<std::string>{"000000000001", "000000000002", "000000000003"}));
    // Replaces the first occurrence of the key name, so an old entry's export can be compared with
    // the renumbered one.
    auto renamed = [](std::string text, const char* from, const char* to) {
        text.replace(text.find(from), std::string(from).size(), to);
        return text;
    };
    EXPECT_EQ(ExportKey(entries + "\\000000000002"), renamed(third, "000000000003", "000000000002"));
    EXPECT_EQ(ExportKey(entries + "\\000000000003"), renamed(fourth, "000000000004", "000000000003"));
    EXPECT_FALSE(KeyThere(entries + "\\000000000004"));
    const std::string catalog = ExportKey(modTools::kCatalogKey);
    // The count value is lowered to 3, written in .reg text as dword:00000003.
    EXPECT_NE(catalog.find("\"Num_Catalog_Entries\"=dword:00000003"), std::string::npos) << catalog;
}

TEST_F(RemoveToolItemTest, HostsEntryGoesAndEveryOtherLineStaysByteForByte) {
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"comment, empty line and a tab line stay as they are",
         "# comment\r\n\r\n10.0.0.1\tkeep.example\r\n10.0.0.2 ads.example\r\n",
         "# comment\r\n\r\n10.0.0.1\tkeep.example\r\n"},
        {"a repeated entry goes twice", "10.0.0.2 ads.example\n1.1.1.1 x\n10.0.0.2\tads.example\n", "1.1.1.1 x\n"},
        {"no final newline", "1.1.1.1 x\r\n10.0.0.2 ads.example", "1.1.1.1 x\r\n"},
        {"binary bytes stay", std::string("\x01\xff\x00 z\n10.0.0.2 ads.example\n", 27), std::string("\x01\xff\x00 z\n", 6)},
    };
    for (const auto& c : cases) {
        m.WriteFile(kHostsFile, c.before);
        Remove(modTools::TOOL_HOSTS, "ads.example");
        EXPECT_EQ(m.ReadFile(kHostsFile), c.after) << c.what;
    }
    // Only "hosts" remains in its folder, and no tmp0001.txt is left in the app folder.
    for (const auto& entry : fs::directory_iterator(m.Host(kHostsFile).parent_path()))
        EXPECT_EQ(entry.path().filename(), "hosts") << "no scratch copy is left";
    EXPECT_FALSE(fs::exists(m.Host(std::string(kAppFolder) + "\\tmp0001.txt")));
}

TEST_F(RemoveToolItemTest, BadIndexesAndEntryNamesRemoveNothing) {
    PutText(std::string(kBho) + "\\" + kHelper, "", "Acme Helper");
    const TOOL_LIST list = modTools::GetToolInfo(modTools::TOOL_BHO);
    // The list has one item, so 1 is just past the end and 40000 is far beyond it.
    for (long index : {-1L, 1L, 40000L}) EXPECT_THROW(modTools::DeleteToolItem(list, index), win::RuntimeError);
    TOOL_LIST forged = list;
    forged.Items[0].Id = "";
    EXPECT_THROW(modTools::DeleteToolItem(forged, 0), win::RuntimeError);
    // An id that steps up out of the list key also throws, and the helper's key is still there
    // afterwards.
    forged.Items[0].Id = "..\\Explorer";
    EXPECT_THROW(modTools::DeleteToolItem(forged, 0), win::RuntimeError);
    EXPECT_TRUE(KeyThere(std::string(kBho) + "\\" + kHelper));
}

class RemoveActiveXTest : public ToolsEngineTest {
protected:
    // Builds the path Quarantine\<name>\<name>, where ActiveXQuarantineName derives the name from
    // the class id.
    std::string Quarantined() const {
        const std::string name = modTools::ActiveXQuarantineName(kHelper);
        return std::string(kAppFolder) + "\\Quarantine\\" + name + "\\" + name;
    }
};

TEST_F(RemoveActiveXTest, ModuleGoesIntoItsOwnQuarantineEntryAndComesBack) {
    m.WriteFile(kModule, "module bytes");
    PutText(std::string(kBho) + "\\" + kHelper, "", "Acme Helper");
    RegisterClass(kHelper, "Acme", kModule);
    // An empty result means the module was quarantined. The keep cases below return a non-empty
    // text instead.
    EXPECT_EQ(modTools::RemoveActiveX(toolEngine, kBho, kHelper), "");
    EXPECT_FALSE(fs::exists(m.Host(kModule)));
    EXPECT_TRUE(fs::exists(m.Host(Quarantined())));
    EXPECT_FALSE(KeyThere(std::string("HKEY_CLASSES_ROOT\\CLSID\\") + kHelper));
    EXPECT_TRUE(KeyThere(std::string(kBho) + "\\" + kHelper));
    // The list subkey stays, but its "Acme Helper" text is gone, while the class key is deleted.
    EXPECT_EQ(ExportKey(std::string(kBho) + "\\" + kHelper).find("Acme Helper"), std::string::npos);

    // Restorable like any quarantine entry.
    const std::string name = modTools::ActiveXQuarantineName(kHelper);
    // Restore returns 0 and puts back both the module bytes and the class's InprocServer32 key.
    EXPECT_EQ(toolEngine.Restore(std::string(kAppFolder) + "\\Quarantine\\" + name, name), 0);
    EXPECT_EQ(m.ReadFile(kModule), "module bytes");
    EXPECT_TRUE(KeyThere(std::string("HKEY_CLASSES_ROOT\\CLSID\\") + kHelper + "\\InprocServer32"));
}

TEST_F(RemoveActiveXTest, ModulesThatMustStayAreKeptAndTheEntryIsStillBlanked) {
    const struct {
        const char* what;
        std::string module;  // "" registers no path
        bool shared;
    } cases[] = {
        {"no module path", "", false},
        {"a system module", "C:\\WINDOWS\\system32\\shared.dll", false},
        {"a Windows folder module", "C:\\WINDOWS\\addins\\x.dll", false},
        {"a module another class names", kModule, true},
    };
    for (const auto& c : cases) {
        if (!c.module.empty()) m.WriteFile(c.module, "module");
        PutText(std::string(kBho) + "\\" + kHelper, "", "Acme Helper");
        RegisterClass(kHelper, "Acme", c.module);
        // The second class names the same module in upper case, so the sharing check ignores case.
        if (c.shared) RegisterClass(kOther, "Other", "C:\\PROGRAM FILES\\ACME\\HELPER.DLL");
        EXPECT_NE(modTools::RemoveActiveX(toolEngine, kBho, kHelper), "") << c.what;
        if (!c.module.empty()) {
            EXPECT_TRUE(fs::exists(m.Host(c.module))) << c.what;
        }
        EXPECT_TRUE(KeyThere(std::string("HKEY_CLASSES_ROOT\\CLSID\\") + kHelper)) << c.what;
        EXPECT_EQ(ExportKey(std::string(kBho) + "\\" + kHelper).find("Acme Helper"), std::string::npos) << c.what;
        // In every keep case, no Quarantine folder is created at all.
        EXPECT_FALSE(fs::exists(m.Host(std::string(kAppFolder) + "\\Quarantine"))) << c.what;
        // kOther's class is deleted after each case so only the shared case sees it. kHelper is
        // registered again at the start of the next case.
        DeleteKeyTree(std::string("HKEY_CLASSES_ROOT\\CLSID\\") + kOther);
    }
}

TEST_F(RemoveActiveXTest, ToolbarValueIsBlankedAndNoKeyIsMade) {
    m.WriteFile(kModule, "module");
    PutText(kToolbar, kHelper, "was here");
    RegisterClass(kHelper, "Bar", kModule);
    // The list key is given in the short HKLM form, and the toolbar value is blanked rather than
    // removed.
    EXPECT_EQ(modTools::RemoveActiveX(toolEngine, "HKLM\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar", kHelper), "");
    EXPECT_TRUE(ValueThere(kToolbar, kHelper));
    EXPECT_EQ(ExportKey(kToolbar).find("was here"), std::string::npos);
    // No subkey is created for the toolbar entry, and the module itself is still quarantined.
    EXPECT_FALSE(KeyThere(std::string(kToolbar) + "\\" + kHelper));
    EXPECT_FALSE(fs::exists(m.Host(kModule)));
}

}  // namespace
