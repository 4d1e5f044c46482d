/*
 * Exercises BackupTool and RestoreTool through a ToolEngine fixture for each tool kind. A registry
 * kind archives one key as a .reg file under the Tools folder. Startup saves five Run keys plus
 * both startup folders, and Hosts copies the hosts file, or hosts.sam on Windows 98. Each test
 * backs up, changes the live state, restores, and compares exported key text or file contents with
 * what was saved. The tests also require that a newer backup replaces the older one, that an
 * archive survives a restore, and that a failing engine leaves the old archive and no scratch
 * folders.
 */
#include "program/tools/modToolsBackup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "program/engine/ToolEngine.h"
#include "tests/program/tools/ToolsFixture.h"

namespace {

using namespace vantrell::test;
namespace fs = std::filesystem;

// Archives go under this folder, one subfolder per kind, such as BHO, IE-ToolBar, LSP, Startup and
// Hosts.
const std::string kTools = std::string(kAppFolder) + "\\Tools";

// The five keys the Startup kind saves, which appear in its archive as 1.reg to 5.reg.
const char* const kRunKeys[] = {
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
};

class ToolBackupTest : public ToolsEngineTest {};

TEST_F(ToolBackupTest, RegistryKindsComeBackAndTheBackupStaysRestorable) {
    // Each case gives the kind, the archive path under kTools, the key whose export is compared,
    // and a change that must show up in that export.
    const struct {
        modTools::TOOL_TYPE kind;
        const char* archive;
        std::string key;
        std::function<void()> change;
    } cases[] = {
        {modTools::TOOL_BHO, "BHO\\BHO.reg", kBho,
         [] {
             // The change removes an entry and adds one, so a restore that equals the saved export
             // both brings back the helper and drops {NEW}.
             DeleteKeyTree(std::string(kBho) + "\\" + kHelper);
             MakeKey(std::string(kBho) + "\\{NEW}");
         }},
        {modTools::TOOL_IE_TOOLBAR, "IE-ToolBar\\IE-ToolBar.reg", kToolbar,
         [] { PutText(kToolbar, kHelper, "changed"); }},
        {modTools::TOOL_LSP, "LSP\\LSP.reg", modTools::kCatalogKey,
         [] {
             DeleteKeyTree(std::string(modTools::kCatalogEntriesKey) + "\\000000000004");
             // The bytes {3,0,0,0} are the little-endian DWORD 3, one less than before, which
             // matches the dropped entry 4.
             PutValue(modTools::kCatalogKey, "Num_Catalog_Entries", win::REG_DWORD, {3, 0, 0, 0});
         }},
    };
    // The helper entry and the toolbar value are planted before the loop, so neither exported key
    // is empty.
    PutText(std::string(kBho) + "\\" + kHelper, "", "Acme Helper");
    PutText(kToolbar, kHelper, "");
    for (const auto& c : cases) {
        const std::string saved = ExportKey(c.key);
        modTools::BackupTool(toolEngine, c.kind);
        ASSERT_TRUE(fs::exists(m.Host(kTools + "\\" + c.archive))) << c.archive;
        c.change();
        // This guard ensures the change really altered the export; otherwise the restore check
        // would prove nothing.
        ASSERT_NE(ExportKey(c.key), saved);
        modTools::RestoreTool(toolEngine, c.kind);
        EXPECT_EQ(ExportKey(c.key), saved) << c.archive;
        EXPECT_TRUE(fs::exists(m.Host(kTools + "\\" + c.archive))) << "still restorable: " << c.archive;
        // A second change and restore show that the first restore did not consume the archive.
        c.change();
        modTools::RestoreTool(toolEngine, c.kind);
        EXPECT_EQ(ExportKey(c.key), saved) << "a second restore: " << c.archive;
    }
    // Only the three kind folders may remain in Tools, so no temporary folder of a backup or
    // restore is left behind.
    for (const auto& entry : fs::directory_iterator(m.Host(kTools)))
        EXPECT_TRUE(entry.path().filename() == "BHO" || entry.path().filename() == "IE-ToolBar" ||
                    entry.path().filename() == "LSP")
            << "left behind: " << entry.path().filename();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ToolBackupTest, ANewBackupReplacesTheOldOne) {
    PutText(std::string(kBho) + "\\" + kHelper, "", "First");
    modTools::BackupTool(toolEngine, modTools::TOOL_BHO);
    PutText(std::string(kBho) + "\\" + kHelper, "", "Second");
    // The second backup overwrites the first. The restore below brings back "Second", and the BHO
    // folder holds just one entry.
    modTools::BackupTool(toolEngine, modTools::TOOL_BHO);
    PutText(std::string(kBho) + "\\" + kHelper, "", "Third");
    modTools::RestoreTool(toolEngine, modTools::TOOL_BHO);
    EXPECT_NE(ExportKey(std::string(kBho) + "\\" + kHelper).find("Second"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(m.Host(kTools + "\\BHO")), fs::directory_iterator()), 1);
}

TEST_F(ToolBackupTest, StartupRestoresAllFiveKeysAndBothFolders) {
    int n = 0;
    for (const char* key : kRunKeys) {
        ++n;
        // Writes Entry1 to Entry5 with paths C:\P\1.exe to C:\P\5.exe, one value per Run key.
        PutText(key, "Entry" + std::to_string(n), "C:\\P\\" + std::to_string(n) + ".exe");
    }
    m.WriteFile(UserStartup() + "\\Mine.lnk", "mine");
    // A file in a subfolder checks that the folder copy descends into subfolders.
    m.WriteFile(UserStartup() + "\\Sub\\Deep.lnk", "deep");
    m.WriteFile(CommonStartup() + "\\Shared.lnk", "shared");
    std::vector<std::string> saved;
    for (const char* key : kRunKeys) saved.push_back(ExportKey(key));

    modTools::BackupTool(toolEngine, modTools::TOOL_STARTUP);
    for (const char* name : {"1.reg", "2.reg", "3.reg", "4.reg", "5.reg", "StartUp\\Mine.lnk", "StartUp\\Sub\\Deep.lnk",
                             "Common_StartUp\\Shared.lnk"})
        EXPECT_TRUE(fs::exists(m.Host(kTools + "\\Startup\\" + name))) << name;

    n = 0;
    // The pre-increment inside the call yields Entry1 to Entry5 in the same order the values were
    // written.
    for (const char* key : kRunKeys) DeleteValue(key, "Entry" + std::to_string(++n));
    fs::remove(m.Host(UserStartup() + "\\Mine.lnk"));
    fs::remove(m.Host(UserStartup() + "\\Sub\\Deep.lnk"));
    // The restore must put back the saved Shared.lnk but keep Added.lnk, a file made after the
    // backup.
    m.WriteFile(CommonStartup() + "\\Shared.lnk", "changed");
    m.WriteFile(CommonStartup() + "\\Added.lnk", "added since");

    modTools::RestoreTool(toolEngine, modTools::TOOL_STARTUP);
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(ExportKey(kRunKeys[i]), saved[i]) << kRunKeys[i];
    EXPECT_EQ(m.ReadFile(UserStartup() + "\\Mine.lnk"), "mine");
    EXPECT_EQ(m.ReadFile(UserStartup() + "\\Sub\\Deep.lnk"), "deep");
    EXPECT_EQ(m.ReadFile(CommonStartup() + "\\Shared.lnk"), "shared");
    EXPECT_EQ(m.ReadFile(CommonStartup() + "\\Added.lnk"), "added since");
    // The Startup archive remains after a restore.
    EXPECT_TRUE(fs::exists(m.Host(kTools + "\\Startup\\5.reg")));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ToolBackupTest, StartupRestoreWithoutABackupRaisesAndChangesNothing) {
    PutText(kRunKeys[0], "Now", "C:\\now.exe");
    // With no Startup archive, the restore throws RuntimeError before touching the Run value
    // written above.
    EXPECT_THROW(modTools::RestoreTool(toolEngine, modTools::TOOL_STARTUP), win::RuntimeError);
    EXPECT_TRUE(ValueThere(kRunKeys[0], "Now"));
    // A registry kind never backed up restores nothing and raises nothing.
    EXPECT_NO_THROW(modTools::RestoreTool(toolEngine, modTools::TOOL_BHO));
}

TEST_F(ToolBackupTest, HostsFileComesBack) {
    m.WriteFile(kHostsFile, "127.0.0.1 localhost\r\n10.0.0.1 keep.example\r\n");
    modTools::BackupTool(toolEngine, modTools::TOOL_HOSTS);
    // The archive is a byte-for-byte copy, CRLF endings included.
    EXPECT_EQ(m.ReadFile(kTools + "\\Hosts\\hosts"), "127.0.0.1 localhost\r\n10.0.0.1 keep.example\r\n");
    m.WriteFile(kHostsFile, "changed\r\n");
    modTools::RestoreTool(toolEngine, modTools::TOOL_HOSTS);
    EXPECT_EQ(m.ReadFile(kHostsFile), "127.0.0.1 localhost\r\n10.0.0.1 keep.example\r\n");
}

class ToolBackup9xTest : public ToolsEngineTest {
protected:
    // The fixture runs as Windows 98, where the hosts kind works on C:\WINDOWS\hosts.sam.
    ToolBackup9xTest() : ToolsEngineTest(win::OsKind::Win98) {}
};

TEST_F(ToolBackup9xTest, HostsSamIsSavedAndRestored) {
    const std::string sam = "C:\\WINDOWS\\hosts.sam";
    m.WriteFile(sam, "127.0.0.1 localhost\r\n");
    modTools::BackupTool(toolEngine, modTools::TOOL_HOSTS);
    EXPECT_TRUE(fs::exists(m.Host(kTools + "\\Hosts\\hosts.sam")));
    m.WriteFile(sam, "other\r\n");
    modTools::RestoreTool(toolEngine, modTools::TOOL_HOSTS);
    EXPECT_EQ(m.ReadFile(sam), "127.0.0.1 localhost\r\n");
}

TEST_F(ToolBackupTest, AFailedBackupKeepsTheOldOne) {
    PutText(std::string(kBho) + "\\" + kHelper, "", "Kept");
    modTools::BackupTool(toolEngine, modTools::TOOL_BHO);
    const std::string archive = m.ReadFile(kTools + "\\BHO\\BHO.reg");
    FailingEngine failing;
    // SaveKey reports failure by returning false, while BackupTool and RestoreTool raise
    // RuntimeError on the same failing engine.
    EXPECT_FALSE(modTools::SaveKey(failing, kBho, kTools + "\\X", "X.reg"));
    EXPECT_THROW(modTools::BackupTool(failing, modTools::TOOL_BHO), win::RuntimeError);
    EXPECT_THROW(modTools::RestoreTool(failing, modTools::TOOL_BHO), win::RuntimeError);
    // The earlier archive is unchanged, and neither the .new nor the .restore scratch folder
    // remains.
    EXPECT_EQ(m.ReadFile(kTools + "\\BHO\\BHO.reg"), archive);
    EXPECT_FALSE(fs::exists(m.Host(kTools + "\\BHO.new")));
    EXPECT_FALSE(fs::exists(m.Host(kTools + "\\BHO.restore")));
    ASSERT_FALSE(errors.empty());
    // The fixture's error lines start with "method|", and the first error comes from SaveKey.
    EXPECT_EQ(errors.front().substr(0, 8), "SaveKey|");
}

}  // namespace
