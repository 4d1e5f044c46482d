/*
 * Checks the privacy settings module without a page. It covers how box texts parse, what each
 * group's command leaves in the registry on a fresh machine of a given Windows kind, which movie
 * variables a seeded registry reads back as, and how prompts guard the messenger uninstall and the
 * disabling of services. Write results are read through the key's export text, so a check sees
 * both a value's type and its data. Prompts are passed in as a confirm callback and a run
 * callback, so tests decide the answers and record what would be started.
 */
#include "program/tools/modPrivacy.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "program/tools/ReadOnlyRegistry.h"
#include "tests/program/tools/ToolsFixture.h"

namespace {

using namespace vantrell::test;
using modPrivacy::BoxState;

// The trailing backslash lets S append a service name directly.
constexpr const char* kServices = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";
constexpr const char* kInternet = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kAutoComplete = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoComplete";
constexpr const char* kPlayer = "HKEY_CURRENT_USER\\Software\\Microsoft\\MediaPlayer\\Preferences";
constexpr const char* kReporting = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\PCHealth\\ErrorReporting";
constexpr const char* kPsched =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy Objects\\LocalMachine\\Software\\Policies\\Microsoft\\Windows\\Psched";
constexpr const char* kAlexa =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Extensions\\{c95fe080-8f5d-11d2-a20b-00aa003c157a}";
constexpr const char* kTime = "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\W32Time\\Parameters";
constexpr const char* kOffice = "HKEY_CURRENT_USER\\Software\\Policies\\Microsoft\\Office\\10.0\\Common";
constexpr const char* kUninstall = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The bytes are stored low byte first, as a REG_DWORD holds them: Dw(10) gives {10, 0, 0, 0}.
std::vector<win::BYTE> Dw(win::DWORD d) { return {win::BYTE(d), win::BYTE(d >> 8), win::BYTE(d >> 16), win::BYTE(d >> 24)}; }

// What a value reads as after a command: its type and data as export text.
std::string State(const std::string& key, const std::string& value) {
    std::string text = ExportKey(key);
    // Carriage returns are removed so that lines split on '\n' alone.
    std::erase(text, '\r');
    // An export writes the default value as @= and a named value as "name"=.
    const std::string name = value.empty() ? "@=" : "\"" + value + "\"=";
    // Searching with a leading newline matches the name only at the start of a line, never inside
    // another value's data.
    const auto at = text.find("\n" + name);
    if (at == std::string::npos) return "<none>";
    const auto end = text.find('\n', at + 1);
    // For the line "Start"=dword:00000004 the result is dword:00000004. If the value is on the
    // last line with no newline after it, end is npos and the substring runs to the end of the
    // text.
    return text.substr(at + 1 + name.size(), end - at - 1 - name.size());
}

// Spaces around an item are ignored, and matching is case sensitive. Only "true" and "1" tick a
// box, only "false" and "0" untick it explicitly, and anything else, such as "True", "yes", an
// empty item or "undefined", counts as not ticked.
TEST(ParseBoxesTest, OnlyExactTextsCount) {
    EXPECT_EQ(modPrivacy::ParseBoxes(" true ,1,True,yes,,false, 0 ,undefined"),
              (std::vector<BoxState>{BoxState::Ticked, BoxState::Ticked, BoxState::NotTicked, BoxState::NotTicked,
                                     BoxState::NotTicked, BoxState::ExplicitlyUnticked, BoxState::ExplicitlyUnticked,
                                     BoxState::NotTicked}));
}

// The language texts of a program whose language is not chosen yet (English).
const vantrell::LangMessages& Texts() {
    // Both objects are static, so the texts are built once and the string they are built from
    // lives as long as they do.
    static std::string language;
    static const vantrell::LangMessages lang(language);
    return lang;
}

// Each case runs on its own machine of the given Windows kind. Then every (key, value, state)
// triple is compared with State, and the number of failed settings the command reported is
// checked.
struct WriteCase {
    const char* what;
    win::OsKind os;
    std::function<void()> before;
    const char* command;
    const char* arg;
    std::vector<std::tuple<std::string, std::string, std::string>> after;  // key, value, state
    size_t failures;
};

class PrivacyWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PrivacyWriteTest, CommandLeavesTheRegistryAsExpected) {
    const WriteCase& c = GetParam();
    // The machine is created before the case's setup runs, so the setup's writes land in this
    // case's registry.
    TestMachine m(c.os);
    std::vector<std::string> errors;
    vantrell::SetErrorReporter([&](const win::RuntimeError&, const std::string& method, const std::string&) {
        errors.push_back(method);
    });
    if (c.before) c.before();
    // Confirmation always says yes and starting a program always fails, so no case can launch
    // anything.
    modPrivacy::PrivacyPrompts prompts{[](const std::string&) { return true; }, [](const std::string&) { return false; }};
    const auto outcome = modPrivacy::ApplyPrivacyCommand(Texts(), c.command, c.arg, prompts);
    // The reporter captures the local error list by reference, so it is cleared before that list
    // goes out of scope.
    vantrell::SetErrorReporter(nullptr);
    for (const auto& [key, value, state] : c.after) EXPECT_EQ(State(key, value), state) << c.what << ": " << key << " " << value;
    EXPECT_EQ(outcome.Failures.size(), c.failures) << c.what << (outcome.Failures.empty() ? "" : ": " + outcome.Failures[0]);
}

const std::string S(const char* name) { return std::string(kServices) + name; }

// Cases are named Case0, Case1 and so on, because their descriptions contain spaces that test
// names cannot hold. The description is printed with each failed check instead.
INSTANTIATE_TEST_SUITE_P(
    Table, PrivacyWriteTest,
    ::testing::Values(
        WriteCase{"services: ticked boxes disable, unticked ones that read ticked enable",
                  win::OsKind::Xp,
                  [] { PutValue(S("Schedule"), "Start", win::REG_DWORD, Dw(4)); },
                  "IDC_FS_Service", "true,1,0,false,true,0,0,1",
                  {{S("ERSvc"), "Start", "dword:00000004"}, {S("W32Time"), "Start", "dword:00000004"},
                   {S("Schedule"), "Start", "dword:00000002"}, {S("wuauserv"), "Start", "dword:00000002"},
                   {S("Messenger"), "Start", "dword:00000004"}, {S("RemoteRegistry"), "Start", "dword:00000004"}},
                  0},
        WriteCase{"a box never ticked leaves its value alone",
                  win::OsKind::Xp,
                  [] { PutValue(S("ERSvc"), "Start", win::REG_DWORD, Dw(3)); },
                  "IDC_FS_Service", "0,0,0,0,0,0,0,0",
                  {{S("ERSvc"), "Start", "dword:00000003"}},
                  0},
        WriteCase{"connections: 10 when ticked, both values",
                  win::OsKind::Xp, [] { MakeKey(kAutoComplete); }, "IDC_FS_Ie6", "0,0,0,1,0,0,0",
                  {{kInternet, "MaxConnectionsPer1_0Server", "dword:0000000a"},
                   {kInternet, "MaxConnectionsPerServer", "dword:0000000a"}},
                  0},
        WriteCase{"connections: 4 when unticked after reading ticked",
                  win::OsKind::Xp,
                  [] {
                      // Both connection values are set to 10, so the box reads ticked, and sending
                      // it unticked writes 4 to both. The AutoComplete key exists here, so the
                      // autoSuggest box, which reads ticked on a fresh machine and is sent
                      // unticked, can write "yes". The next case shows that without the key this
                      // same box is a failure.
                      MakeKey(kAutoComplete);
                      PutValue(kInternet, "MaxConnectionsPer1_0Server", win::REG_DWORD, Dw(10));
                      PutValue(kInternet, "MaxConnectionsPerServer", win::REG_DWORD, Dw(10));
                  },
                  "IDC_FS_Ie6", "0,0,0,0,0,0,0",
                  {{kInternet, "MaxConnectionsPer1_0Server", "dword:00000004"},
                   {kInternet, "MaxConnectionsPerServer", "dword:00000004"}, {kAutoComplete, "Append Completion", "\"yes\""}},
                  0},
        WriteCase{"a box that reads ticked and is left unticked, its key missing: a reported failure",
                  win::OsKind::Xp, nullptr, "IDC_FS_Ie6", "0,0,0,0,0,0,0",
                  {{kAutoComplete, "Append Completion", "<none>"}}, 1},
        WriteCase{"the Alexa key goes only when ticked",
                  win::OsKind::Xp, [] {
                      PutText(kAlexa, "x", "y");
                      MakeKey(kAutoComplete);
                  }, "IDC_FS_Ie6", "0,0,1,0,0,0,1",
                  {{kAlexa, "x", "<none>"}}, 0},
        WriteCase{"media player: the first ticked frequency wins, as four bytes",
                  win::OsKind::Xp, nullptr, "IDC_FS_MediaPlayer", "1,1,0,1,0,0",
                  {{kPlayer, "UpgradeCheckFrequency", "hex:00,00,00,00"}, {kPlayer, "UpgradeCodecPrompt", "hex:00"}},
                  0},
        WriteCase{"error reporting: box 1 neither ticked nor unticked writes nothing",
                  win::OsKind::Xp, nullptr, "IDC_FS_ErrorReport", "true,undefined,false",
                  {{kReporting, "DoReport", "<none>"}}, 0},
        WriteCase{"error reporting on",
                  win::OsKind::Xp, [] { MakeKey(kReporting); }, "IDC_FS_ErrorReport", "0,0,1",
                  {{kReporting, "DoReport", "dword:00000001"}, {kReporting, "ShowUI", "dword:00000003"}}, 0},
        WriteCase{"error reporting with its key missing is one failed setting",
                  win::OsKind::Xp, nullptr, "IDC_FS_ErrorReport", "1,0,0",
                  {{kReporting, "DoReport", "<none>"}}, 1},
        WriteCase{"bandwidth: a DWORD 0 in a key made for it on NT",
                  win::OsKind::Xp, nullptr, "IDC_FS_Misc", "0,1,0,0,0,0,0,0",
                  {{kPsched, "NonBestEffortLimit", "dword:00000000"}}, 0},
        WriteCase{"bandwidth: the text 00000000 on Windows 9x",
                  win::OsKind::Win98, nullptr, "IDC_FS_Misc", "0,1,0,0,0,0,0,0",
                  {{kPsched, "NonBestEffortLimit", "\"00000000\""}}, 0},
        WriteCase{"bandwidth: unticked after reading ticked deletes the value",
                  win::OsKind::Xp, [] { PutValue(kPsched, "NonBestEffortLimit", win::REG_DWORD, Dw(0)); },
                  "IDC_FS_Misc", "0,0,0,0,0,0,0,0", {{kPsched, "NonBestEffortLimit", "<none>"}}, 0},
        WriteCase{"time synchronisation goes to CurrentControlSet",
                  win::OsKind::Xp, nullptr, "IDC_FS_Misc", "0,0,0,0,0,0,1,0",
                  {{kTime, "Type", "\"NoSync\""}}, 0},
        WriteCase{"9x: the Office values end as texts, unticked after reading ticked",
                  win::OsKind::Win98,
                  [] {
                      // The texts are set under both HKEY_USERS keys and the current user's key,
                      // so the Office box reads ticked. Only the current user's values are checked
                      // afterwards.
                      for (const char* v : {"DWNeverUpload", "DWNoExternalURL", "DWNoFileCollection", "DWNoSecondLevelCollection"})
                          for (const char* k : {"HKEY_USERS\\.DEFAULT\\Software\\Policies\\Microsoft\\Office\\10.0\\Common",
                                                "HKEY_USERS\\S-1-5-18\\Software\\Policies\\Microsoft\\Office\\10.0\\Common",
                                                kOffice})
                              PutText(k, v, "00000001");
                  },
                  "IDC_FS_Misc", "0,0,0,0,0,0,0,0",
                  {{kOffice, "DWNeverUpload", "\"00000000\""}, {kOffice, "DWNoSecondLevelCollection", "\"00000000\""}},
                  0},
        WriteCase{"messenger: no automatic start empties the run command",
                  win::OsKind::Xp,
                  [] { PutText("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "MsnMsgr", "msnmsgr.exe"); },
                  "IDC_FS_MSN", "0,1,1",
                  {{"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "MsnMsgr", "\"\""}}, 0},
        WriteCase{"an unknown command writes nothing",
                  win::OsKind::Xp, nullptr, "IDC_FS_Other", "1,1,1", {{S("ERSvc"), "Start", "dword:00000002"}}, 0}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return "Case" + std::to_string(info.index); });

class PrivacyReadTest : public ToolsTest {
protected:
    // Pairs are copied into a map, so if a name is read twice the last value wins.
    std::map<std::string, std::string> Vars() {
        std::map<std::string, std::string> vars;
        for (const auto& [name, value] : modPrivacy::ReadPrivacySettings(Texts())) vars[name] = value;
        return vars;
    }
};

TEST_F(PrivacyReadTest, FixturesReadBackAsVariables) {
    const struct {
        const char* what;
        std::function<void()> fixture;
        std::map<std::string, std::optional<std::string>> expected;  // nullopt: not set
    } cases[] = {
        {"a fresh machine", nullptr,
         {{"_root.errServ_B", "0"}, {"_root.upunServ_B", "0"}, {"_root.autoSuggest_B", "1"}, {"_root.ALogging_E", "0"},
          {"_root.ALogging_B", std::nullopt}, {"_root.onceWeek_B", "1"}, {"_root.onceDay_B", "0"},
          {"_root.oncemonth_B", "0"}, {"_root.uniquelyID_B", "1"}, {"_root.codecs_B", "0"},
          {"_root.disErrReport_B", std::nullopt}, {"_root.limitBandWith_B", "0"}, {"_root.officeXp_B", std::nullopt},
          {"_root.synchronizeNet_B", "0"}, {"_root.noact_B", "1"}, {"_root.autoStart_B", "0"},
          {"_root.uninstall_B", "0"}, {"_root.autoStart_E", "0"},
          {"_root.msnInfo", "MSN Messanger is not installed in your system."}}},
        {"manual services stay unchanged or read unticked",
         [] {
             // With the same manual start value of 3, the error service's box is left unset while
             // upnphost's reads unticked. A SharedAccess start of 4 reads ticked.
             PutValue(S("ERSvc"), "Start", win::REG_DWORD, Dw(3));
             PutValue(S("upnphost"), "Start", win::REG_DWORD, Dw(3));
             PutValue(S("SharedAccess"), "Start", win::REG_DWORD, Dw(4));
         },
         {{"_root.errServ_B", std::nullopt}, {"_root.upunServ_B", "0"}, {"_root.FCSharing_B", "1"}}},
        {"only one connection value at 10; Append Completion Yes",
         [] {
             // Only one of the two values is 10, so the connections box reads unticked: both must
             // be 10. An Append Completion of "Yes" still reads ticked, as a fresh machine does.
             PutValue(kInternet, "MaxConnectionsPerServer", win::REG_DWORD, Dw(10));
             PutText("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoComplete",
                     "Append Completion", "Yes");
         },
         {{"_root.maxConn_B", "0"}, {"_root.autoSuggest_B", "1"}}},
        {"the Alexa key there",
         [] { MakeKey(kAlexa); }, {{"_root.ALogging_E", "1"}, {"_root.ALogging_B", "0"}}},
        {"monthly updates, as the writer's binary",
         [] { PutValue(kPlayer, "UpgradeCheckFrequency", win::REG_BINARY, {2, 0, 0, 0}); },
         {{"_root.onceDay_B", "0"}, {"_root.onceWeek_B", "0"}, {"_root.oncemonth_B", "1"}}},
        {"error reporting notify is one choice",
         [] {
             // With ShowUI at 1 only the notify choice reads ticked. The writer's "on" case stores
             // 3 in ShowUI instead.
             PutValue(kReporting, "DoReport", win::REG_DWORD, Dw(1));
             PutValue(kReporting, "ShowUI", win::REG_DWORD, Dw(1));
         },
         {{"_root.disErrReport_B", "0"}, {"_root.notifyReport_B", "1"}, {"_root.enErrReport_B", "0"}}},
        {"bandwidth as the NT writer stores it",
         [] { PutValue(kPsched, "NonBestEffortLimit", win::REG_DWORD, Dw(0)); },
         {{"_root.limitBandWith_B", "1"}, {"_root.limitBandWith_E", std::nullopt}}},
        {"bandwidth as an old text on NT",
         [] { PutText(kPsched, "NonBestEffortLimit", "00000000"); },
         {{"_root.limitBandWith_B", std::nullopt}, {"_root.limitBandWith_E", "1"}}},
        {"time synchronisation in any case",
         [] { PutText(kTime, "Type", "nosync"); }, {{"_root.synchronizeNet_B", "1"}}},
        {"messenger installed without automatic start",
         [] {
             // Only the first entry is counted as the messenger, because a display name of just
             // "MSN" is not enough. With no Run value, the no-automatic-start box reads ticked,
             // and the not-installed note is not set.
             PutText(std::string(kUninstall) + "\\MsnMessenger", "DisplayName", "MSN Messenger 7.5");
             PutText(std::string(kUninstall) + "\\Other", "DisplayName", "MSN");
         },
         {{"_root.noact_B", "0"}, {"_root.autoStart_B", "1"}, {"_root.uninstall_B", "0"}, {"_root.noact_E", "1"},
          {"_root.autoStart_E", "1"}, {"_root.uninstall_E", "1"}, {"_root.msnInfo", std::nullopt}}},
    };
    // Each case gets its own TestMachine, created before its fixture runs and destroyed when the
    // iteration ends. Only the listed names are checked. A nullopt requires the variable to be
    // absent, and a missing expected variable stops the test at once.
    for (const auto& c : cases) {
        TestMachine fresh;
        if (c.fixture) c.fixture();
        const auto vars = Vars();
        for (const auto& [name, value] : c.expected) {
            const auto found = vars.find(name);
            if (!value) {
                EXPECT_EQ(found, vars.end()) << c.what << ": " << name;
            } else {
                ASSERT_NE(found, vars.end()) << c.what << ": " << name;
                EXPECT_EQ(found->second, *value) << c.what << ": " << name;
            }
        }
    }
}

class PrivacyRead9xTest : public ToolsTest {
protected:
    // The Windows kind reaches the fixture's machine, so the writes below store the text forms
    // used on Windows 9x.
    PrivacyRead9xTest() : ToolsTest(win::OsKind::Win98) {}
};

TEST_F(PrivacyRead9xTest, SecondPassReadsTheTextsThe9xWriterLeaves) {
    modPrivacy::PrivacyPrompts prompts;
    // Misc writes need no prompts, so empty callbacks are enough. Boxes 0, 1, 2 and 5 are ticked,
    // and all four must read back ticked from the texts the writer left.
    EXPECT_TRUE(modPrivacy::ApplyPrivacyCommand(Texts(), "IDC_FS_Misc", "1,1,1,0,0,1,0,0", prompts).Failures.empty());
    std::map<std::string, std::string> vars;
    for (const auto& [name, value] : modPrivacy::ReadPrivacySettings(Texts())) vars[name] = value;
    EXPECT_EQ(vars["_root.shutDown_B"], "1");
    EXPECT_EQ(vars["_root.limitBandWith_B"], "1");
    EXPECT_EQ(vars["_root.TOffRemote_B"], "1");
    EXPECT_EQ(vars["_root.officeXp_B"], "1");
}

// The display name is in mixed case, and it is still found as the messenger entry.
TEST_F(PrivacyReadTest, MessengerUninstallIsShownAndRunOnlyWhenConfirmed) {
    PutText(std::string(kUninstall) + "\\Msn", "DisplayName", "msn MESSENGER 6");
    PutText(std::string(kUninstall) + "\\Msn", "UninstallString", "C:\\Msn\\setup.exe /uninstall");
    std::vector<std::string> asked, ran;
    bool answer = false;
    modPrivacy::PrivacyPrompts prompts{[&](const std::string& text) {
                                           asked.push_back(text);
                                           return answer;
                                       },
                                       [&](const std::string& command) {
                                           ran.push_back(command);
                                           return false;
                                       }};
    // When confirmation is refused, the question is asked once and contains the uninstall command.
    // Nothing is run and no failure is reported.
    EXPECT_TRUE(modPrivacy::ApplyPrivacyCommand(Texts(), "IDC_FS_MSN", "0,0,1", prompts).Failures.empty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("C:\\Msn\\setup.exe /uninstall"), std::string::npos);
    EXPECT_TRUE(ran.empty());

    answer = true;
    // Once confirmed, the command is handed to the run callback, which refuses it, so exactly one
    // failure is reported.
    const auto outcome = modPrivacy::ApplyPrivacyCommand(Texts(), "IDC_FS_MSN", "0,0,1", prompts);
    EXPECT_EQ(ran, (std::vector<std::string>{"C:\\Msn\\setup.exe /uninstall"}));
    ASSERT_EQ(outcome.Failures.size(), 1u) << "a refused start is reported";

    PutText(std::string(kUninstall) + "\\Msn2", "DisplayName", "MSN Messenger 7");
    ran.clear();
    // Two matching uninstall entries count as a failure, and neither of them is started.
    EXPECT_EQ(modPrivacy::ApplyPrivacyCommand(Texts(), "IDC_FS_MSN", "0,0,1", prompts).Failures.size(), 1u);
    EXPECT_TRUE(ran.empty()) << "two entries: none is started";
    // With the first two boxes ticked as well, the same command reports no failure.
    EXPECT_TRUE(modPrivacy::ApplyPrivacyCommand(Texts(), "IDC_FS_MSN", "1,1,1", prompts).Failures.empty());
}

TEST_F(PrivacyReadTest, DisablingUpdatesOrFirewallAsksFirst) {
    std::vector<std::string> asked;
    modPrivacy::PrivacyPrompts prompts{[&](const std::string& text) {
                                           asked.push_back(text);
                                           return false;
                                       },
                                       nullptr};
    // Boxes 3 and 6 each ask before disabling their service. Both questions are refused, so each
    // service keeps its Start value of 2. The run callback is null because nothing here starts a
    // program.
    modPrivacy::ApplyPrivacyCommand(Texts(), "IDC_FS_Service", "0,0,0,1,0,0,1,0", prompts);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(State(S("wuauserv"), "Start"), "dword:00000002");
    EXPECT_EQ(State(S("SharedAccess"), "Start"), "dword:00000002");
}

}  // namespace
