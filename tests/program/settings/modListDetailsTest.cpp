/*
 * Checks the detail text built for one row of the blocked or allowed list. The number before the
 * first bar picks a type label and the fields shown, and the location comes from GetShieldPath,
 * the registry or the alert helpers. Each case rewrites BList.lst with one entry so that index "0"
 * always points at it, then counts the errors GetFullItemByIndex reports. Further tests check that
 * a catalog entry's provider reads the same in the details, the alert and the tools page, and that
 * the labels come from the language file.
 */
#include "program/settings/modListDetails.h"

#include <gtest/gtest.h>

#include "program/alerts/ExtractAlert.h"
#include "program/settings/modLists.h"
#include "program/tools/modToolsLists.h"
#include "tests/support/RegistrySteps.h"
#include "tests/program/settings/SettingsFixture.h"

namespace vantrell::test {
namespace {

using namespace settings;

TEST_F(SettingsTest, DetailTextsOfAllowedAndBlockedEntries) {
    // A toolbar whose module is gone: the details name what the alert named, not the class.
    PutText("HKEY_CLASSES_ROOT\\CLSID\\{1234}", "", "Friendly Class Name");
    PutText("HKEY_CLASSES_ROOT\\CLSID\\{1234}\\InprocServer32", "", "C:\\gone\\bar.dll");
    // Kind 2's location is spelled out here rather than taken from GetShieldPath, so the expected
    // text fixes this exact key text.
    const std::string hklmRun = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\Run";
    // Each case gives the raw list line, the expected detail text and how many errors the lookup
    // must report. A known kind with too few fields, a kind that is not a number, or a line with
    // no bar gives empty text and one error. Kind 18 gives empty text with no error.
    const struct {
        std::string entry;
        std::string text;
        size_t failures;
    } cases[] = {
        {"2|C:\\a.exe", "\rType:Startup Program.\rPath:C:\\a.exe\rLocation:" + hklmRun, 0},
        {"9|C:\\fav.url", "\rType:Favorites Hijack.\rPath:C:\\fav.url\rLocation:" + GetShieldPath(9), 0},
        {"8|C:\\fav.url", "\rType:Favorites Hijack.\rPath:C:\\fav.url\rLocation:" + GetShieldPath(8), 0},
        {"10|http://x", "\rType:IE Hijack Entry.\rPath:http://x\rLocation:" + GetShieldPath(10), 0},
        {"11|C:\\x.ocx", "\rType:ActiveX Control.\rPath:C:\\x.ocx\rLocation:" + GetShieldPath(11), 0},
        {"12|127.0.0.1 evil", "\rType:Hosts file entry\rValue:127.0.0.1 evil", 0},
        {"13|127.0.0.1 evil", "\rType:Hosts file entry\rValue:127.0.0.1 evil", 0},
        {"14|<b>Bar</b>|C:\\bar.dll", "\rType:IE Browser Helper Object.\rName:<b>Bar</b>\rLocationC:\\bar.dll", 0},
        {"14|Bar", "", 1},
        {"15|{1234}",
         "\rType:New IE Tool Bar Installation.\rName:Module is not found(UnClean Removal)\rLocation:C:\\gone\\bar.dll", 0},
        {"16|000000000001|mswsock.dll", "\rType:New Winsock LSP Installation.\rName:mswsock.dll", 0},
        {"17|EvilService", "\rType:New Service Installation.\rName:EvilService\rLocation:" + GetShieldPath(17), 0},
        {"18|x", "", 0},
        {"abc|x", "", 1},
        {"no bar", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // Overwriting the whole file before each case keeps the entry under test at index 0.
        m.WriteFile(std::string(kAppFolder) + "\\BList.lst", c.entry + "\r\n");
        // Errors are cleared per case, so ErrorsOf counts only this lookup's failures.
        errors.clear();
        std::string q;
        EXPECT_EQ(GetFullItemByIndex(Model().Lang(), "0", BLOCKED_LIST, q), c.text);
        EXPECT_EQ(ErrorsOf("GetFullItemByIndex"), c.failures) << testing::PrintToString(errors);
    }
    errors.clear();
    std::string q;
    // Index 5 is past the one-entry blocked list, and no allowed list file was written. Both give
    // empty text and one error each, two in all.
    EXPECT_EQ(GetFullItemByIndex(Model().Lang(), "5", BLOCKED_LIST, q), "");
    EXPECT_EQ(GetFullItemByIndex(Model().Lang(), "0", ALLOWED_LIST, q), "");
    EXPECT_EQ(ErrorsOf("GetFullItemByIndex"), 2u);
}

// The details, the alert text and the tools page name a catalog entry's provider alike.
TEST_F(SettingsTest, ACatalogEntrysProviderReadsTheSameEverywhere) {
    // The provider is read from PackedCatalogItem under catalog entry 000000000002, the same id as
    // in the list line written below.
    const std::string entry = std::string(modTools::kCatalogEntriesKey) + "\\000000000002";
    // Builds the binary value as the text's bytes followed by eight zero bytes, so the text ends
    // in NUL inside the blob.
    const auto packed = [](const std::string& text) {
        std::vector<win::BYTE> data(text.begin(), text.end());
        data.resize(data.size() + 8, 0);
        return data;
    };
    // A path ending in .dll, in any case, is shown by its file name only; a path with another
    // extension and bare text are shown whole.
    const struct {
        std::string text;
        std::string name;
    } cases[] = {
        {"C:\\WINDOWS\\system32\\mswsock.dll", "mswsock.dll"},
        {"C:\\WINDOWS\\system32\\MSWSOCK.DLL", "MSWSOCK.DLL"},
        {"C:\\WINDOWS\\system32\\mswsock.exe", "C:\\WINDOWS\\system32\\mswsock.exe"},
        {"x", "x"},
    };
    // Written once: every case reuses the same list line, and only the registry value changes
    // between cases.
    m.WriteFile(std::string(kAppFolder) + "\\BList.lst", "16|000000000002|x\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PutValue(entry, "PackedCatalogItem", win::REG_BINARY, packed(c.text));
        std::string q;
        EXPECT_EQ(GetFullItemByIndex(Model().Lang(), "0", BLOCKED_LIST, q), "\rType:New Winsock LSP Installation.\rName:" + c.name);
        EXPECT_EQ(modSheilds::GetLSPName(vantrell::ALERT_INFO{}, "000000000002"), c.name);
        // The tools page lists this catalog entry as its second row, so at least two rows must be
        // there before Items[1] is read.
        const modTools::TOOL_LIST tools = modTools::GetToolInfo(modTools::TOOL_LSP);
        ASSERT_GE(tools.Items.size(), 2u);
        EXPECT_EQ(tools.Items[1].Path, c.name);
    }
}

TEST_F(SettingsTest, DetailLabelsComeFromTheLanguageFile) {
    // Messages 117, 118 and 119 replace the Type label, the hosts-entry type text and the Value
    // label, so the details read in the file's own words.
    m.WriteFile(std::string(kAppFolder) + "\\English.inf", "[Messages]\r\n117=Art\r\n118=Hosts-Eintrag\r\n119=Wert\r\n");
    m.WriteFile(std::string(kAppFolder) + "\\AList.lst", "13|127.0.0.1 evil\r\n");
    Model().Settings().Language = "English";
    // This model overload takes no quarantine path and uses the model's chosen language.
    EXPECT_EQ(Model().GetFullItemByIndex("0", ALLOWED_LIST), "\rArt:Hosts-Eintrag\rWert:127.0.0.1 evil");
}

}  // namespace
}  // namespace vantrell::test
