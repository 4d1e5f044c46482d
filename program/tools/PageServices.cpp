#include "program/tools/PageServices.h"

#include "common/ErrorTrap.h"
#include "os/Shell.h"
#include "os/ShowCommands.h"
#include "program/tools/ProgramPageServices.h"

namespace modTools {

PageServices& Services() {
    static PageServices services;
    // The running program's own, once its main window exists and nothing else was put in.
    if (!services.SetMainVar) services = ProgramPageServices();
    return services;
}

void SetPageServices(PageServices services) { Services() = std::move(services); }

bool RunCommandLine(win::HWND hWnd, const std::string& sCommandLine) {
    std::string file;
    std::string args;
    const auto first = sCommandLine.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    if (sCommandLine[first] == '"') {
        const auto close = sCommandLine.find('"', first + 1);
        if (close == std::string::npos) return false;
        file = sCommandLine.substr(first + 1, close - first - 1);
        args = sCommandLine.substr(close + 1);
    } else {
        const auto blank = sCommandLine.find(' ', first);
        file = sCommandLine.substr(first, blank == std::string::npos ? std::string::npos : blank - first);
        args = blank == std::string::npos ? "" : sCommandLine.substr(blank + 1);
    }
    const auto started = win::ShellExecute(hWnd, "open", file.c_str(), args.c_str(), nullptr, win::SW_SHOWNORMAL);
    return reinterpret_cast<std::uintptr_t>(started) > 32;
}

ShieldPause::ShieldPause(SHEILD_TYPE iSheild, std::string sMethod) : shield_(iSheild), method_(std::move(sMethod)) {
    RunningShields* shields = Services().Shields;
    if (shields == nullptr || !shields->IsRunning(shield_)) return;
    shields->Stop(shield_);
    stopped_ = true;
}

ShieldPause::~ShieldPause() {
    if (!stopped_) return;
    vantrell::ErrorTrap trap(method_);
    trap.SetExtra("The shield " + std::to_string(shield_) + " could not be started again");
    trap.step([&] { Services().Shields->Start(shield_); });
}

}  // namespace modTools

namespace modTools {

void ShowPageFrame(int iFrame) {
    if (!Services().GotoFrame) return;
    Services().GotoFrame("_root", 0);
    Services().GotoFrame("_root.largForm", iFrame);
}

}  // namespace modTools
