// The lists and the privacy page as a user works them in the real program (offscreen, driven by
// uictl's press): after a removal nothing is chosen and Remove does nothing until the user
// chooses again; the alerts page offers nothing on an empty list; a privacy save on a fresh
// machine writes only the box the user ticked and names it when its key is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "os/registry/Registry.h"
#include "program/modules/CRegister.h"
#include "tests/program/RunningProgram.h"

namespace vantrell::test {
namespace {

using namespace std::chrono_literals;

// The first open popup's line ("popup ID<TAB>kind<TAB>modal<TAB>title<TAB>message..."), waiting for
// one.
std::string WaitPopup(RunningProgram& program) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string out = program.Ctl("popups").out;
        if (out.rfind("popup ", 0) == 0) return out.substr(0, out.find('\n'));
        std::this_thread::sleep_for(50ms);
    }
    return "";
}

bool WaitNoPopup(RunningProgram& program) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (program.Ctl("popups").out.empty()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

bool WaitVar(RunningProgram& program, const std::string& name, const std::string& value) {
    return program.WaitOut("var main " + name, value);
}

class ListsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<RunningProgram>(machine);
        ASSERT_TRUE(program->Ready());
    }
    void TearDown() override {
        if (!program) return;
        EXPECT_EQ(program->Ctl("quit").code, 0);
        EXPECT_TRUE(program->EndsWell());
    }
    int Press(const std::string& movie, const std::string& label) { return program->Press(movie, label); }

    TestMachine machine;
    std::unique_ptr<RunningProgram> program;
};

// Tools > Start-up: the chosen entry removed, the next Remove must not take another program. A
// Remove that did anything would open its question before the backup's notice.
TEST_F(ListsProgram, AfterAStartUpRemovalNothingIsChosenAndRemoveWaitsForTheUser) {
    ASSERT_EQ(Press("main", "Tools"), 0);
    ASSERT_EQ(Press("main", "Start-up"), 0);
    ASSERT_TRUE(WaitVar(*program, "_root.NumberOfToolItems", "2"));
    ASSERT_EQ(Press("main", "Vantrell"), 0);
    ASSERT_EQ(Press("main", "Remove"), 0);
    ASSERT_NE(WaitPopup(*program).find("\tSure?."), std::string::npos);
    ASSERT_EQ(Press("message", "Yes"), 0);
    ASSERT_TRUE(WaitVar(*program, "_root.NumberOfToolItems", "1"));
    ASSERT_TRUE(WaitNoPopup(*program));
    EXPECT_EQ(program->Ctl("snap '" + (SnapFolder() / "lists-startup-removed.png").string() + "'").code, 0);

    EXPECT_EQ(Press("main", "Remove"), 0);
    EXPECT_EQ(Press("main", "Back up"), 0);
    const std::string popup = WaitPopup(*program);
    EXPECT_EQ(popup.find("\tSure?."), std::string::npos) << popup;
    EXPECT_NE(CRegister().REGGetSetting(win::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                        "ctfmon.exe", ""),
              "");
}

// The allowed list: Details, Remove and Clear all wait for an entry; after a removal none is chosen;
// Clear all empties the list once the user says Yes.
TEST_F(ListsProgram, TheAlertsListsOfferOnlyWhatCanBeDone) {
    ASSERT_EQ(Press("main", "Alerts"), 0);
    // Nothing listed: none of the three does anything.
    for (const char* button : {"Details", "Remove", "Clear all"}) EXPECT_EQ(Press("main", button), 0);
    EXPECT_EQ(program->Ctl("snap '" + (SnapFolder() / "lists-alerts-empty.png").string() + "'").code, 0);

    // Two changes the start-up shield reports, each allowed in its alert.
    ASSERT_EQ(Press("main", "Settings"), 0);
    ASSERT_EQ(Press("main", "Shields"), 0);
    ASSERT_EQ(Press("main", "Start-up programs"), 0);
    ASSERT_EQ(Press("main", "Save"), 0);
    ASSERT_NE(WaitPopup(*program), "");
    ASSERT_EQ(Press("message", "Ok"), 0);
    ASSERT_TRUE(WaitNoPopup(*program));
    for (const char* name : {"one", "two"}) {
        const ProgramRun added = RunBuiltCommand(
            "reg", "--machine '" + machine.Folder().string() + "' add 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run' /v " +
                       name + " /d 'C:\\" + name + ".exe' /f");
        ASSERT_EQ(added.code, 0) << added.out;
        const std::string alert = WaitPopup(*program);
        ASSERT_NE(alert.find(std::string("C:\\\\") + name + ".exe"), std::string::npos) << alert;
        ASSERT_EQ(Press("alert", "Allow"), 0);
        ASSERT_TRUE(WaitNoPopup(*program));
    }
    ASSERT_EQ(Press("main", "Alerts"), 0);
    ASSERT_TRUE(WaitVar(*program, "_root.NumberOfAllowedItems", "2"));
    ASSERT_EQ(Press("main", "C:\\one.exe"), 0);
    ASSERT_EQ(Press("main", "Details"), 0);
    const std::string details = WaitPopup(*program);
    EXPECT_NE(details.find("\tDetails\t"), std::string::npos) << details;
    EXPECT_EQ(program->Ctl("snap '" + (SnapFolder() / "lists-alert-details.png").string() + "'").code, 0);
    ASSERT_EQ(Press("alert", "Ok"), 0);
    ASSERT_TRUE(WaitNoPopup(*program));

    ASSERT_EQ(Press("main", "Remove"), 0);
    ASSERT_TRUE(WaitVar(*program, "_root.NumberOfAllowedItems", "1"));
    // Nothing chosen now: Remove and Details do nothing, the remaining entry stays.
    EXPECT_EQ(Press("main", "Remove"), 0);
    EXPECT_EQ(Press("main", "Details"), 0);
    // Clear all asks first.
    ASSERT_EQ(Press("main", "Clear all"), 0);
    ASSERT_NE(WaitPopup(*program).find("\tSure?."), std::string::npos);
    ASSERT_EQ(Press("message", "Yes"), 0);
    ASSERT_TRUE(WaitVar(*program, "_root.NumberOfAllowedItems", "0"));
    EXPECT_TRUE(WaitNoPopup(*program));
}

// Privacy > Browser on a fresh machine: one box ticked whose key is there, then one whose key is not.
TEST_F(ListsProgram, APrivacySaveOnAFreshMachineWritesOnlyTheTickedBoxAndNamesAMissingKey) {
    ASSERT_EQ(Press("main", "Privacy"), 0);
    ASSERT_EQ(Press("main", "Do not look for newer versions of Internet Explorer"), 0);
    ASSERT_EQ(Press("main", "Save"), 0);
    std::string popup = WaitPopup(*program);
    EXPECT_NE(popup.find("\tSaved.\t"), std::string::npos) << popup;
    ASSERT_EQ(Press("message", "Ok"), 0);
    ASSERT_TRUE(WaitNoPopup(*program));
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main",
                                        "NoUpdateCheck", ""),
              "1");

    ASSERT_EQ(Press("main", "Do not update subscribed pages on a schedule"), 0);
    ASSERT_EQ(Press("main", "Save"), 0);
    popup = WaitPopup(*program);
    EXPECT_NE(popup.find("\tNot saved:\\nDo not update subscribed pages on a schedule: its key is not on this computer.\t"),
              std::string::npos)
        << popup;
    EXPECT_EQ(program->Ctl("snap '" + (SnapFolder() / "lists-privacy-not-saved.png").string() + "'").code, 0);
    ASSERT_EQ(Press("message", "Ok"), 0);
    // The page shows what the registry holds.
    EXPECT_TRUE(WaitVar(*program, "_root.scheduledUpdate_B", "0"));
    EXPECT_TRUE(WaitVar(*program, "_root.autoUpdate_B", "1"));
}

}  // namespace
}  // namespace vantrell::test
