// The automation commands in-process, against the recording player.
#include "program/platform/Automation.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "components/player/QuickPlayer.h"
#include "components/player/RecordingPlayer.h"
#include "components/qtui/HostedWindow.h"
#include "program/platform/ProgramPlatform.h"
#include "components/qtui/UiLoop.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"

namespace vantrell::platform {
namespace {

TEST(Automation, EscapesControlCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"}, {"a\tb", "a\\tb"}, {"line\r\nnext", "line\\r\\nnext"},
        {"back\\slash", "back\\\\slash"}, {std::string("nul\0x", 5), "nul\\x00x"}, {"\x7f", "\\x7F"},
        {"caf\xe9", "caf\xe9"},
    };
    // Tab, CR and LF become \t, \r and \n, and a backslash is doubled. Other control bytes, NUL
    // and 0x7F included, become \x with two upper-case hex digits. Bytes from 0x80 up pass through
    // unchanged.
    for (const auto& [in, out] : cases) EXPECT_EQ(EscapeField(in), out);
}

TEST(Automation, CommandsAgainstRecordingPlayer) {
    test::QtTestApp();
    // The application and this thread's message queue come first, because fscommands and quit are
    // delivered through the loop and pumped further down.
    ui::AttachMessageQueue();
    player::RecordingPlayer main;
    main.DeclareClip("_root.largForm", 120, {75});
    main.SetVariable("_root.NumOfScans_N", "3");
    std::vector<std::pair<std::string, std::string>> commands;
    main.SetFSCommandHandler([&](const std::string& c, const std::string& a) { commands.emplace_back(c, a); });
    bool quit = false;
    AutomationHooks hooks;
    // Only the name "main" resolves to a movie; any other name gets "no movie NAME" with code 2.
    // The tray and heartbeat hooks are left empty, so those commands answer "no tray icon" and "no
    // heartbeat".
    hooks.movie = [&](const std::string& name) -> player::MoviePlayer* { return name == "main" ? &main : nullptr; };
    hooks.quit = [&] { quit = true; };

    struct Case {
        std::vector<std::string> words;
        int code;
        std::string out;
    };
    // In these cases code 0 is success. Code 1 means the command was understood but its target is
    // absent, as with an unknown clip. Code 2 covers a malformed command and a missing movie or
    // hook.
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
        // Clicks and keys need a movie on the screen.
        {{"press", "main", "Save"}, 2, "no movie main\n"},
        {{"press", "main", "Save", "--nth", "0"}, 2, "usage: press MOVIE LABEL [--nth N]\n"},
        {{"press", "main", "Save", "--first", "1"}, 2, "usage: press MOVIE LABEL [--nth N]\n"},
        {{"press", "7", "Yes"}, 2, "no movie 7\n"},
        {{"key", "main", "Tab"}, 2, "no movie main\n"},
        {{"key", "main"}, 2, "bad command: key\n"},
        {{"page"}, 2, "no main movie\n"},
        {{}, 2, "no command\n"},
    };
    for (const Case& c : cases) {
        const AutomationAnswer answer = RunAutomationCommand(hooks, c.words);
        EXPECT_EQ(answer.code, c.code) << (c.words.empty() ? "" : c.words[0]);
        EXPECT_EQ(answer.out, c.out) << (c.words.empty() ? "" : c.words[0]);
    }
    // Commands and quit are delivered from the loop, after the answer.
    EXPECT_TRUE(commands.empty());
    // Pumping delivers the queued fscommands in the order they were run, and runs the quit hook.
    ui::PumpMessages();
    EXPECT_EQ(commands, (std::vector<std::pair<std::string, std::string>>{{"IDC_FS_Reset", ""}, {"IDC_FS_AllowedItemClick", "4"}}));
    EXPECT_TRUE(quit);
    main.TGotoFrame("_root.largForm", 75);
    // The frame command also takes the clip name without the _root. prefix, and reads the frame
    // that TGotoFrame set.
    EXPECT_EQ(RunAutomationCommand(hooks, {"frame", "main", "largForm"}).out, "75\n");
}

// A button the program has just dimmed is answered as dimmed and takes no click, though the
// movie's next frame, which would carry the change, has not come yet.
TEST(Automation, PressSeesWhatTheProgramJustSet) {
    test::QtTestApp();
    ui::AttachMessageQueue();
    test::TestMachine machine;
    machine.WriteFile("C:\\Movies\\Gate.qml", R"(import QtQuick
import Vantrell.Movie
Movie {
    width: 200; height: 100
    variables: ({ "Ready": "" })
    Rectangle {
        width: 80; height: 24
        enabled: movie.vars.Ready !== ""
        Text { anchors.centerIn: parent; text: "Apply" }
        MouseArea { anchors.fill: parent; onClicked: movie.fscommand("Apply", "") }
    }
}
)");
    QWidget form;
    form.resize(200, 100);
    // The form is hosted as a native window so the player has a handle to attach to, and it is
    // shown so that press can find the button on screen.
    ui::HostedWindow hosted(&form, "VantrellTestForm", 0, "Form");
    player::QuickPlayer player(&form, hosted.Hwnd());
    ASSERT_TRUE(player.LoadMovie(0, "C:\\Movies\\Gate.swf"));
    int applied = 0;
    // applied counts only Apply commands; the bool comparison adds 0 or 1.
    player.SetFSCommandHandler([&](const std::string& command, const std::string&) { applied += command == "Apply"; });
    form.show();
    AutomationHooks hooks;
    hooks.movie = [&](const std::string& name) -> player::MoviePlayer* { return name == "main" ? &player : nullptr; };
    // With --enabled, press refuses a dimmed button, answering code 1 and a message containing
    // "dimmed".
    const auto press = [&] { return RunAutomationCommand(hooks, {"press", "main", "Apply", "--enabled"}); };

    // The variable is set just before the press, so press must see the new enabled state without a
    // movie frame having passed.
    player.SetVariable("Ready", "1");
    EXPECT_EQ(press().code, 0);
    QElapsedTimer clock;
    clock.start();
    while (applied == 0 && clock.elapsed() < 5000) ui::PumpMessages();
    EXPECT_EQ(applied, 1);

    player.SetVariable("Ready", "");
    const AutomationAnswer dimmed = press();
    EXPECT_EQ(dimmed.code, 1);
    EXPECT_NE(dimmed.out.find("dimmed"), std::string::npos) << dimmed.out;
    clock.restart();
    while (clock.elapsed() < 300) ui::PumpMessages();
    EXPECT_EQ(applied, 1);
}

TEST(Automation, TrayClicksAndMenuItemsThroughThePlatform) {
    // ProgramPlatform supplies hooks that connect the tray, menu and heartbeat commands to real
    // objects.
    ProgramPlatform platform(test::QtTestApp());
    popups::TrayIcon tray(true);
    popups::PopupMenu menu;
    menu.AddItem("mnuQuickScan", "Quick Scan Now");
    menu.AddItem("mnuHijack", "Hijack shield", true);
    menu.SetEnabled("mnuHijack", false);
    // After OfferTray, the platform's tray and menu commands act on this tray icon and menu.
    platform.OfferTray(tray, menu);
    std::vector<int> clicks;
    QObject::connect(&tray, &popups::TrayIcon::mouseEvent, [&](int button) { clicks.push_back(button); });
    std::vector<std::string> chosen;
    menu.onChosen = [&](const std::string& item) { chosen.push_back(item); };

    // Right and left clicks come out as buttons 2 and 1, in command order. A disabled item and an
    // unknown item both answer 1, and neither reaches onChosen.
    EXPECT_EQ(RunAutomationCommand(platform.Hooks(), {"tray", "right"}).code, 0);
    EXPECT_EQ(RunAutomationCommand(platform.Hooks(), {"tray", "left"}).code, 0);
    EXPECT_EQ(RunAutomationCommand(platform.Hooks(), {"menu", "mnuQuickScan"}).code, 0);
    EXPECT_EQ(RunAutomationCommand(platform.Hooks(), {"menu", "mnuHijack"}).code, 1);
    EXPECT_EQ(RunAutomationCommand(platform.Hooks(), {"menu", "mnuNothing"}).code, 1);
    ui::PumpMessages();
    EXPECT_EQ(clicks, (std::vector<int>{2, 1}));
    EXPECT_EQ(chosen, (std::vector<std::string>{"mnuQuickScan"}));
}

TEST(Automation, HeartbeatThroughThePlatform) {
    ProgramPlatform platform(test::QtTestApp());
    const AutomationHooks& hooks = platform.Hooks();
    // Before start the heartbeat answers 1, and an unknown subcommand answers 2. After start and
    // 100 ms of waiting, its reading begins with "gaps ", and stop reports the longest gap.
    EXPECT_EQ(RunAutomationCommand(hooks, {"heartbeat"}).code, 1);
    EXPECT_EQ(RunAutomationCommand(hooks, {"heartbeat", "pause"}).code, 2);
    EXPECT_EQ(RunAutomationCommand(hooks, {"heartbeat", "start"}).code, 0);
    ui::WaitMs(100);
    const AutomationAnswer running = RunAutomationCommand(hooks, {"heartbeat"});
    EXPECT_EQ(running.code, 0);
    EXPECT_EQ(running.out.rfind("gaps ", 0), 0u) << running.out;
    const AutomationAnswer stopped = RunAutomationCommand(hooks, {"heartbeat", "stop"});
    EXPECT_EQ(stopped.code, 0);
    EXPECT_NE(stopped.out.find(" longest "), std::string::npos) << stopped.out;
}

// One command over the socket as uictl sends it; the answer's first line is its exit code.
std::string Ask(const std::string& path, const std::string& word) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A failed socket returns text that never equals "0\n", so the caller counts that call as
    // unanswered.
    if (fd < 0) return "no socket";
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // The request is a word count, a newline, then each word's byte length, a newline and the
        // word. Here there is always one word, so "popups" is sent as "1\n6\npopups".
        const std::string request = "1\n" + std::to_string(word.size()) + "\n" + word;
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process. A short send
        // leaves the reply empty.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[256];
            // Reading stops only when the server closes its end, so the reply holds the whole
            // answer.
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return reply;
}

// Each connection's worker used to stay with its stack until the program ended: some 32,500
// connections in, no thread could be made and the program aborted. Now they are all served, the
// program goes on answering, and its socket goes when it ends.
TEST(Automation, ManyConnectionsAreServedAndLeaveNothingBehind) {
    test::QtTestApp();
    ui::AttachMessageQueue();
    test::TestMachine machine;
    setenv("VANTRELL_AUTOMATION", "1", 1);
    // The server starts with VANTRELL_AUTOMATION set. The unique_ptr's deleter unsets it when the
    // test leaves, even after a failed ASSERT.
    const std::unique_ptr<const char, void (*)(const char*)> automationOff("VANTRELL_AUTOMATION",
                                                                         [](const char* name) { unsetenv(name); });
    UiHeartbeat heartbeat;
    std::string path;
    {
        // This block bounds the server's lifetime, so the check after it sees whether destroying
        // the server removed the socket file.
        AutomationServer server(AutomationHooks{});
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(server.Listening());
        path = AutomationServer::SocketPath();

        // Under the sanitizers, several times slower and watching every allocation themselves, a
        // quarter of the connections.
#if defined(__SANITIZE_ADDRESS__)
        constexpr int kClients = 4, kEach = 2500;
#else
        // 4 clients of 10000 each make 40000 connections; under the address sanitizer it is 4 of
        // 2500, which is 10000.
        constexpr int kClients = 4, kEach = 10000;
#endif
        // The counters are atomic because all client threads increment them.
        std::atomic<int> answered = 0, finished = 0;
        std::vector<std::thread> clients;
        QElapsedTimer clock;
        clock.start();
        heartbeat.Start();
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&] {
                for (int i = 0; i < kEach; ++i)
                    if (Ask(path, "popups") == "0\n") ++answered;
                ++finished;
            });
        // The commands run on this thread's loop, as on the program's window thread.
        QEventLoop loop;
        QTimer check;
        // A 20 ms poll quits the loop once every client has counted itself finished.
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (finished == kClients) loop.quit();
        });
        check.start(20);
        loop.exec();
        for (auto& client : clients) client.join();
        heartbeat.Stop();
        // The heartbeat figures show how long the window loop went unserved while it was
        // answering.
        const UiHeartbeat::Figures figures = heartbeat.Read();
        std::cout << kClients * kEach << " connections in " << clock.elapsed() << " ms; window loop: "
                  << UiHeartbeat::Format(figures) << "\n";
        EXPECT_EQ(answered, kClients * kEach);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vantrell::platform
