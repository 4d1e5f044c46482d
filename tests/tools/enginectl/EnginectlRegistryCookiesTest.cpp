// enginectl's registry and cookie phases on a machine where the test threat is planted: its key and
// value imported with the reg tool, and a cookie in the user's cookie folder.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/InstalledEngine.h"
#include "tests/tools/enginectl/EnginectlFixture.h"

namespace {

using vantrell::test::InstallProduct;
using vantrell::test::ProgramRun;
using vantrell::test::RunBuiltCommand;
using vantrell::test::TestMachine;
using vantrell::test::WithoutProgress;

TEST(EnginectlRegistryCookiesTest, FindsThePlantedTestThreatInTheRegistryAndAmongTheCookies) {
    TestMachine m;
    const std::string machine = "'" + m.Folder().string() + "'";
    ProgramRun r = InstallProduct(m);
    ASSERT_EQ(r.code, 0) << r.out;
    m.WriteFile("C:\\threat.reg",
                "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vantrell Test Threat]\r\n"
                "\"TestValue\"=\"x\"\r\n");
    r = RunBuiltCommand("reg", "--machine " + machine + " import '" + m.Host("C:\\threat.reg").string() + "'", true);
    ASSERT_EQ(r.code, 0) << r.out;
    m.WriteFile("C:\\Documents and Settings\\User\\Cookies\\user@vantrelltest[1].txt", "x");

    r = RunBuiltCommand("enginectl", "--machine " + machine + " scan --mode quick --registry --cookies", true);
    EXPECT_EQ(r.code, 1) << r.out;
    const std::string kept = WithoutProgress(r.out);
    EXPECT_EQ(kept,
              "event StartScanningRegistry\n"
              "event SpyRegItemFound\t0\t14\t0\n"  // the found key's value, then the key itself
              "event SpyRegItemFound\t0\t14\t0\n"
              // The value, found again by its own definition value, is listed once.
              "event StartScanningCookies\n"
              "event SpyCookieFound\t0\t16\t0\n"
              "event ScanFinished\n"
              "threat 0\tVantrell.TestThreat\tLow\tAlways Ignore\n"
              "item 0\tHKEY_CURRENT_USER\\Software\\Vantrell Test Threat\n"
              "item 0\tHKEY_CURRENT_USER\\Software\\Vantrell Test Threat=TestValue\n"
              "item 0\tC:\\Documents and Settings\\User\\Cookies\\user@vantrelltest[1].txt\n");
}

}  // namespace
