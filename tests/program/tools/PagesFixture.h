#pragma once
// The tools pages over a recording page host: movie variables, popups (answered from a queue),
// tooltips, the shields' stops and starts.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/program/tools/ToolsFixture.h"
#include "tests/support/FakePageHost.h"

namespace vantrell::test {

// The host's record of the shields, as the tests name it.
struct RecordedShields {
    std::set<int>& running;
    bool& failStop;
    std::vector<std::string>& calls;
};

template <class Base>
class PagesTest : public Base {
protected:
    FakePageHost host;
    std::map<std::string, std::string>& vars = host.vars;
    std::vector<std::string>& sets = host.sets;
    std::vector<std::string>& shown = host.shown;
    std::vector<std::string>& tips = host.tips;
    std::vector<std::string>& ran = host.ran;
    std::deque<long>& answers = host.answers;
    int& hides = host.hides;
    RecordedShields shields{host.running, host.failStop, host.calls};
};

}  // namespace vantrell::test
