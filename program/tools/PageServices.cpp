/*
 * Helpers the tools and privacy pages call through their PageHost. They move the main movie to a
 * page, split a command line into program and arguments and start it, and guard a scope that stops
 * a running shield and restarts it on the way out.
 */
#include "program/tools/PageServices.h"

#include "common/ErrorTrap.h"
#include "os/windows/ShowCommands.h"
#include "program/shell/MainWindow.h"
#include "program/shell/MovieContract.h"

namespace vantrell::tools {

void ShowPageFrame(shell::PageHost& host, int iFrame) {
    host.Window().Flash().TGotoFrame("_root", shell::movie::frame::RootPages);
    host.Window().Flash().TGotoFrame(shell::movie::clip::LargForm, iFrame);
}

bool RunCommandLine(shell::PageHost& host, const std::string& sCommandLine) {
    std::string file;
    std::string args;
    const auto first = sCommandLine.find_first_not_of(' ');
    // An empty or all-blank command line starts nothing.
    if (first == std::string::npos) return false;
    // A quoted program runs up to the next quote, and an unclosed quote starts nothing. For
    // example, "\"C:\\A B\\x.exe\" /s" gives the file C:\A B\x.exe and the arguments " /s", with
    // the leading blank kept.
    if (sCommandLine[first] == '"') {
        const auto close = sCommandLine.find('"', first + 1);
        if (close == std::string::npos) return false;
        file = sCommandLine.substr(first + 1, close - first - 1);
        args = sCommandLine.substr(close + 1);
    } else {
        // An unquoted program ends at the first blank, so "notepad a.txt" gives the file notepad
        // and the arguments a.txt.
        const auto blank = sCommandLine.find(' ', first);
        file = sCommandLine.substr(first, blank == std::string::npos ? std::string::npos : blank - first);
        args = blank == std::string::npos ? "" : sCommandLine.substr(blank + 1);
    }
    return host.Run(file, args, "", win::SW_SHOWNORMAL);
}

ShieldPause::ShieldPause(shell::PageHost& host, SHEILD_TYPE iSheild, std::string sMethod)
    : host_(host), shield_(iSheild), method_(std::move(sMethod)) {
    // A shield that is not running is left alone, and the destructor does not start it.
    if (!host_.IsShieldRunning(shield_)) return;
    host_.SwitchShield(shield_, false);
    stopped_ = true;
}

ShieldPause::~ShieldPause() {
    if (!stopped_) return;
    // The trap catches and reports a failed restart, so the destructor itself does not throw.
    vantrell::ErrorTrap trap(method_);
    trap.SetExtra("The shield " + std::to_string(shield_) + " could not be started again");
    trap.step([&] { host_.SwitchShield(shield_, true); });
}

}  // namespace vantrell::tools
