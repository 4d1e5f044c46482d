/*
 * Pins the alert text, shield type, catalog-provider name and alert key that modSheilds derives
 * from ALERT_INFO records. Each test builds records with the Reg or Item helpers and compares each
 * function's output case by case. Tests that read the registry or files first create a TestMachine
 * and seed it, so that class, module and provider lookups have something to find. Location ids,
 * not shield types, choose most of each text, as the table of all ids shows.
 */
#include "program/alerts/ExtractAlert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/tools/ToolRecords.h"
#include "tests/support/PeBuilder.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::ALERT_INFO;
using vantrell::test::PutText;
using vantrell::test::PutValue;
using vantrell::test::TestMachine;

// The language texts of a program whose language is not chosen yet (English).
const vantrell::LangMessages& Texts() {
    // Both are function-local statics, so every call returns the one LangMessages built on the
    // first call.
    static std::string language;
    static const vantrell::LangMessages lang(language);
    return lang;
}

constexpr const char* kHklmRun = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\Run";
constexpr const char* kBhoKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
constexpr const char* kToolbarKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
constexpr const char* kServices = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services";
constexpr const char* kClsid = "{11111111-2222-3333-4444-555555555555}";

// Builds a registry-change record: SAlertItemType "REG" selects sAlertItemReg, whose four fields
// hold, in the cases below, a key, a subkey name, a value name and value data; the id is narrowed
// to int16_t.
ALERT_INFO Reg(int id, vantrell::SHEILD_TYPE type, const std::string& path, vantrell::REG_ITEM reg) {
    ALERT_INFO a;
    a.Path_ID = static_cast<std::int16_t>(id);
    a.Shield_type = type;
    a.Shield_Path = path;
    a.sAlertItemReg = std::move(reg);
    a.SAlertItemType = "REG";
    return a;
}

// Builds a record whose item is plain text in sAlertItem; kind is the item type, "FOLDER" for a
// path or "HOST" for a hosts line, and another kind ("DISK" below) yields no text at all.
ALERT_INFO Item(int id, vantrell::SHEILD_TYPE type, const std::string& path, const std::string& item,
                const char* kind) {
    ALERT_INFO a;
    a.Path_ID = static_cast<std::int16_t>(id);
    a.Shield_type = type;
    a.Shield_Path = path;
    a.sAlertItem = item;
    a.SAlertItemType = kind;
    return a;
}

// Builds PackedCatalogItem data: the path's bytes followed by zero bytes up to 374 in all; the
// expected names show the zero padding never becomes part of a name.
std::vector<unsigned char> Packed(const std::string& path) {
    std::vector<unsigned char> bytes(path.begin(), path.end());
    bytes.resize(374, 0);
    return bytes;
}

// A registered helper object and toolbar class with a described module.
void RegisterClass(const TestMachine& m) {
    // The class's InprocServer32 default names the module file, the helper-object key's default
    // gives "Bar Helper", and the file's version resource gives "Bar Module"; the alert texts show
    // the description, and the alert keys show the helper name.
    PutText(std::string("HKEY_CLASSES_ROOT\\CLSID\\") + kClsid + "\\InprocServer32", "", "C:\\Program Files\\Bar\\bar.dll");
    PutText(std::string(kBhoKey) + "\\" + kClsid, "", "Bar Helper");
    vantrell::test::PeVersion v;
    v.FileDescription = "Bar Module";
    m.WriteFile("C:\\Program Files\\Bar\\bar.dll", vantrell::test::BuildPe(v));
}

// One alert per case covers a sample of each kind of location; the expected strings fix the
// separators (\r before each field, \r\n after the location) and which locations end their type
// with a period.
TEST(ExtractAlert, TextsPerLocation) {
    TestMachine m;
    RegisterClass(m);
    PutValue(std::string(modTools::kCatalogEntriesKey) + "\\000000000099", "PackedCatalogItem", win::REG_BINARY,
             Packed("C:\\WINDOWS\\system32\\evil.DLL"));
    // Locations 0 to 5 end the startup type with a period; the folder case at id 6 below has none.
    const std::string startup = "\rType:Startup Program.\rPath:C:\\a.exe\rLocation:";
    const struct {
        const char* name;
        ALERT_INFO alert;
        std::string text;
    } cases[] = {
        {"new Run value", Reg(2, vantrell::STARTUP_MONITOR, kHklmRun, {kHklmRun, "", "A", "C:\\a.exe"}),
         startup + kHklmRun + "\r\n"},
        {"startup folder", Item(6, vantrell::STARTUP_MONITOR, "C:\\S", "C:\\S\\a.lnk", "FOLDER"),
         "\rType:Startup Program\rPath:C:\\S\\a.lnk\rLocation:C:\\S\r\n"},
        {"favorites", Item(9, vantrell::FAVORITES_MONITOR, "C:\\F", "C:\\F\\x.url", "FOLDER"),
         "\rType:Favorites Hijack.\rPath:C:\\F\\x.url\rLocation:C:\\F\r\n"},
        {"browser page", Reg(10, vantrell::IEHIJACK, "HKEY_CURRENT_USER\\M", {"K", "", "Start Page", "http://x/"}),
         "\rType:IE Hijack Entry.\rPath:http://x/\rLocation:HKEY_CURRENT_USER\\M\r\n"},
        {"activex", Item(11, vantrell::ACTIVEX, "C:\\D", "C:\\D\\a.ocx", "FOLDER"),
         "\rType:IE ActiveX Control is trying to install.\rPath:C:\\D\\a.ocx\rLocation:C:\\D\r\n"},
        {"hosts", Item(13, vantrell::Hosts, "C:\\etc", "1.2.3.4 bank.example", "HOST"),
         "\rType:Hosts file entry\rValue:1.2.3.4 bank.example\rNote:Hosts entries can block or redirect web sites "
         "through internet explorer."},
        {"hosts as REG", Reg(12, vantrell::Hosts, "C:\\etc", {}), "\r\n"},
        {"helper object", Reg(14, vantrell::BHO, kBhoKey, {kBhoKey, kClsid, "", ""}),
         "\rType:IE Browser Helper Object.\rName:Bar Module\rLocation:C:\\Program Files\\Bar\\bar.dll\r\n\rNote:BHO "
         "can control, monitor, and modify the whole internet flow and block web sites through Intenet Explorer "
         "only."},
        {"toolbar", Reg(15, vantrell::IE_TOOLBAR, kToolbarKey, {kToolbarKey, "", kClsid, ""}),
         "\rType:New IE Tool Bar Installation.\rName:Bar Module\rLocation:C:\\Program Files\\Bar\\bar.dll\r\n"},
        {"provider", Reg(16, vantrell::LSP, modTools::kCatalogEntriesKey,
                         {modTools::kCatalogEntriesKey, "000000000099", "", ""}),
         "\rType:New Winsock LSP Installation.\rName:evil.DLL\r\n\rNote:LSP can control, monitor, and modify the "
         "whole internet flow and block web sites."},
        {"service", Reg(17, vantrell::SERVICES, kServices, {kServices, "EvilSvc", "", ""}),
         std::string("\rType:New Service Installation.\rName:EvilSvc\rLocation:") + kServices + "\r\n"},
        {"unknown type", Item(6, vantrell::STARTUP_MONITOR, "C:\\S", "C:\\S\\a", "DISK"), ""},
        {"forged lines escaped",
         Reg(0, vantrell::STARTUP_MONITOR, kHklmRun, {kHklmRun, "", "A", "C:\\a.exe\rLocation:elsewhere\n"}),
         std::string("\rType:Startup Program.\rPath:C:\\a.exe\\x0DLocation:elsewhere\\x0A\rLocation:") + kHklmRun +
             "\r\n"},
    };
    // Each alert goes in as a one-element list. In the escaping case, CR and LF inside the data
    // become the literal text \x0D and \x0A, so data cannot add a Location line of its own; the
    // hosts location with a REG record yields only the closing \r\n.
    for (const auto& c : cases) {
        EXPECT_EQ(modSheilds::ExtractAlert(Texts(), {c.alert}), c.text) << c.name;
    }
}

// Every location's text, for a registry change and a folder change alike: what the location's id
// selects (its kind, which field is the item, the note) is pinned for each id, known or not.
TEST(ExtractAlert, EveryLocationKeepsItsText) {
    // Registers the class, plus a catalog entry under a subkey named like the class id, so one REG
    // item serves every location below: ids 14 and 15 resolve the class and 16 resolves the entry.
    TestMachine m;
    RegisterClass(m);
    PutValue(std::string(modTools::kCatalogEntriesKey) + "\\" + kClsid, "PackedCatalogItem", win::REG_BINARY,
             Packed("C:\\WINDOWS\\system32\\evil.dll"));
    // value is the tail when a REG record shows its data, and file is the tail when a FOLDER
    // record shows its item; both take Location from Shield_Path.
    const std::string value = "\rPath:C:\\v.exe\rLocation:C:\\L\r\n", file = "\rPath:C:\\L\\a.lnk\rLocation:C:\\L\r\n";
    const std::string startup = "\rType:Startup Program", favorite = "\rType:Favorites Hijack.";
    const std::string page = "\rType:IE Hijack Entry.", activeX = "\rType:IE ActiveX Control is trying to install.";
    const std::string module = "\rName:Bar Module\rLocation:C:\\Program Files\\Bar\\bar.dll\r\n";
    const std::string helper = "\rType:IE Browser Helper Object." + module;
    const std::string toolbar = "\rType:New IE Tool Bar Installation." + module;
    const std::string provider = "\rType:New Winsock LSP Installation.\rName:evil.dll\r\n";
    // The service text names the record's subkey field, here the class id string, and takes
    // Location from Shield_Path.
    const std::string service = std::string("\rType:New Service Installation.\rName:") + kClsid + "\rLocation:C:\\L\r\n";
    const std::string helperNote = "\rNote:BHO can control, monitor, and modify the whole internet flow and block web "
                                   "sites through Intenet Explorer only.";
    const std::string providerNote =
        "\rNote:LSP can control, monitor, and modify the whole internet flow and block web sites.";
    const struct {
        int id;
        std::string regText;
        std::string folderText;
    } cases[] = {
        {-1, "\r\n", "\r\n"},
        {0, startup + "." + value, startup + "." + file},
        {1, startup + "." + value, startup + "." + file},
        {2, startup + "." + value, startup + "." + file},
        {3, startup + "." + value, startup + "." + file},
        {4, startup + "." + value, startup + "." + file},
        {5, startup + "." + value, startup + "." + file},
        {6, startup + value, startup + file},
        {7, startup + value, startup + file},
        {8, favorite + value, favorite + file},
        {9, favorite + value, favorite + file},
        {10, page + value, page + file},
        {11, activeX + value, activeX + file},
        {12, "\r\n", "\r\n"},
        {13, "\r\n", "\r\n"},
        {14, helper + helperNote, helper},
        {15, toolbar, toolbar},
        {16, provider + providerNote, provider},
        {17, service, service},
        {18, "\r\n", "\r\n"},
        {120, "\r\n", "\r\n"},
    };
    // Shield_type is ALL_MONITOR in every case, so the text can follow only Path_ID. The one REG
    // item gives each id its own field: the data for ids 0 to 11, the subkey for 14, 16 and 17,
    // the value name for 15. Ids 12 and 13 need a HOST item, and ids outside 0 to 17 have no kind,
    // so these yield the bare \r\n.
    for (const auto& c : cases) {
        ALERT_INFO alert = Reg(c.id, vantrell::ALL_MONITOR, "C:\\L",
                               {modTools::kCatalogEntriesKey, kClsid, kClsid, "C:\\v.exe"});
        EXPECT_EQ(modSheilds::ExtractAlert(Texts(), {alert}), c.regText) << c.id;
        // Turning the same record into a FOLDER change keeps every text except the notes: the
        // helper and provider notes appear only for the REG form.
        alert.SAlertItemType = "FOLDER";
        alert.sAlertItem = "C:\\L\\a.lnk";
        EXPECT_EQ(modSheilds::ExtractAlert(Texts(), {alert}), c.folderText) << c.id;
    }
}

// The text of several alerts carries at most one note, that of the last alert with one, so the
// provider's note replaces the hosts note. The default record has no item type and adds nothing;
// GetLastAlert also passes over it and returns the provider alert, and when only such records are
// given it returns a default ALERT_INFO.
TEST(ExtractAlert, TheLastNoteWinsAndRecordsWithoutTypeAreSkipped) {
    TestMachine m;
    std::vector<ALERT_INFO> alerts = {
        Item(13, vantrell::Hosts, "C:\\etc", "a", "HOST"),
        Reg(16, vantrell::LSP, modTools::kCatalogEntriesKey, {modTools::kCatalogEntriesKey, "none", "", ""}),
        ALERT_INFO{},
    };
    const std::string text = modSheilds::ExtractAlert(Texts(), alerts);
    EXPECT_EQ(text.find("Hosts entries"), std::string::npos);
    EXPECT_NE(text.find("Note:LSP can control"), std::string::npos);
    EXPECT_EQ(modSheilds::GetLastAlert(alerts).Path_ID, 16);
    EXPECT_EQ(modSheilds::GetLastAlert({ALERT_INFO{}}), ALERT_INFO{});
}

TEST(ExtractAlert, ShieldTypeOfPath) {
    // Ids 0 to 17 map in runs: eight startup locations, two favorites, one each for browser page
    // and ActiveX, two hosts, then one each for helper object, toolbar, provider and service.
    const vantrell::SHEILD_TYPE expected[] = {
        vantrell::STARTUP_MONITOR, vantrell::STARTUP_MONITOR, vantrell::STARTUP_MONITOR, vantrell::STARTUP_MONITOR,
        vantrell::STARTUP_MONITOR, vantrell::STARTUP_MONITOR, vantrell::STARTUP_MONITOR, vantrell::STARTUP_MONITOR,
        vantrell::FAVORITES_MONITOR, vantrell::FAVORITES_MONITOR, vantrell::IEHIJACK, vantrell::ACTIVEX,
        vantrell::Hosts, vantrell::Hosts, vantrell::BHO, vantrell::IE_TOOLBAR, vantrell::LSP, vantrell::SERVICES};
    for (int id = 0; id < 18; ++id) EXPECT_EQ(modSheilds::ShieldTypeOfPath(id), expected[id]) << id;
    // Each id outside 0 to 17, from -1 up to the int16_t maximum 32767, falls back to ALL_MONITOR.
    for (int id : {-1, 18, 120, 32767}) EXPECT_EQ(modSheilds::ShieldTypeOfPath(id), vantrell::ALL_MONITOR) << id;
}

// The name is the text after the last backslash only when the path ends in .dll; otherwise the
// whole path comes back, and a subkey without the value gives an empty string.
TEST(ExtractAlert, GetLSPNameTakesTheDllFileName) {
    TestMachine m;
    const std::string key = std::string(modTools::kCatalogEntriesKey) + "\\000000000077";
    const struct {
        const char* name;
        std::vector<unsigned char> data;
        std::string expected;
    } cases[] = {
        {"path then NULs", Packed("C:\\WINDOWS\\system32\\mswsock.dll"), "mswsock.dll"},
        {"no dll", Packed("C:\\WINDOWS\\system32\\mswsock.exe"), "C:\\WINDOWS\\system32\\mswsock.exe"},
        {"no backslash", Packed("mswsock.dll"), "mswsock.dll"},
    };
    for (const auto& c : cases) {
        // The same subkey is overwritten for each case, so each lookup sees only its own data.
        PutValue(key, "PackedCatalogItem", win::REG_BINARY, c.data);
        EXPECT_EQ(modSheilds::GetLSPName(ALERT_INFO{}, "000000000077"), c.expected) << c.name;
    }
    EXPECT_EQ(modSheilds::GetLSPName(ALERT_INFO{}, "000000000078"), "") << "a key without the value";
    // The machine's own providers, found through the alert's key.
    ALERT_INFO own = Reg(16, vantrell::LSP, modTools::kCatalogEntriesKey,
                         {modTools::kCatalogEntriesKey, "000000000001", "", ""});
    // With an empty subkey argument, the lookup takes the subkey field of the alert's REG item.
    EXPECT_EQ(modSheilds::GetLSPName(own, ""), "mswsock.dll");
}

TEST(ExtractAlert, AlertKeyForms) {
    TestMachine m;
    RegisterClass(m);
    PutValue(std::string(modTools::kCatalogEntriesKey) + "\\000000000099", "PackedCatalogItem", win::REG_BINARY,
             Packed("C:\\WINDOWS\\system32\\evil.dll"));
    const struct {
        const char* name;
        ALERT_INFO alert;
        std::string key;
    } cases[] = {
        {"value data", Reg(2, vantrell::STARTUP_MONITOR, kHklmRun, {kHklmRun, "", "A", "C:\\a.exe"}), "2|C:\\a.exe"},
        {"folder path", Item(7, vantrell::STARTUP_MONITOR, "C:\\S", "C:\\S\\x.lnk", "FOLDER"), "7|C:\\S\\x.lnk"},
        {"hosts line", Item(13, vantrell::Hosts, "C:\\etc", "1.2.3.4 a", "HOST"), "13|1.2.3.4 a"},
        {"helper object", Reg(14, vantrell::BHO, kBhoKey, {kBhoKey, kClsid, "", ""}),
         "14|Bar Helper|C:\\Program Files\\Bar\\bar.dll"},
        {"unknown helper object", Reg(14, vantrell::BHO, kBhoKey, {kBhoKey, "{nope}", "", ""}), "14||"},
        {"toolbar", Reg(15, vantrell::IE_TOOLBAR, kToolbarKey, {kToolbarKey, "", kClsid, ""}),
         std::string("15|") + kClsid},
        {"provider", Reg(16, vantrell::LSP, modTools::kCatalogEntriesKey,
                         {modTools::kCatalogEntriesKey, "000000000099", "", ""}),
         "16|000000000099|evil.dll"},
        {"service", Reg(17, vantrell::SERVICES, kServices, {kServices, "EvilSvc", "", ""}), "17|EvilSvc"},
        {"browser page", Reg(10, vantrell::IEHIJACK, "HKCU\\M", {"K", "", "Start Page", "http://x/"}),
         "10|http://x/"},
        {"line break cannot forge a second entry",
         Reg(0, vantrell::STARTUP_MONITOR, kHklmRun, {kHklmRun, "", "A", "C:\\a.exe\r\n2|C:\\evil.exe"}),
         "0|C:\\a.exe\\x0D\\x0A2|C:\\evil.exe"},
    };
    // A key is the location id, a bar, then what identifies the change: the data, the folder path
    // or hosts line, the helper's registered name and module path, the toolbar's class id, the
    // provider's subkey and dll name, or the service name. An unknown class leaves both helper
    // fields empty, and CR and LF are written as \x0D and \x0A, so data cannot start a second key
    // line.
    for (const auto& c : cases) EXPECT_EQ(modSheilds::AlertKey(c.alert), c.key) << c.name;
}

}  // namespace
