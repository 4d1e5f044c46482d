#include "program/settings/modListDetails.h"

#include <gtest/gtest.h>

#include "program/settings/modLists.h"
#include "tests/program/settings/SettingsFixture.h"

namespace vantrell::test {
namespace {

using namespace settings;

TEST_F(SettingsTest, DetailTextsOfAllowedAndBlockedEntries) {
    SetDetailLookups({[](const std::string& clsid, std::string& description, std::string& path) {
                          description = "Bar of " + clsid;
                          path = "C:\\bar.dll";
                      },
                      [](const std::string& entry) { return "provider of " + entry + ".dll"; }});
    const std::string hklmRun = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\Run";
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
        {"15|{1234}", "\rType:New IE Tool Bar Installation.\rName:Bar of {1234}\rLocation:C:\\bar.dll", 0},
        {"16|000000000001|mswsock.dll", "\rType:New Winsock LSP Installation.\rName:provider of 000000000001.dll", 0},
        {"17|EvilService", "\rType:New Service Installation.\rName:EvilService\rLocation:" + GetShieldPath(17), 0},
        {"18|x", "", 0},
        {"abc|x", "", 1},
        {"no bar", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        m.WriteFile(std::string(kAppFolder) + "\\BList.lst", c.entry + "\r\n");
        errors.clear();
        std::string q;
        EXPECT_EQ(GetFullItemByIndex("0", BLOCKED_LIST, q), c.text);
        EXPECT_EQ(ErrorsOf("GetFullItemByIndex"), c.failures) << testing::PrintToString(errors);
    }
    errors.clear();
    std::string q;
    EXPECT_EQ(GetFullItemByIndex("5", BLOCKED_LIST, q), "");
    EXPECT_EQ(GetFullItemByIndex("0", ALLOWED_LIST, q), "");
    EXPECT_EQ(ErrorsOf("GetFullItemByIndex"), 2u);
    SetDetailLookups({});
}

TEST_F(SettingsTest, DetailLabelsComeFromTheLanguageFile) {
    m.WriteFile(std::string(kAppFolder) + "\\English.inf", "[Messages]\r\n117=Art\r\n118=Hosts-Eintrag\r\n119=Wert\r\n");
    m.WriteFile(std::string(kAppFolder) + "\\AList.lst", "13|127.0.0.1 evil\r\n");
    Model().Settings().Language = "English";
    EXPECT_EQ(Model().GetFullItemByIndex("0", ALLOWED_LIST), "\rArt:Hosts-Eintrag\rWert:127.0.0.1 evil");
}

}  // namespace
}  // namespace vantrell::test
