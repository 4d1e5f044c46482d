#pragma once
// The page services recorded: movie variables, popups (answered from a queue), tooltips, the
// shields' stops and starts.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "program/tools/PageServices.h"
#include "tests/program/tools/ToolsFixture.h"

namespace vantrell::test {

class RecordedShields : public modTools::RunningShields {
public:
    bool IsRunning(SHEILD_TYPE s) override { return running.count(s) != 0; }
    void Stop(SHEILD_TYPE s) override {
        calls.push_back("Stop " + std::to_string(s));
        if (failStop) throw win::RuntimeError(5, "Engine", "Access denied");
    }
    void Start(SHEILD_TYPE s) override { calls.push_back("Start " + std::to_string(s)); }
    std::set<int> running;
    bool failStop = false;
    std::vector<std::string>* calls_ = nullptr;
    std::vector<std::string> calls;
};

template <class Base>
class PagesTest : public Base {
protected:
    PagesTest() {
        modTools::PageServices s;
        s.SetMainVar = [this](const std::string& n, const std::string& v) {
            vars[n] = v;
            sets.push_back(n + "=" + v);
        };
        s.ShowMessage = [this](long buttons, long icon, const std::string& text, const std::string& title,
                               const std::string& left, const std::string& middle, const std::string& right) {
            shown.push_back(title + "|" + text + "|" + left + "|" + middle + "|" + right + "|" +
                            std::to_string(buttons) + "|" + std::to_string(icon));
            shields.calls.push_back("Message");
            if (answers.empty()) return 0L;
            const long a = answers.front();
            answers.pop_front();
            return a;
        };
        s.ShowTip = [this](const std::string& t) { tips.push_back(t); };
        s.HideTip = [this] { ++hides; };
        s.Shields = &shields;
        s.Run = [this](const std::string& c) {
            ran.push_back(c);
            return false;
        };
        modTools::SetPageServices(s);
    }
    ~PagesTest() override { modTools::SetPageServices({}); }

    std::map<std::string, std::string> vars;
    std::vector<std::string> sets, shown, tips, ran;
    std::deque<long> answers;
    int hides = 0;
    RecordedShields shields;
};

}  // namespace vantrell::test
