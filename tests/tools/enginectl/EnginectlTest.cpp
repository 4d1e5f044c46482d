// enginectl end to end: the Engine installed and registered on a machine, driven through COM.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/os/ChildProcess.h"
#include "tests/support/InstalledEngine.h"
#include "tests/tools/enginectl/EnginectlFixture.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::InstallProduct;
using vantrell::test::RunBuiltCommand;
using vantrell::test::TestMachine;
using vantrell::test::WithoutProgress;
using Result = vantrell::test::ProgramRun;

// Unlike the shared fixture, this class installs nothing in SetUp, so a test can run enginectl
// before Install, against an unregistered engine.
class EnginectlTest : public ::testing::Test {
protected:
    void Install() {
        const Result r = InstallProduct(m);
        ASSERT_EQ(r.code, 0) << r.out;
        // The definitions file must exist after the install, because the damage test copies it
        // away and then overwrites it.
        ASSERT_TRUE(fs::exists(m.Host("C:\\Program Files\\Vantrell\\Def1.vd1"))) << r.out;
    }
    Result Enginectl(const std::string& args, bool withStderr = false) {
        // The arguments are one shell string, with the machine folder in single quotes so paths
        // with spaces survive. withStderr is passed as true where a test looks for error or usage
        // text.
        return RunBuiltCommand("enginectl", "--machine '" + m.Folder().string() + "' " + args, withStderr);
    }
    TestMachine m;
};

TEST_F(EnginectlTest, ADeepScanOfEveryPhasePrintsItsEventsInOrderAndFindsNothingOnACleanMachine) {
    Install();
    const Result r = Enginectl("scan --mode deep --memory --registry --cookies --files --advanced --all-users");
    EXPECT_EQ(r.code, 0) << r.out;
    // Progress lines name whatever the machine holds, so only the milestone events are compared.
    const std::string milestones = WithoutProgress(r.out);
    EXPECT_EQ(milestones,
              "event InitializeScanning\tInitializing Deep Scan, wait...\n"
              "event StartScanningMemory\n"
              "event StartScanningRegistry\n"
              "event StartScanningCookies\n"
              "event StartScanningFilesFolders\n"
              "event ScanFinished\n");
}

TEST_F(EnginectlTest, ACustomScanWithoutPhasesAnnouncesItselfAndFinishes) {
    Install();
    const Result r = Enginectl("scan --mode custom --custom-folder 'C:\\Documents and Settings'");
    EXPECT_EQ(r.code, 0);
    // The whole output is compared unfiltered: a custom scan with no phase flags prints only its
    // start and finish.
    EXPECT_EQ(r.out, "event InitializeScanning\tInitializing Custom Scan, Please wait...\nevent ScanFinished\n");
}

TEST_F(EnginectlTest, TheMemoryCheckAnswersWhetherAKnownThreatRuns) {
    Install();
    Result r = Enginectl("checkmemory");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "false\n");

    // A process named like a shipped process definition.
    vantrell::test::Child spy(vantrell::test::InstallSleeper(m, "C:\\Program Files\\BP\\BPAL.EXE"), {"1", "60"});
    // The sleeper must be mapped before the checks, or checkmemory could run before the process is
    // visible to it.
    vantrell::test::WaitUntilMapped(spy);
    r = Enginectl("checkmemory");
    // The exit status follows the answer: 0 with "false" on a clean machine, and 1 with "true"
    // once a known process runs.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "true\n");
    r = Enginectl("scan --mode quick --memory");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("event SpyProcessFound\t0\t15\t0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("event CurrentScannedProcess\tBPAL.EXE\n"), std::string::npos) << r.out;
}

TEST_F(EnginectlTest, MissingOrDamagedDefinitionsEndTheScanWithoutEventsAsAnError) {
    Install();
    const fs::path def1 = m.Host("C:\\Program Files\\Vantrell\\Def1.vd1");
    const fs::path saved = m.Folder() / "Def1.saved";
    fs::copy_file(def1, saved);
    const struct {
        const char* name;
        void (*damage)(const fs::path&);
    } cases[] = {
        {"missing", [](const fs::path& f) { fs::remove(f); }},
        {"emptied", [](const fs::path& f) { fs::resize_file(f, 0); }},
        {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
        {"random", [](const fs::path& f) { std::ofstream(f, std::ios::binary | std::ios::trunc) << std::string(4096, 'Z'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the saved copy, so damage from earlier cases never carries over.
        // The "cut short" case, for example, halves the whole original file.
        fs::copy_file(saved, def1, fs::copy_options::overwrite_existing);
        c.damage(def1);
        const Result r = Enginectl("scan --mode quick --memory --files");
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(EnginectlTest, AnUnregisteredEngineOrABadCommandIsAnError) {
    // This run comes before Install, so the engine is not yet registered and the run must fail
    // with exit 2 and an error message.
    Result r = Enginectl("scan --mode quick --memory", true);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("enginectl: error"), std::string::npos) << r.out;
    Install();
    // Each of these commands is malformed and must exit 2 and print a usage text.
    for (const char* args : {"scan", "scan --mode fast", "scan --mode quick --bogus", "checkmemory extra", "delete"}) {
        r = Enginectl(args, true);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.out.find("usage:"), std::string::npos) << args;
    }
}

}  // namespace
