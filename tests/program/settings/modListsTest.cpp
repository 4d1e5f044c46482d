/*
 * Tests the store behind the allowed, blocked and ignore lists and the quarantine list. The three
 * text lists are files in the program folder. They are read line by line and written back with
 * CRLF endings and no empty lines. Entries are matched trimmed and regardless of case, and control
 * characters are stored escaped so that an entry stays one line. The quarantine list is not a
 * file: its entries are the direct subfolders of the quarantine path that hold an archive named
 * like the folder, and removing, restoring or removing all touches only such folders. ListsTest
 * wraps the calls over the fixture's file system m and keeps the quarantine path q.
 */
#include "program/settings/modLists.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/EngineInterfaces.h"
#include "os/com/ComApartment.h"
#include "os/com/ComRegistration.h"
#include "os/files/FileSystemObject.h"
#include "program/engine/ComToolEngine.h"
#include "tests/support/InstalledEngine.h"
#include "tests/program/modules/NestedRewrite.h"
#include "tests/program/settings/SettingsFixture.h"

namespace vantrell::test {
namespace {

using namespace settings;

const std::string kApp = kAppFolder;
// The quarantine folder used by most tests; tests that point the list at other folders pass their
// own path instead.
const std::string kQuarantine = kApp + "\\Quarantine";

// Lets each test name a list type instead of a file path. File returns the raw bytes, so tests can
// check exact line endings and escapes.
class ListsTest : public SettingsTest {
protected:
    std::string File(LIST_TYPE list) { return m.ReadFile(kApp + ListFileName(list)); }
    void Write(LIST_TYPE list, const std::string& content) { m.WriteFile(kApp + ListFileName(list), content); }
    std::vector<std::string> Read(LIST_TYPE list) { return ReadList(list, q); }
    bool Exists(const std::string& path) { return std::filesystem::exists(m.Host(path)); }
    // WriteQuarantineEntry makes a folder that counts as a quarantine entry, unlike a plain folder
    // created by WriteFile.
    void Quarantine(const std::string& name) { WriteQuarantineEntry(m, kQuarantine + "\\" + name); }

    // Passed by reference to the list calls; reading the quarantine list gives it a trailing
    // backslash.
    std::string q = kQuarantine;
};

TEST_F(ListsTest, FilesReadLineByLineAndAreWrittenWithoutEmptyLines) {
    EXPECT_TRUE(Read(ALLOWED_LIST).empty());
    AddItemToList(ALLOWED_LIST, "5|key");
    EXPECT_EQ(File(ALLOWED_LIST), "5|key\r\n");

    // ReadList returns the blank middle line, but the rewrite done by AddItemToList drops it.
    Write(BLOCKED_LIST, "a\r\n\r\nb\r\n");
    EXPECT_EQ(Read(BLOCKED_LIST), (std::vector<std::string>{"a", "", "b"}));
    AddItemToList(BLOCKED_LIST, "c");
    EXPECT_EQ(File(BLOCKED_LIST), "a\r\nb\r\nc\r\n");

    // LF alone and a last line without its end read the same.
    Write(IGNORE_LIST, "x\ny");
    EXPECT_EQ(Read(IGNORE_LIST), (std::vector<std::string>{"x", "y"}));
    // SaveList drops the empty items, so four items become two lines.
    SaveList(IGNORE_LIST, {"", "one", "", "two"});
    EXPECT_EQ(File(IGNORE_LIST), "one\r\ntwo\r\n");

    // The quarantine list is no file.
    AddItemToList(QUARANTINE_LIST, "x");
    // Adding to the quarantine list writes no file, so no Quarantine folder appears.
    EXPECT_FALSE(Exists(kApp + "\\Quarantine"));
}

TEST_F(ListsTest, AnEntryCannotForgeASecondLine) {
    // CR and LF inside an entry are stored as the text \x0D and \x0A, and NUL as \x00, so the
    // forged second line stays part of the first entry.
    AddItemToList(ALLOWED_LIST, "0|C:\\evil.exe\r\n2|C:\\also.exe");
    // The 16-byte length keeps the embedded NUL; the LF is added after it.
    AddItemToList(ALLOWED_LIST, std::string("13|127.0.0.1 x\0y", 16) + "\nz");
    EXPECT_EQ(File(ALLOWED_LIST), "0|C:\\evil.exe\\x0D\\x0A2|C:\\also.exe\r\n13|127.0.0.1 x\\x00y\\x0Az\r\n");
    const auto items = Read(ALLOWED_LIST);
    ASSERT_EQ(items.size(), 2u);
    // IsItemInList matches the raw text with its CR LF against the escaped row, and never matches
    // the forged line alone.
    EXPECT_FALSE(IsItemInList("2|C:\\also.exe", items));
    EXPECT_TRUE(IsItemInList("0|C:\\evil.exe\r\n2|C:\\also.exe", items));
    // Removing by the row's text or by the raw key takes the same entry.
    RemoveItemFromList(ALLOWED_LIST, items[1], q);
    RemoveItemFromList(ALLOWED_LIST, "0|C:\\evil.exe\r\n2|C:\\also.exe", q);
    EXPECT_EQ(File(ALLOWED_LIST), "");
    // NUL in a file written by another program is shown escaped.
    Write(BLOCKED_LIST, std::string("a\0b\r\n", 5));
    EXPECT_EQ(Read(BLOCKED_LIST), std::vector<std::string>{"a\\x00b"});
}

TEST_F(ListsTest, AddingAndRemovingUseOneNormalisation) {
    // The \x0E byte separates a threat name from its level. Removing by the name alone matches
    // regardless of case, surrounding spaces and level, so three of the four lines go.
    Write(IGNORE_LIST, std::string("Trojan.X\x0E") + "High\r\nTROJAN.X\x0ELow\r\n Trojan.X \x0E" + "Low\r\nOther\x0EHigh\r\n");
    RemoveItemFromList(IGNORE_LIST, "trojan.x", q);
    EXPECT_EQ(File(IGNORE_LIST), std::string("Other\x0EHigh\r\n"));

    // The first two adds differ only in case and surrounding spaces, so they normalise to one key,
    // and the single removal below leaves only b.
    AddItemToList(ALLOWED_LIST, "  0|C:\\a.exe  ");
    AddItemToList(ALLOWED_LIST, "0|c:\\A.EXE");
    AddItemToList(ALLOWED_LIST, "0|c:\\b.exe");
    EXPECT_TRUE(IsItemInList(" 0|C:\\A.exe", Read(ALLOWED_LIST)));
    EXPECT_FALSE(IsItemInList("0|C:\\c.exe", Read(ALLOWED_LIST)));
    EXPECT_FALSE(IsItemInList("x", {}));
    RemoveItemFromList(ALLOWED_LIST, "0|C:\\A.EXE ", q);
    EXPECT_EQ(File(ALLOWED_LIST), "0|c:\\b.exe\r\n");
    // A blank entry trims to nothing and is not added.
    AddItemToList(ALLOWED_LIST, "   ");
    EXPECT_EQ(File(ALLOWED_LIST), "0|c:\\b.exe\r\n");
}

TEST_F(ListsTest, AHugeListReadsItsFirstEntriesAndLosesNoLineWhenChanged) {
    std::string content;
    // 40000 lines, more than a list may hold.
    for (int i = 0; i < 40000; ++i) content += "entry" + std::to_string(i) + "\r\n";
    Write(BLOCKED_LIST, content);
    const auto items = Read(BLOCKED_LIST);
    // ReadList stops at kListMax items and reports one error. The last item kept is entry32766, so
    // kListMax is 32767 here.
    ASSERT_EQ(items.size(), kListMax);
    EXPECT_EQ(items.back(), "entry32766");
    EXPECT_EQ(ErrorsOf("ReadList"), 1u);
    // A full list refuses a new entry rather than cut the file.
    AddItemToList(BLOCKED_LIST, "new");
    EXPECT_EQ(File(BLOCKED_LIST), content);
    EXPECT_EQ(ErrorsOf("AddItemToList"), 1u);
    // The removal rewrites the file from all 40000 lines, not from the cut read, so only the last
    // line disappears.
    RemoveItemFromList(BLOCKED_LIST, "entry39999", q);
    EXPECT_EQ(File(BLOCKED_LIST), content.substr(0, content.size() - std::string("entry39999\r\n").size()));
}

TEST_F(ListsTest, BinaryAndOddFilesReadWithoutHarm) {
    std::string binary;
    // 37 is odd, so i*37 cycles through all 256 byte values, NUL, CR and LF included.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 37);
    Write(ALLOWED_LIST, binary);
    const auto items = Read(ALLOWED_LIST);
    for (const auto& item : items) {
        EXPECT_EQ(item.find('\0'), std::string::npos);
        EXPECT_EQ(item.find('\r'), std::string::npos);
        EXPECT_EQ(item.find('\n'), std::string::npos);
    }
    // A single 200000-character line is read whole; the cap counts lines, not characters.
    Write(IGNORE_LIST, std::string(200000, 'x') + "\r\n");
    EXPECT_EQ(Read(IGNORE_LIST).front().size(), 200000u);
    Write(BLOCKED_LIST, "");
    EXPECT_TRUE(Read(BLOCKED_LIST).empty());
}

TEST_F(ListsTest, RowTextsAndIndexesOfAllowedAndBlockedEntries) {
    // Display text drops the kind number and the tags and joins the remaining fields with commas;
    // text with no bar is shown as it is.
    EXPECT_EQ(ListEntryDisplayText("14|<B>Bar</b>|C:\\bar.dll"), "Bar,C:\\bar.dll");
    EXPECT_EQ(ListEntryDisplayText("no bar at all"), "no bar at all");
    EXPECT_EQ(ListEntryDisplayText("16|0000001|mswsock.dll|x"), "0000001,mswsock.dll,x");
    Write(ALLOWED_LIST, "0|a\r\n1|b\r\n2|c\r\n");
    const struct {
        const char* index;
        const char* entry;
        size_t failures;
    } cases[] = {
        {"0", "0|a", 0}, {" 2 ", "2|c", 0}, {"1.5", "2|c", 0}, {"0.5", "0|a", 0},
        {"3", "", 1},    {"-1", "", 1},     {"x", "", 1},      {"", "", 1}, {"99999", "", 1},
    };
    for (const auto& c : cases) {
        errors.clear();
        EXPECT_EQ(GetItemByIndex(c.index, ALLOWED_LIST, q), c.entry) << c.index;
        EXPECT_EQ(ErrorsOf("GetItemByIndex"), c.failures) << c.index;
    }
    // No blocked list file exists in this test, so index 0 is empty.
    EXPECT_EQ(GetItemByIndex("0", BLOCKED_LIST, q), "");
}

TEST_F(ListsTest, TheWatchedLocations) {
    // Numbers with no shield, such as 18 and -1, give an empty path. The startup folder depends on
    // the user profile, so only its tail is checked.
    EXPECT_EQ(GetShieldPath(0), "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run");
    EXPECT_EQ(GetShieldPath(4), "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx");
    EXPECT_EQ(GetShieldPath(13), "C:\\WINDOWS\\system32\\drivers\\etc\\");
    EXPECT_EQ(GetShieldPath(11), "C:\\WINDOWS\\Downloaded Program Files\\");
    EXPECT_TRUE(GetShieldPath(6).ends_with("\\Start Menu\\Programs\\Startup\\")) << GetShieldPath(6);
    EXPECT_EQ(GetShieldPath(18), "");
    EXPECT_EQ(GetShieldPath(-1), "");
}

TEST_F(ListsTest, QuarantineEntriesAreTheDirectSubFoldersAndThePathGainsItsBackslash) {
    EXPECT_TRUE(Read(QUARANTINE_LIST).empty());
    EXPECT_EQ(q, kQuarantine);
    Quarantine("A");
    // A nested folder and a loose file are not entries; only direct subfolders holding the kit's
    // archive count.
    m.WriteFile(kQuarantine + "\\A\\B\\deep", "x");
    m.WriteFile(kQuarantine + "\\loose.txt", "x");
    EXPECT_EQ(Read(QUARANTINE_LIST), std::vector<std::string>{kQuarantine + "\\A"});
    // Reading the quarantine list leaves q ending in a backslash.
    EXPECT_EQ(q, kQuarantine + "\\");
}

// Only a folder holding the backup kit's archive of its own name is an entry: a quarantine path
// set to the Windows folder lists nothing and deletes nothing, one entry or all.
TEST_F(ListsTest, OnlyFoldersHoldingTheKitsArchiveAreEntries) {
    std::string windows = "C:\\WINDOWS";
    m.WriteFile("C:\\WINDOWS\\Fonts\\arial.ttf", "font");
    // A file named like its folder that is not a real archive does not make system32 an entry.
    m.WriteFile("C:\\WINDOWS\\system32\\system32", "not an archive");
    EXPECT_TRUE(ReadList(QUARANTINE_LIST, windows).empty());
    for (const char* name : {"Fonts", "system32"}) {
        RemoveItemFromList(QUARANTINE_LIST, name, windows);
        EXPECT_TRUE(Exists(std::string("C:\\WINDOWS\\") + name)) << name;
    }

    Quarantine("Real");
    // Fake holds a file of its own name with plain text, so it is no entry and survives both a
    // single removal and remove-all.
    m.WriteFile(kQuarantine + "\\Fake\\Fake", "archive");
    EXPECT_EQ(Read(QUARANTINE_LIST), std::vector<std::string>{kQuarantine + "\\Real"});
    RemoveItemFromList(QUARANTINE_LIST, "Fake", q);
    EXPECT_TRUE(Exists(kQuarantine + "\\Fake\\Fake"));
    RemoveAllQuarantined(kQuarantine);
    EXPECT_TRUE(Exists(kQuarantine + "\\Fake\\Fake"));
    EXPECT_FALSE(Exists(kQuarantine + "\\Real"));
}

TEST_F(ListsTest, QuarantineNamesFromTheMovieMustBeEntries) {
    Quarantine("Evil");
    m.WriteFile(kApp + "\\Keep\\keep.txt", "x");
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"Evil", true}, {"evil", true}, {"", false}, {"..", false}, {".", false},
        {"a\\b", false}, {"..\\Keep", false}, {"Evil\\Evil", false}, {"Other", false}, {"C:\\", false},
    };
    for (const auto& c : cases) EXPECT_EQ(QuarantineEntryName(c.name, q).has_value(), c.accepted) << c.name;

    RestoreRecorder recorder;
    std::vector<std::string>& restored = recorder.restored;
    errors.clear();
    // ".." is refused and "Nothing" is no entry; each reports one error and nothing reaches the
    // recorder.
    RestoreQuarantinedItem(recorder, "..", q);
    RestoreQuarantinedItem(recorder, "Nothing", q);
    EXPECT_EQ(ErrorsOf("RestoreQuarantinedItem"), 2u);
    RestoreQuarantinedItem(recorder, "evil", q);
    // The recorder gets the entry folder and archive name joined by a bar, spelled as on disk
    // although the request was in lower case.
    EXPECT_EQ(restored, std::vector<std::string>{kQuarantine + "\\Evil|Evil"});

    // Both escapes out of the quarantine folder are refused with one error each, and the outside
    // folder stays.
    RemoveItemFromList(QUARANTINE_LIST, "..\\Keep", q);
    RemoveItemFromList(QUARANTINE_LIST, "..", q);
    EXPECT_TRUE(Exists(kApp + "\\Keep\\keep.txt"));
    EXPECT_EQ(ErrorsOf("RemoveItemFromList"), 2u);
    RemoveItemFromList(QUARANTINE_LIST, "EVIL", q);
    EXPECT_FALSE(Exists(kQuarantine + "\\Evil"));
    // Removing an entry deletes its folder but keeps the quarantine folder itself.
    EXPECT_TRUE(Exists(kQuarantine));
}

TEST_F(ListsTest, AQuarantinedThreatComesBackThroughTheEngine) {
    // Registers the engine library so that CoCreateInstance can find the backup engine.
    ASSERT_EQ(InstallEngine(m, VANTRELL_ENGINE_LIBRARY), 0);
    win::CoInitialize(nullptr);
    m.WriteFile("C:\\Evil\\evil.exe", "bad program");
    m.WriteFile(kQuarantine + "\\readme.txt", "x");
    {
        win::ComPtr<engine::_BackupEngine> backup;
        ASSERT_EQ(win::CoCreateInstance(engine::kClsidBackupEngine, nullptr, win::CLSCTX_INPROC_SERVER,
                                        win::IidOf<engine::_BackupEngine>(), backup.Out()),
                  win::S_OK);
        // The output folder and the archive name match, which is what makes Evil.Thing a
        // quarantine entry.
        std::string file = "C:\\Evil\\evil.exe", folder = kQuarantine + "\\Evil.Thing", name = "Evil.Thing";
        backup->InitBackup();
        backup->AddFile_Folder(&file);
        backup->put_OutputFolder(&folder);
        backup->put_OutputName(&name);
        backup->StartBackUp();
    }
    ASSERT_TRUE(Exists(kQuarantine + "\\Evil.Thing\\Evil.Thing"));
    // The original is deleted, so the restore must recreate it from the archive.
    std::filesystem::remove(m.Host("C:\\Evil\\evil.exe"));
    engine_client::ComToolEngine engine;
    RestoreQuarantinedItem(engine, "evil.thing", q);
    EXPECT_EQ(m.ReadFile("C:\\Evil\\evil.exe"), "bad program");
    // A restore removes the entry's folder and leaves unrelated files in the quarantine.
    EXPECT_FALSE(Exists(kQuarantine + "\\Evil.Thing"));
    EXPECT_TRUE(Exists(kQuarantine + "\\readme.txt"));
    EXPECT_EQ(ErrorsOf("RestoreQuarantinedItem"), 0u) << testing::PrintToString(errors);
    win::CoUninitialize();
}

TEST_F(ListsTest, RemovingAllQuarantineEntriesLeavesTheFolderAndEverythingElse) {
    Quarantine("One");
    Quarantine("Two");
    m.WriteFile(kQuarantine + "\\Mine\\notes.txt", "x");
    m.WriteFile(kQuarantine + "\\readme.txt", "x");
    // A trailing backslash on the path is accepted.
    RemoveAllQuarantined(kQuarantine + "\\");
    EXPECT_FALSE(Exists(kQuarantine + "\\One"));
    EXPECT_FALSE(Exists(kQuarantine + "\\Two"));
    EXPECT_TRUE(Exists(kQuarantine + "\\Mine\\notes.txt"));
    EXPECT_TRUE(Exists(kQuarantine + "\\readme.txt"));

    // Root, system and profile folders, the program folder, a missing folder and an empty path all
    // throw win::RuntimeError, and system32 is still there afterwards.
    for (const std::string& refused : {std::string("C:\\"), std::string("C:\\WINDOWS"), std::string("C:\\Program Files"),
                                       kApp, std::string("C:\\Documents and Settings"), std::string("C:\\Missing"),
                                       std::string("")}) {
        EXPECT_THROW(RemoveAllQuarantined(refused), win::RuntimeError) << refused;
    }
    EXPECT_TRUE(Exists("C:\\WINDOWS\\system32"));
}

TEST_F(ListsTest, AListChangeNestedInTheLoopOfARewriteComesAfterTheOneUnderWay) {
    NestedRewrite nest;
    Write(BLOCKED_LIST, "0|C:\\old.exe\r\n");
    // A second answer handled while the first one's file is written.
    nest.Nest([&nest] { AddItemToList(BLOCKED_LIST, "2|C:\\second.exe", nest.writer); });
    AddItemToList(BLOCKED_LIST, "2|C:\\first.exe", nest.writer);
    EXPECT_EQ(nest.writes, 2);
    EXPECT_EQ(File(BLOCKED_LIST), "0|C:\\old.exe\r\n2|C:\\first.exe\r\n2|C:\\second.exe\r\n");
    EXPECT_TRUE(errors.empty());

    // A failed write keeps the old file and is reported as before.
    AddItemToList(ALLOWED_LIST, "2|C:\\good.exe", [](const std::string&, std::string_view, std::error_code& error) {
        error = std::make_error_code(std::errc::no_space_on_device);
        return false;
    });
    EXPECT_EQ(ErrorsOf("AddItemToList"), 1u);
    EXPECT_FALSE(Exists(kApp + ListFileName(ALLOWED_LIST)));
}

}  // namespace
}  // namespace vantrell::test
