/*
 * Exercises ShieldSnapshots from start to finish. FillSheildData snapshots a shield's locations,
 * and GetChange compares one location with its snapshot without changing it, reporting only
 * additions and changed data. Add2SheildData takes an accepted record into the snapshot, and
 * EraseSheildData drops a shield's snapshots. A table of cases covers every kind of location, and
 * further tests cover ids outside the table, erased snapshots and the hosts copy kept in the
 * engine folder. They also cover that copy being a link, a large hosts file compared while timer
 * messages still run, and names that differ only in ways Windows ignores.
 */
#include "engine/protect/ShieldSnapshots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/protect/ShieldLocations.h"
#include "os/files/FileAttributes.h"
#include "os/types/Text.h"
#include "os/windows/Windows.h"
#include "tests/engine/protect/ShieldFixture.h"

namespace {

using namespace vantrell;
using namespace vantrell::test;

const std::string kRunCU = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run";
const std::string kRunOnceEx = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx";
const std::string kIEMain = "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main";
const std::string kBHO =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
const std::string kToolbar = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
const std::string kLSP =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\Catalog_Entries";
const std::string kServices = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services";
const std::string kStartup = "C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup";
const std::string kFavorites = "C:\\Documents and Settings\\User\\Favorites";
const std::string kActiveX = "C:\\WINDOWS\\Downloaded Program Files";
const std::string kEtc = "C:\\WINDOWS\\system32\\drivers\\etc";

using Step = std::function<void(TestMachine&)>;

// One table row. before shapes the machine ahead of the snapshot, change acts after it, and each
// expected line is a Describe line.
struct ChangeCase {
    const char* name;
    SHEILD_TYPE shield;
    std::int16_t id;
    Step before;
    Step change;
    std::vector<std::string> expected;  // empty: GetChange gives no array
    bool acceptable = true;             // the program keeps such records (Add2SheildData)
};

// Builds the Describe line of a registry record: the item field is empty, the original defaults to
// empty and the type is always REG. The shield goes in as its number, so for example 0 is
// STARTUP_MONITOR and 2 is IEHIJACK.
std::string Reg(int shield, const std::string& path, int id, const std::string& regPath, const std::string& keyName,
                const std::string& valueName, const std::string& value, const std::string& original = "") {
    return std::to_string(shield) + "|" + path + "|" + std::to_string(id) + "||" + regPath + "|" + keyName + "|" +
           valueName + "|" + value + "|" + original + "|REG";
}
// Builds the Describe line of a folder or hosts record: all five registry fields are empty and
// kind is FOLDER or HOST.
std::string Item(int shield, const std::string& path, int id, const std::string& item, const char* kind) {
    return std::to_string(shield) + "|" + path + "|" + std::to_string(id) + "|" + item + "||||||" + kind;
}

const Step kNothing = [](TestMachine&) {};

std::vector<ChangeCase> Cases() {
    return {
        {"new start-up value", STARTUP_MONITOR, 0, [](TestMachine&) { SetText(kRunCU, "Keep", "C:\\keep.exe"); },
         [](TestMachine&) { SetText(kRunCU, "Evil", "C:\\evil.exe"); },
         {Reg(0, kRunCU, 0, kRunCU, "", "Evil", "C:\\evil.exe")}},
        {"changed start-up data", STARTUP_MONITOR, 0, [](TestMachine&) { SetText(kRunCU, "Keep", "C:\\keep.exe"); },
         [](TestMachine&) { SetText(kRunCU, "Keep", "C:\\Other.exe"); },
         {Reg(0, kRunCU, 0, kRunCU, "", "Keep", "C:\\Other.exe", "C:\\keep.exe")}},
        {"new value with known data", STARTUP_MONITOR, 0,
         [](TestMachine&) { SetText(kRunCU, "Keep", "C:\\keep.exe"); },
         [](TestMachine&) { SetText(kRunCU, "Copy", "C:\\KEEP.exe"); },
         {Reg(0, kRunCU, 0, kRunCU, "", "Copy", "C:\\KEEP.exe")}},
        {"renamed value", STARTUP_MONITOR, 0, [](TestMachine&) { SetText(kRunCU, "Keep", "C:\\keep.exe"); },
         [](TestMachine&) {
             // Removing the name and adding the same data under another name is reported as a new
             // value, so known data alone does not make a value known.
             DeleteValue(kRunCU, "Keep");
             SetText(kRunCU, "Renamed", "C:\\keep.exe");
         },
         {Reg(0, kRunCU, 0, kRunCU, "", "Renamed", "C:\\keep.exe")}},
        {"data changed in case only", STARTUP_MONITOR, 0, [](TestMachine&) { SetText(kRunCU, "Keep", "C:\\keep.exe"); },
         [](TestMachine&) { SetText(kRunCU, "KEEP", "c:\\Keep.EXE"); }, {}},
        {"browser page with the data of another value", IEHIJACK, 10,
         [](TestMachine&) {
             // Start Page later takes the data already held by Default_Page_URL, and it is still
             // reported with its own old data as the original.
             SetText(kIEMain, "Start Page", "http://home/");
             SetText(kIEMain, "Default_Page_URL", "http://evil/");
         },
         [](TestMachine&) { SetText(kIEMain, "Start Page", "http://evil/"); },
         {Reg(2, kIEMain, 10, kIEMain, "", "Start Page", "http://evil/", "http://home/")}},
        {"deleted value", STARTUP_MONITOR, 0, [](TestMachine&) { SetText(kRunCU, "Keep", "C:\\keep.exe"); },
         [](TestMachine&) { DeleteValue(kRunCU, "Keep"); }, {}},
        {"key path keeps the table's case", STARTUP_MONITOR, 4, kNothing,
         [](TestMachine&) { SetText("HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUNONCEEX", "X", "C:\\x.exe"); },
         {Reg(0, kRunOnceEx, 4, kRunOnceEx, "", "X", "C:\\x.exe")}},
        {"browser start page", IEHIJACK, 10, [](TestMachine&) { SetText(kIEMain, "Start Page", "http://home/"); },
         [](TestMachine&) { SetText(kIEMain, "Start Page", "http://evil/"); },
         {Reg(2, kIEMain, 10, kIEMain, "", "Start Page", "http://evil/", "http://home/")}},
        {"browser page behind a deleted value", IEHIJACK, 10, kNothing,
         [](TestMachine&) {
             // The record spells the value "Local Page" rather than as written, just as the
             // RunOnceEx case keeps the table's spelling of the key path.
             DeleteValue(kIEMain, "Start Page");
             SetText(kIEMain, "local page", "http://evil/");
         },
         {Reg(2, kIEMain, 10, kIEMain, "", "Local Page", "http://evil/", "C:\\WINDOWS\\system32\\blank.htm")}},
        {"other browser value", IEHIJACK, 10, kNothing,
         [](TestMachine&) { SetText(kIEMain, "Window Title", "Owned"); },
         {Reg(2, kIEMain, 10, "", "", "", "")},
         false},
        {"new helper object", BHO, 14, kNothing,
         [](TestMachine&) { MakeKey(kBHO + "\\{11111111-2222-3333-4444-555555555555}"); },
         {Reg(6, kBHO, 14, kBHO, "{11111111-2222-3333-4444-555555555555}", "", "")}},
        {"new toolbar value", IE_TOOLBAR, 15, kNothing, [](TestMachine&) { SetText(kToolbar, "{AAAA}", ""); },
         {Reg(7, kToolbar, 15, kToolbar, kToolbar, "{AAAA}", "")}},
        {"changed toolbar data", IE_TOOLBAR, 15, [](TestMachine&) { SetText(kToolbar, "{BBBB}", "a"); },
         [](TestMachine&) { SetText(kToolbar, "{BBBB}", "b"); }, {}},
        {"new Winsock entry", LSP, 16, [](TestMachine&) { MakeKey(kLSP + "\\000000000001"); },
         [](TestMachine&) { MakeKey(kLSP + "\\000000000099"); },
         {Reg(8, kLSP, 16, kLSP, "000000000099", "", "")}},
        {"new service", SERVICES, 17, kNothing, [](TestMachine&) { MakeKey(kServices + "\\evilsvc\\Parameters"); },
         {Reg(9, kServices, 17, kServices, "evilsvc", "", "")}},
        {"new file in a start-up sub-folder", STARTUP_MONITOR, 6,
         [](TestMachine& m) { m.WriteFile(kStartup + "\\keep.lnk", "k"); },
         [](TestMachine& m) { m.WriteFile(kStartup + "\\Sub\\evil.lnk", "e"); },
         {Item(0, kStartup, 6, kStartup + "\\Sub", "FOLDER"), Item(0, kStartup, 6, kStartup + "\\Sub\\evil.lnk", "FOLDER")}},
        {"empty folder at the snapshot", STARTUP_MONITOR, 6, kNothing,
         [](TestMachine& m) { m.WriteFile(kStartup + "\\evil.lnk", "e"); },
         {Item(0, kStartup, 6, "", "FOLDER"), Item(0, kStartup, 6, kStartup + "\\evil.lnk", "FOLDER")}},
        {"new favorite", FAVORITES_MONITOR, 9, [](TestMachine& m) { m.WriteFile(kFavorites + "\\a.url", "a"); },
         [](TestMachine& m) { m.WriteFile(kFavorites + "\\b.url", "b"); },
         {Item(1, kFavorites, 9, kFavorites + "\\b.url", "FOLDER")}},
        {"ActiveX extensions", ACTIVEX, 11, [](TestMachine& m) { m.WriteFile(kActiveX + "\\keep.ocx", "k"); },
         [](TestMachine& m) {
             // Only .ocx and .dll files, in any case and in sub-folders, are reported. The text
             // file is not, and the sub-folder itself gives no record, unlike in the start-up
             // case.
             m.WriteFile(kActiveX + "\\new.OCX", "n");
             m.WriteFile(kActiveX + "\\readme.txt", "r");
             m.WriteFile(kActiveX + "\\sub\\x.Dll", "x");
         },
         {Item(3, kActiveX, 11, kActiveX + "\\new.OCX", "FOLDER"),
          Item(3, kActiveX, 11, kActiveX + "\\sub\\x.Dll", "FOLDER")}},
        {"hosts lines", Hosts, 13,
         [](TestMachine& m) { m.WriteFile(kEtc + "\\hosts", "# header\r\n127.0.0.1       localhost\r\n"); },
         [](TestMachine& m) {
             // The repeated localhost line, differing only in case and blanks, is known. Blank
             // lines and lines starting with # are skipped, but " #not a comment" begins with a
             // blank, counts as an entry and is reported trimmed.
             m.WriteFile(kEtc + "\\hosts",
                         "# header\r\n127.0.0.1       localhost\r\n  127.0.0.1       LOCALHOST  \r\n# new "
                         "comment\r\n\r\n1.2.3.4 evil.com\r\n #not a comment\r\n");
         },
         {Item(5, kEtc + "\\", 13, "1.2.3.4 evil.com", "HOST"), Item(5, kEtc + "\\", 13, "#not a comment", "HOST")}},
        {"hosts lines ended by LF, by CR or by nothing", Hosts, 13,
         [](TestMachine& m) { m.WriteFile(kEtc + "\\hosts", "127.0.0.1       localhost\n"); },
         [](TestMachine& m) {
             // LF, a lone CR, CRLF and the end of the text each end a line, so the last line
             // without an ending is still reported.
             m.WriteFile(kEtc + "\\hosts", "127.0.0.1       localhost\n1.1.1.1 a.com\r2.2.2.2 b.com\n\n# c\r\n3.3.3.3 c.com");
         },
         {Item(5, kEtc + "\\", 13, "1.1.1.1 a.com", "HOST"), Item(5, kEtc + "\\", 13, "2.2.2.2 b.com", "HOST"),
          Item(5, kEtc + "\\", 13, "3.3.3.3 c.com", "HOST")}},
        {"hosts lines removed", Hosts, 13,
         [](TestMachine& m) { m.WriteFile(kEtc + "\\hosts", "127.0.0.1       localhost\r\n1.2.3.4 a.com\r\n"); },
         [](TestMachine& m) { m.WriteFile(kEtc + "\\hosts", "127.0.0.1       localhost\r\n"); }, {}},
    };
}

// Uses ShieldTest's Xp machine, which the per-case loop replaces.
class ShieldSnapshotsTest : public ShieldTest {};

// An absent array turns into an empty list, which is why the caller checks has_value on its own.
std::vector<std::string> Described(const shields::ALERT_INFOS& changes) {
    std::vector<std::string> lines;
    if (changes)
        for (const auto& c : *changes) lines.push_back(Describe(c));
    return lines;
}

TEST_F(ShieldSnapshotsTest, ChangesPerLocationKind) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Each case gets a new machine, so no change from one case reaches the next. The engine
        // folder is made again because the hosts snapshot copies into it.
        machine.reset();
        machine = std::make_unique<TestMachine>();
        std::filesystem::create_directories(machine->Host(kEngineFolder));
        shields::ShieldSnapshots snapshots;
        c.before(*machine);
        snapshots.FillSheildData(c.shield);
        // Right after the snapshot, nothing is reported.
        EXPECT_FALSE(snapshots.GetChange(c.id).has_value()) << "nothing changed yet";
        c.change(*machine);
        const auto changes = snapshots.GetChange(c.id);
        EXPECT_EQ(changes.has_value(), !c.expected.empty());
        EXPECT_EQ(Described(changes), c.expected);
        // A second call gives the same records, because comparing does not move the snapshot.
        EXPECT_EQ(Described(snapshots.GetChange(c.id)), c.expected) << "GetChange keeps the snapshot";
        // Rows marked not acceptable, such as "other browser value" with its empty registry
        // fields, are not fed back.
        if (!changes || !c.acceptable) continue;
        // Once every reported record is accepted, the location matches its snapshot again.
        for (const auto& accepted : *changes) snapshots.Add2SheildData(accepted);
        EXPECT_FALSE(snapshots.GetChange(c.id).has_value()) << "an accepted change is not reported again";
    }
}

// Outside the table, GetChange gives an array holding one default record rather than no array.
TEST_F(ShieldSnapshotsTest, LocationsOutsideTheTableGiveOneEmptyRecord) {
    shields::ShieldSnapshots snapshots;
    for (std::int16_t id : {18, 120, -1}) {
        const auto changes = snapshots.GetChange(id);
        ASSERT_TRUE(changes.has_value());
        EXPECT_EQ(*changes, std::vector<ALERT_INFO>(1));
    }
}

// Nothing was filled, so comparing location 0 logs error 9 with indices 0 and 0 and the function's
// name, and reports nothing.
TEST_F(ShieldSnapshotsTest, ComparingWithAnErasedSnapshotIsLoggedAndGivesNothing) {
    shields::ShieldSnapshots snapshots;
    SetText(kRunCU, "Evil", "C:\\evil.exe");
    EXPECT_FALSE(snapshots.GetChange(0).has_value());
    const std::string log = ErrorLog();
    EXPECT_NE(log.find("Error Number: 9, Description: Subscript out of range - i=0 j=0, Function: smetIdeddAteG"),
              std::string::npos)
        << log;

    // After fill and erase, location 0 behaves like one that was never filled.
    snapshots.FillSheildData(STARTUP_MONITOR);
    snapshots.EraseSheildData(STARTUP_MONITOR);
    EXPECT_FALSE(snapshots.GetChange(0).has_value());
    // An empty folder is no list at all, so an erased one compares without a failure.
    EXPECT_FALSE(snapshots.GetChange(6).has_value());
}

// With no snapshot, or an id outside the table, an accepted record is dropped without a log line.
TEST_F(ShieldSnapshotsTest, Add2SheildDataStoresNothingWithoutASnapshot) {
    shields::ShieldSnapshots snapshots;
    ALERT_INFO accepted;
    accepted.Path_ID = 0;
    accepted.sAlertItemReg = {kRunCU, "", "Evil", "C:\\evil.exe"};
    snapshots.Add2SheildData(accepted);  // erased: skipped without a log line
    accepted.Path_ID = -1;
    snapshots.Add2SheildData(accepted);
    EXPECT_EQ(ErrorLog(), "");

    // The earlier accept left no trace, so Evil is reported once a snapshot exists.
    snapshots.FillSheildData(STARTUP_MONITOR);
    SetText(kRunCU, "Evil", "C:\\evil.exe");
    EXPECT_EQ(Described(snapshots.GetChange(0)), std::vector<std::string>{Reg(0, kRunCU, 0, kRunCU, "", "Evil", "C:\\evil.exe")});
}

// EraseSheildData(ALL_MONITOR) clears the start-up, BHO and hosts snapshots and deletes the hosts
// copy. The toolbar, Winsock and services snapshots stay in place and keep reporting.
TEST_F(ShieldSnapshotsTest, EraseAllKeepsToolbarWinsockAndServices) {
    shields::ShieldSnapshots snapshots;
    for (SHEILD_TYPE s : {STARTUP_MONITOR, BHO, IE_TOOLBAR, LSP, SERVICES, Hosts}) snapshots.FillSheildData(s);
    ASSERT_TRUE(machine->Host(std::string(kEngineFolder) + "\\hosts").has_filename());
    snapshots.EraseSheildData(ALL_MONITOR);
    EXPECT_FALSE(std::filesystem::exists(machine->Host(std::string(kEngineFolder) + "\\hosts")));

    SetText(kRunCU, "Evil", "C:\\evil.exe");
    MakeKey(kBHO + "\\{B}");
    SetText(kToolbar, "{T}", "");
    MakeKey(kLSP + "\\000000000042");
    MakeKey(kServices + "\\evilsvc");
    // Locations 0 and 14 were erased, so they report nothing. Locations 15, 16 and 17 still
    // compare against their snapshots.
    EXPECT_FALSE(snapshots.GetChange(0).has_value());
    EXPECT_FALSE(snapshots.GetChange(14).has_value());
    EXPECT_TRUE(snapshots.GetChange(15).has_value());
    EXPECT_TRUE(snapshots.GetChange(16).has_value());
    EXPECT_TRUE(snapshots.GetChange(17).has_value());
}

// Filling Hosts copies the system hosts file byte for byte into the engine folder. An accepted
// hosts record is appended to that copy as a line ending in CRLF.
TEST_F(ShieldSnapshotsTest, HostsCopyIsTakenAppendedAndDeleted) {
    const std::string copy = std::string(kEngineFolder) + "\\hosts";
    machine->WriteFile(kEtc + "\\hosts", "127.0.0.1       localhost\r\n");
    shields::ShieldSnapshots snapshots;
    snapshots.FillSheildData(Hosts);
    EXPECT_EQ(machine->ReadFile(copy), "127.0.0.1       localhost\r\n");

    ALERT_INFO accepted;
    accepted.Path_ID = 13;
    accepted.sAlertItem = "1.2.3.4 evil.com";
    snapshots.Add2SheildData(accepted);
    EXPECT_EQ(machine->ReadFile(copy), "127.0.0.1       localhost\r\n1.2.3.4 evil.com\r\n");

    // A read-only copy goes all the same.
    ASSERT_TRUE(win::SetFileAttributes(copy.c_str(), win::FILE_ATTRIBUTE_READONLY));
    // Erase removes the copy even when it is read-only. A second erase with no copy left does not
    // throw.
    snapshots.EraseSheildData(Hosts);
    EXPECT_FALSE(std::filesystem::exists(machine->Host(copy)));
    EXPECT_NO_THROW(snapshots.EraseSheildData(Hosts));

    // No copy to compare with: logged, nothing reported.
    EXPECT_FALSE(snapshots.GetChange(13).has_value());
    EXPECT_NE(ErrorLog().find("Function: stsoHdeddAteG"), std::string::npos) << ErrorLog();
}

// The copy of the hosts file made a link to a file outside the machine is neither appended to nor
// copied over through it: the outside file stays as it was.
TEST_F(ShieldSnapshotsTest, AHostsCopyThatIsALinkLeadsNowhereOutside) {
    // The copy's place in the engine folder holds a symbolic link to a file outside the machine's
    // folder.
    const std::string copy = std::string(kEngineFolder) + "\\hosts";
    const std::filesystem::path outside = machine->Folder() / "outside.txt";
    std::ofstream(outside) << "keep";
    machine->WriteFile(kEtc + "\\hosts", "127.0.0.1       localhost\r\n");
    std::filesystem::create_directories(machine->Host(kEngineFolder));
    std::filesystem::create_symlink(outside, machine->Host(copy));
    shields::ShieldSnapshots snapshots;
    ALERT_INFO accepted;
    accepted.Path_ID = 13;
    accepted.sAlertItem = "1.2.3.4 evil.com";
    // The first accept comes before any fill. The fill would copy through the link, and the second
    // accept would append through it.
    snapshots.Add2SheildData(accepted);
    snapshots.FillSheildData(Hosts);
    snapshots.Add2SheildData(accepted);
    std::ifstream in(outside);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After the fill and both accepts, the outside file still holds only what it started with.
    EXPECT_EQ(content, "keep");
}

// The snapshot here is the machine's starting hosts file. An empty hosts file reports nothing, and
// so does a missing one.
TEST_F(ShieldSnapshotsTest, EmptyOrMissingHostsFileReportsNothing) {
    shields::ShieldSnapshots snapshots;
    snapshots.FillSheildData(Hosts);
    machine->WriteFile(kEtc + "\\hosts", "");
    EXPECT_FALSE(snapshots.GetChange(13).has_value());
    std::filesystem::remove(machine->Host(kEtc + "\\hosts"));
    EXPECT_FALSE(snapshots.GetChange(13).has_value());
    // Without the system's file the shield cannot start.
    EXPECT_THROW(snapshots.FillSheildData(Hosts), win::RuntimeError);
}

// Set by the timer of the test below, which the comparison of a big hosts file must let run.
bool tTimerRan = false;
// Kills its own timer so that it fires only once, then records that it ran.
void NoteTheTimer(win::HWND, win::UINT, std::uintptr_t id, win::DWORD) {
    win::KillTimer(0, id);
    tTimerRan = true;
}

// The timer callback can only run if messages are dispatched during the compare, so the flag shows
// that GetChange keeps dispatching while it works through 300000 lines.
TEST_F(ShieldSnapshotsTest, ABigHostsFileIsComparedWhileTheCallerGoesOnWithItsMessages) {
    std::string hosts = "127.0.0.1       localhost\r\n";
    // Each line is unique through its entry number, and i % 250 keeps the third octet between 0
    // and 249.
    for (int i = 0; i < 300000; ++i) hosts += "10.0." + std::to_string(i % 250) + ".1\tentry" + std::to_string(i) + ".example\r\n";
    machine->WriteFile(kEtc + "\\hosts", hosts);
    shields::ShieldSnapshots snapshots;
    snapshots.FillSheildData(Hosts);
    machine->WriteFile(kEtc + "\\hosts", hosts + "1.2.3.4 late.com\r\n\r\n# a comment\r\n");
    tTimerRan = false;
    // A 1 ms timer with a callback and no window, set on this thread just before the long compare.
    win::SetTimer(0, 0, 1, NoteTheTimer);
    const shields::ALERT_INFOS changes = snapshots.GetChange(13);
    EXPECT_TRUE(tTimerRan);
    ASSERT_TRUE(changes.has_value()) << ErrorLog();
    ASSERT_EQ(changes->size(), 1u);
    EXPECT_EQ((*changes)[0].sAlertItem, "1.2.3.4 late.com");
}

// A new entry beside a known one that Windows cannot tell from it, both held by the host: the
// folder shields report the new one, on NT and 9x. Names are the host's own, below the location.
struct TwinEntry {
    // Labels the trace for this entry.
    const char* name;
    const char* known;                // there when the shield starts
    const char* added;                // comes later
    std::vector<const char*> alerts;  // what GetChange reports, below the location
};

// The added names differ from the known ones only in case, a trailing blank or a trailing dot. A
// '/' stands for a sub-folder, so the twin folder case reports the new folder and then the file
// inside it.
const TwinEntry kTwinEntries[] = {
    {"case twin", "acme.lnk", "ACME.lnk", {"ACME.lnk"}},
    {"upper-case twin", "Acme.lnk", "ACME.LNK", {"ACME.LNK"}},
    {"trailing blank", "acme.lnk", "acme.lnk ", {"acme.lnk "}},
    {"trailing dot", "acme.lnk", "acme.lnk.", {"acme.lnk."}},
    {"twin folder", "Tools/acme.lnk", "TOOLS/acme.lnk", {"TOOLS", "TOOLS\\acme.lnk"}},
};

// Runs the same entries on an NT and a 9x machine.
class ShieldTwinTest : public ::testing::TestWithParam<win::OsKind> {};

TEST_P(ShieldTwinTest, AFolderShieldTellsEntriesApartByTheirExactName) {
    // The user's Startup folder (6) under STARTUP_MONITOR and the user's Favorites (9) under
    // FAVORITES_MONITOR.
    for (const auto& [shield, id] : {std::pair{STARTUP_MONITOR, 6}, std::pair{FAVORITES_MONITOR, 9}}) {
        for (const TwinEntry& entry : kTwinEntries) {
            SCOPED_TRACE(std::string(entry.name) + " in location " + std::to_string(id));
            // A new machine for each entry, shield and platform.
            TestMachine m(GetParam());
            std::filesystem::create_directories(m.Host(kEngineFolder));
            std::string folder = shields::LocationOf(id).sPath;
            // Table paths end in a backslash. It is dropped so that folder + "\\" + name matches
            // the reported items.
            if (folder.ends_with('\\')) folder.pop_back();
            const std::filesystem::path host = m.Host(folder);
            // Writes straight into the host folder, so names Windows would treat as one still
            // become separate files there.
            const auto put = [&](const std::string& name) {
                std::filesystem::path at = host;
                for (const std::string& part : win::Split(name, '/')) at /= part;
                std::filesystem::create_directories(at.parent_path());
                std::ofstream(at) << "[InternetShortcut]\r\nURL=file:///C:/Apps/evil.exe\r\n";
            };
            put(entry.known);
            shields::ShieldSnapshots snapshots;
            snapshots.FillSheildData(shield);
            // Right after the snapshot, the known entry alone reports nothing.
            ASSERT_FALSE(snapshots.GetChange(static_cast<std::int16_t>(id)).has_value());
            put(entry.added);
            std::vector<std::string> expected;
            for (const char* alert : entry.alerts)
                expected.push_back(Item(shield, folder, id, folder + "\\" + alert, "FOLDER"));
            const auto changes = snapshots.GetChange(static_cast<std::int16_t>(id));
            EXPECT_EQ(Described(changes), expected);
            if (changes)
                for (const auto& accepted : *changes) snapshots.Add2SheildData(accepted);
            // Accepting the reported records makes the twin known too.
            EXPECT_FALSE(snapshots.GetChange(static_cast<std::int16_t>(id)).has_value());
            // Blocked, it goes from the snapshot while the known one stays there: its return is new again.
            std::filesystem::path added = host;
            for (const std::string& part : win::Split(entry.added, '/')) added /= part;
            // Only the added file goes; for the twin folder, the TOOLS folder stays. The refresh
            // then drops the file from the snapshot and keeps the known twin.
            std::filesystem::remove(added);
            snapshots.RefreshLocation(id);
            EXPECT_FALSE(snapshots.GetChange(static_cast<std::int16_t>(id)).has_value());
            put(entry.added);
            const auto again = snapshots.GetChange(static_cast<std::int16_t>(id));
            // Only the returning file is reported again, the last expected line, because TOOLS is
            // still in the snapshot.
            EXPECT_EQ(Described(again), std::vector<std::string>{expected.back()});
        }
    }
}

// Names the two instances NT and Win9x instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Platforms, ShieldTwinTest, ::testing::Values(win::OsKind::Xp, win::OsKind::Win98),
                         [](const auto& info) { return info.param == win::OsKind::Xp ? "NT" : "Win9x"; });

}  // namespace

