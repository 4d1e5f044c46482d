#pragma once
// What the tools and privacy pages do through their page host beyond one call: the page's frame,
// a command line started, a shield stopped for a while.
#include <string>

#include "common/ShieldRecords.h"
#include "os/types/WinTypes.h"
#include "program/shell/PageHost.h"

namespace vantrell::tools {

// The main movie shows the page at `iFrame` of clip::LargForm, whoever opened the page.
void ShowPageFrame(shell::PageHost& host, int iFrame);

// Starts a command line through the host with a normal, activated window, without waiting;
// false when it does not start.
bool RunCommandLine(shell::PageHost& host, const std::string& sCommandLine);

// A shield stopped for a while: stopped when it runs, and started again when the scope ends, on
// every way out. A failed start is reported under `sMethod`.
class ShieldPause {
public:
    ShieldPause(shell::PageHost& host, SHEILD_TYPE iSheild, std::string sMethod);
    ~ShieldPause();
    ShieldPause(const ShieldPause&) = delete;
    ShieldPause& operator=(const ShieldPause&) = delete;

private:
    shell::PageHost& host_;
    SHEILD_TYPE shield_;
    std::string method_;
    bool stopped_ = false;
};

}  // namespace vantrell::tools
