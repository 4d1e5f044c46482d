#pragma once
// The main window's timers. Each is off until armed; `tmr_Schedule` repeats, every other one is
// switched off by its own tick, so an arming gives one tick.
#include <functional>

namespace vantrell::shell {

enum class ShellTimer { Schedule, Command, Command2, QuickScan1, QuickScan2, Show, End, Unload };

inline constexpr ShellTimer kShellTimers[] = {ShellTimer::Schedule, ShellTimer::Command,    ShellTimer::Command2,
                                              ShellTimer::QuickScan1, ShellTimer::QuickScan2, ShellTimer::Show,
                                              ShellTimer::End,        ShellTimer::Unload};

// Milliseconds between arming and tick.
constexpr int IntervalOf(ShellTimer timer) {
    switch (timer) {
    case ShellTimer::Schedule: return 60000;
    case ShellTimer::End:
    case ShellTimer::Unload: return 50;
    default: return 1000;
    }
}

const char* NameOf(ShellTimer timer);

class TimerService {
public:
    virtual ~TimerService() = default;
    // Arming an armed timer leaves it armed (it ticks once).
    virtual void SetEnabled(ShellTimer timer, bool bEnabled) = 0;
    virtual bool Enabled(ShellTimer timer) const = 0;
    // Called on the UI thread for every tick.
    std::function<void(ShellTimer)> onTick;
};

}  // namespace vantrell::shell
