// The automation commands in-process, against the recording player.
#include "program/platform/Automation.h"

#include <gtest/gtest.h>

#include "components/player/RecordingPlayer.h"
#include "program/platform/ProgramPlatform.h"
#include "components/qtui/UiLoop.h"
#include "tests/support/QtTestApp.h"

namespace vantrell::program {
namespace {

// Tab, CR, LF and NUL become escapes, a backslash is doubled, 0x7F becomes "\x7F" with uppercase
// hex, and the byte 0xE9 passes through as it is. The NUL case is built with an explicit length of
// 5 because a plain literal would end at the NUL.
TEST(Automation, EscapesControlCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"}, {"a\tb", "a\\tb"}, {"line\r\nnext", "line\\r\\nnext"},
        {"back\\slash", "back\\\\slash"}, {std::string("nul\0x", 5), "nul\\x00x"}, {"\x7f", "\\x7F"},
        {"caf\xe9", "caf\xe9"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EscapeField(in), out);
}

TEST(Automation, CommandsAgainstRecordingPlayer) {
    // A Qt app and a message queue are needed because fscommands and quit are delivered through
    // the loop.
    test::QtTestApp();
    ui::AttachMessageQueue();
    player::RecordingPlayer main;
    main.DeclareClip("_root.largForm", 120, {75});
    main.SetVariable("_root.NumOfScans_N", "3");
    std::vector<std::pair<std::string, std::string>> commands;
    main.SetFSCommandHandler([&](const std::string& c, const std::string& a) { commands.emplace_back(c, a); });
    bool quit = false;
    AutomationHooks hooks;
    // Only the name "main" resolves to a movie; any other name gives the "no movie" answer.
    hooks.movie = [&](const std::string& name) -> player::MoviePlayer* { return name == "main" ? &main : nullptr; };
    hooks.quit = [&] { quit = true; };

    struct Case {
        std::vector<std::string> words;
        int code;
        std::string out;
    };
    // Code 0 is success, 1 is a failed lookup such as a missing clip, and 2 is a bad or unusable
    // command.
    const Case cases[] = {
        {{"var", "main", "_root.NumOfScans_N"}, 0, "3\n"},
        {{"var", "main", "_root.Unset"}, 0, "\n"},
        {{"frame", "main", "_root.largForm"}, 0, "0\n"},
        {{"frame", "main", "_root.noClip"}, 1, "no clip _root.noClip\n"},
        {{"fscommand", "main", "IDC_FS_Reset"}, 0, ""},
        {{"fscommand", "main", "IDC_FS_AllowedItemClick", "4"}, 0, ""},
        {{"fscommand", "scan", "IDC_FS_Abort"}, 2, "no movie scan\n"},
        {{"fscommand", "main"}, 2, "bad command: fscommand\n"},
        {{"tray", "left"}, 2, "no tray icon\n"},
        {{"tray", "middle"}, 2, "bad command: tray\n"},
        {{"grid"}, 0, ""},
        {{"popups"}, 0, ""},
        {{"quit"}, 0, ""},
        {{"heartbeat"}, 2, "no heartbeat\n"},
        {{}, 2, "no command\n"},
    };
    for (const Case& c : cases) {
        const AutomationAnswer answer = RunAutomationCommand(hooks, c.words);
        EXPECT_EQ(answer.code, c.code) << (c.words.empty() ? "" : c.words[0]);
        EXPECT_EQ(answer.out, c.out) << (c.words.empty() ? "" : c.words[0]);
    }
    // Commands and quit are delivered from the loop, after the answer.
    EXPECT_TRUE(commands.empty());
    // Pumping delivers the two queued fscommands in the order they were run, and then quit.
    ui::PumpMessages();
    EXPECT_EQ(commands, (std::vector<std::pair<std::string, std::string>>{{"IDC_FS_Reset", ""}, {"IDC_FS_AllowedItemClick", "4"}}));
    EXPECT_TRUE(quit);
    // After moving to frame 75, the name given without "_root." still finds the clip.
    main.TGotoFrame("_root.largForm", 75);
    EXPECT_EQ(RunAutomationCommand(hooks, {"frame", "main", "largForm"}).out, "75\n");
}

TEST(Automation, TrayClicksAndMenuItemsThroughThePlatform) {
    ProgramPlatform platform(test::QtTestApp());
    popups::TrayIcon tray(true);
    popups::PopupMenu menu;
    menu.AddItem("mnuQuickScan", "Quick Scan Now");
    menu.AddItem("mnuHijack", "Hijack shield", true);
    menu.SetEnabled("mnuHijack", false);
    platform.OfferTray(tray, menu);
    std::vector<int> clicks;
    QObject::connect(&tray, &popups::TrayIcon::mouseEvent, [&](int button) { clicks.push_back(button); });
    std::vector<std::string> chosen;
    menu.onChosen = [&](const std::string& item) { chosen.push_back(item); };

    // A right click and then a left click arrive as buttons 2 and 1 once the loop is pumped.
    EXPECT_EQ(RunAutomationCommand(platform.Hooks(), {"tray", "right"}).code, 0);
    EXPECT_EQ(RunAutomationCommand(platform.Hooks(), {"tray", "left"}).code, 0);
    EXPECT_EQ(RunAutomationCommand(platform.Hooks(), {"menu", "mnuQuickScan"}).code, 0);
    // A disabled item and an unknown item both answer 1, so only mnuQuickScan is chosen.
    EXPECT_EQ(RunAutomationCommand(platform.Hooks(), {"menu", "mnuHijack"}).code, 1);
    EXPECT_EQ(RunAutomationCommand(platform.Hooks(), {"menu", "mnuNothing"}).code, 1);
    ui::PumpMessages();
    EXPECT_EQ(clicks, (std::vector<int>{2, 1}));
    EXPECT_EQ(chosen, (std::vector<std::string>{"mnuQuickScan"}));
}

TEST(Automation, HeartbeatThroughThePlatform) {
    ProgramPlatform platform(test::QtTestApp());
    const AutomationHooks& hooks = platform.Hooks();
    // Asking before a start answers 1, and "pause" answers 2.
    EXPECT_EQ(RunAutomationCommand(hooks, {"heartbeat"}).code, 1);
    EXPECT_EQ(RunAutomationCommand(hooks, {"heartbeat", "pause"}).code, 2);
    EXPECT_EQ(RunAutomationCommand(hooks, {"heartbeat", "start"}).code, 0);
    // The 100 ms wait gives the running heartbeat time to record gaps before it is queried.
    ui::WaitMs(100);
    const AutomationAnswer running = RunAutomationCommand(hooks, {"heartbeat"});
    EXPECT_EQ(running.code, 0);
    EXPECT_EQ(running.out.rfind("gaps ", 0), 0u) << running.out;
    // Stopping answers with a report that contains " longest ".
    const AutomationAnswer stopped = RunAutomationCommand(hooks, {"heartbeat", "stop"});
    EXPECT_EQ(stopped.code, 0);
    EXPECT_NE(stopped.out.find(" longest "), std::string::npos) << stopped.out;
}

}  // namespace
}  // namespace vantrell::program
