#pragma once
// A page host that records what a page asks of it: movie variables, message popups (answered
// from a queue), the folder picker (answered from a queue), programs started, log lines, the
// tooltip, pages shown and commands routed, and the shields' stops and starts. The window is a
// recording one unless the test puts in its own; the settings are the test's, when needed; the
// language texts are its own.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os/types/RuntimeError.h"
#include "program/shell/PageHost.h"
#include "tests/support/FakeMainWindow.h"

namespace vantrell::test {

class FakePageHost : public shell::PageHost {
public:
    shell::MainWindow& Window() override { return *window; }
    void SetMainVar(const std::string& n, const std::string& v) override {
        vars[n] = v;
        sets.push_back(n + "=" + v);
    }
    void SetScanVar(const std::string& n, const std::string& v) override { scanVars[n] = v; }
    long ShowMessage(long buttons, long icon, const std::string& text, const std::string& title,
                     const std::string& left, const std::string& middle, const std::string& right,
                     const std::string& byDefault = "") override {
        messages.push_back(text);
        titles.push_back(title);
        // A box that names its default button shows it last.
        shown.push_back(title + "|" + text + "|" + left + "|" + middle + "|" + right + "|" + std::to_string(buttons) +
                        "|" + std::to_string(icon) + (byDefault.empty() ? "" : "|" + byDefault));
        calls.push_back("Message");
        if (answers.empty()) return 0L;
        const long a = answers.front();
        answers.pop_front();
        return a;
    }
    bool Run(const std::string& f, const std::string& a, const std::string& d, int show) override {
        ran.push_back(a.empty() ? f : f + " " + a);
        runs.push_back(f + "|" + a + "|" + d + "|" + std::to_string(show));
        return false;
    }
    std::string BrowseForFolder(const std::string& title, const std::string& start) override {
        picks.push_back(title + "|" + start);
        if (folders.empty()) return "";
        std::string answer = folders.front();
        folders.pop_front();
        return answer;
    }
    void Log(const std::string& line) override { logged.push_back(line); }
    const LangMessages& Lang() override { return lang; }
    win::HWND Hwnd() override { return hWnd; }
    shell::SettingsFront& Settings() override {
        if (settings == nullptr) throw win::RuntimeError(91, "Vantrell", "Object variable not set");
        return *settings;
    }
    bool IsShieldRunning(SHEILD_TYPE s) override { return running.count(s) != 0; }
    void SwitchShield(SHEILD_TYPE s, bool on) override {
        calls.push_back((on ? "Start " : "Stop ") + std::to_string(s));
        if (!on && failStop) throw win::RuntimeError(5, "Engine", "Access denied");
    }
    void Thread_Resume(long id) override { calls.push_back("Thread_Resume " + std::to_string(id)); }
    void ShowTip(const std::string& t) override { tips.push_back(t); }
    void HideTip() override { ++hides; }
    void StartHook() override { hooks.push_back(true); }
    void StopHook() override { hooks.push_back(false); }
    void ShowPage(const std::string& form) override { pages.push_back(form); }
    void Flash_FSCommand(const std::string& c, const std::string& a) override { routed.push_back(c + " " + a); }
    void PageCommand(const std::string& c, const std::string& a) override { routed.push_back(c + " " + a); }

    FakeMainWindow ownWindow;
    shell::MainWindow* window = &ownWindow;
    shell::SettingsFront* settings = nullptr;
    // The language texts read the program folder's file of `language` ("English" when empty).
    std::string language;
    LangMessages lang{language};
    win::HWND hWnd = 0;
    std::map<std::string, std::string> vars, scanVars;
    std::vector<std::string> sets, messages, titles, shown, ran, runs, picks, logged, tips, pages, routed;
    std::deque<long> answers;
    std::deque<std::string> folders;
    int hides = 0;
    std::vector<bool> hooks;
    // The shields: which run, whether a stop fails, and the stops and starts among the messages.
    std::set<int> running;
    bool failStop = false;
    std::vector<std::string> calls;
};

}  // namespace vantrell::test
