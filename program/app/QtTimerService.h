#pragma once
// The main window's timers on Qt's loop.
#include <QTimer>
#include <map>
#include <memory>

#include "program/shell/TimerService.h"

namespace vantrell::shell {

class QtTimerService : public TimerService {
public:
    QtTimerService();
    void SetEnabled(ShellTimer timer, bool bEnabled) override;
    bool Enabled(ShellTimer timer) const override;

private:
    std::map<ShellTimer, std::unique_ptr<QTimer>> timers_;
};

}  // namespace vantrell::shell
