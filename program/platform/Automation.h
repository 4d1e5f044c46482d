#pragma once
// The automation socket: with VANTRELL_AUTOMATION=1 the program listens on "automation.sock" in
// the machine's run folder for tools/uictl, accepting peers of its own user only. Each connection
// carries one command (its words, each with its length) and gets back an exit code and the
// output. Commands run on the UI thread; "fscommand" answers as soon as the command is queued.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/player/MoviePlayer.h"
#include "program/platform/UiHeartbeat.h"

namespace vantrell::platform {

struct AutomationAnswer {
    int code = 0;  // 0 success, 1 negative answer or time-out, 2 error
    std::string out;
};

// What the program offers the automation; an empty function answers "not available".
struct AutomationHooks {
    // "main", "scan", "message" or "alert" (the topmost popup of that kind); nullptr when none.
    std::function<player::MoviePlayer*(const std::string& movie)> movie;
    // The results grid's lines, as `grid` prints them.
    std::function<std::vector<std::string>()> grid;
    std::function<bool(const std::string& id, const std::string& action)> gridAction;
    // Whether the results grid is on screen.
    std::function<bool()> gridShown;
    // 1 left, 2 right.
    std::function<bool(int button)> tray;
    std::function<bool(const std::string& item)> menu;
    std::function<void()> quit;
    // The UI thread's heartbeat (benchmarks).
    std::function<UiHeartbeat*()> heartbeat;
};

// Runs one command on the calling (UI) thread. Exposed for in-process tests.
AutomationAnswer RunAutomationCommand(const AutomationHooks& hooks, const std::vector<std::string>& words);

struct AutomationState;

class AutomationServer {
public:
    explicit AutomationServer(AutomationHooks hooks);
    ~AutomationServer();
    // Listens when the environment asks for it; false when it should and cannot.
    bool Start();
    bool Listening() const;
    static std::string SocketPath();

private:
    std::shared_ptr<AutomationState> state_;
};

// Escapes control characters and backslashes so that a field stays on its line and column.
std::string EscapeField(const std::string& text);

}  // namespace vantrell::platform
