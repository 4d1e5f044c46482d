#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/modFileFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "os/shell/CsidlFolders.h"
#include "tests/engine/scan/ScanEngineFixture.h"

namespace {

using vantrell::test::Definition;
using vantrell::test::ScanPhaseTest;

class CookieScanTest : public ScanPhaseTest {
protected:
    void SetUp() override {
        ScanPhaseTest::SetUp();
        folder = modFileFolder::getFolderIDLocation(win::CSIDL_COOKIES);
        ASSERT_FALSE(folder.empty());
    }
    void Cookies(const std::vector<std::string>& names) {
        for (const auto& n : names) m.WriteFile(folder + "\\" + n, "cookie");
    }
    // The names of the entries recorded, in the order found.
    std::vector<std::string> FoundNames() const {
        std::vector<std::string> names;
        for (const auto& t : Infected)
            if (t.Fields.size() > 16)
                for (const auto& item : t.Fields[16].sValues) names.push_back(item.substr(item.rfind('\\') + 1));
        return names;
    }
    std::string folder;
};

struct WordCase {
    const char* name;
    std::string value;
    std::vector<std::string> found;  // sorted
};

class CookieWordTest : public CookieScanTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(CookieWordTest, TheWordOfAValueIsLookedForInTheEntryNamesOnly) {
    Cookies({"adserver[1].txt", "ADSERVER.TXT", "mycookie.txt", "coo.txt", "track.txt", "Sub\\inner-adserver.txt"});
    ModuleState().DBThreats = {Definition("Threat", {{16, {GetParam().value}}})};
    engine().ScanCookies(Infected);
    std::vector<std::string> found = FoundNames();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, GetParam().found);
    EXPECT_TRUE(reported.empty()) << reported.front();
}

INSTANTIATE_TEST_SUITE_P(
    Values, CookieWordTest,
    ::testing::Values(
        WordCase{"AfterTheBarAnyCase", "1|AdServer Cookie", {"ADSERVER.TXT", "adserver[1].txt"}},
        WordCase{"WholeValueWithoutABar", "TRACK", {"track.txt"}},
        WordCase{"OnlyTheFirstBarCuts", "a|b|track", {}},
        WordCase{"EndsInABar", "track|", {}},
        WordCase{"NothingButTheWordCookie", "x|  CooKIE ", {}},
        // One pass: taking out the inner word joins the halves into another one, which stays.
        WordCase{"RemovalIsOnePass", "x|coocookiekie", {"mycookie.txt"}},
        WordCase{"BlanksAroundAreTrimmed", "x|  coo  ", {"coo.txt", "mycookie.txt"}},
        // The folder part of the path ("User", "Cookies") is never searched; a sub-folder is
        // tested by its own name and its content is not listed.
        WordCase{"NotTheFolderPart", "x|user", {}},
        WordCase{"ASubFolderByItsName", "x|sub", {"Sub"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CookieScanTest, AnEntryMatchingTwoValuesIsRecordedTwiceThenReportedOnce) {
    Cookies({"adserver.txt"});
    ModuleState().DBThreats = {Definition("One", {{16, {"x|nothing", "x|adserver"}}}),
                               Definition("Two", {{16, {"x|ADS"}}})};
    EXPECT_EQ(engine().ScanCookies(Infected), 2);
    EXPECT_EQ(sink->events, (std::vector<std::string>{"StartScanningCookies", "SpyCookieFound 0 16 0",
                                                      "SpyCookieFound 1 16 0",
                                                      "CurrentScannedCookie " + folder + "\\adserver.txt"}));
    ASSERT_EQ(Infected.size(), 2u);
    EXPECT_EQ(Infected[0].Fields[16].sValues,
              (std::vector<std::string>{"x|adserver|#|" + folder + "\\adserver.txt"}));
}

TEST_F(CookieScanTest, WithoutValuesEveryEntryIsStillReported) {
    Cookies({"a.txt", "b.txt"});
    vantrell::DB_THREAT threat = Definition("Threat", {});
    threat.Fields.resize(10);  // no cookie field at all
    ModuleState().DBThreats = {threat};
    EXPECT_EQ(engine().ScanCookies(Infected), 0);
    std::vector<std::string> events = sink->events;
    std::sort(events.begin() + 1, events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"StartScanningCookies", "CurrentScannedCookie " + folder + "\\a.txt",
                                                "CurrentScannedCookie " + folder + "\\b.txt"}));
}

TEST_F(CookieScanTest, AStopEndsThePhaseAtTheNextValueTest) {
    Cookies({"a.txt", "b.txt"});
    ModuleState().DBThreats = {Definition("Threat", {{16, {"x|txt", "x|a"}}})};
    // Already set when the phase starts: nothing is tested, nothing reported.
    engine().StopScan();
    EXPECT_EQ(engine().ScanCookies(Infected), 0);
    EXPECT_EQ(sink->events, (std::vector<std::string>{"StartScanningCookies"}));

    // From a handler of the first finding: the next value's test ends it, with the count so far.
    engine().bStopScan = false;
    sink->events.clear();
    sink->onEvent = [&](const std::string& e) {
        if (e.rfind("SpyCookieFound", 0) == 0) engine().StopScan();
    };
    EXPECT_EQ(engine().ScanCookies(Infected), 1);
    EXPECT_EQ(sink->Milestones(), (std::vector<std::string>{"StartScanningCookies", "SpyCookieFound 0 16 0"}));
    EXPECT_TRUE(engine().bStopScan);
}

TEST_F(CookieScanTest, AnEmptyOrUnknownCookieFolderExaminesNothing) {
    ModuleState().DBThreats = {Definition("Threat", {{16, {"x|adserver"}}})};
    EXPECT_EQ(engine().ScanCookies(Infected), 0);
    EXPECT_EQ(sink->events, (std::vector<std::string>{"StartScanningCookies"}));

    // A file where the folder should be: the system names no cookie folder. The root of the drive,
    // which an empty folder name would list, is not looked at.
    std::filesystem::remove_all(m.Host(folder));
    m.WriteFile(folder, "not a folder");
    m.WriteFile("C:\\adserver.txt", "");
    ASSERT_EQ(modFileFolder::getFolderIDLocation(win::CSIDL_COOKIES), "");
    sink->events.clear();
    EXPECT_EQ(engine().ScanCookies(Infected), 0);
    EXPECT_EQ(sink->events, (std::vector<std::string>{"StartScanningCookies"}));
    EXPECT_TRUE(Infected.empty());
}

TEST_F(CookieScanTest, AScanWithTheCookiePhaseFindsThroughStartScan) {
    Cookies({"user@adserver[1].txt"});
    ModuleState().DBThreats = {Definition("Threat", {{16, {"x|AdServer"}}})};
    engine().IsScanCookies = true;
    const ADODB::RecordsetPtr rs = engine().StartScan(Infected);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(sink->Milestones(),
              (std::vector<std::string>{"StartScanningCookies", "SpyCookieFound 0 16 0", "ScanFinished"}));
}

}  // namespace
