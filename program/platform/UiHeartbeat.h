#pragma once
// A measure of how long the UI thread's loop stands still: a timer on that thread beats every
// few milliseconds and the gaps between its beats are kept. The longest gap is the longest time
// nothing on the window (paint, input, os/ messages) could have been handled. Started on demand
// (the automation's `heartbeat start`), so an idle program pays nothing for it.
#include <QElapsedTimer>
#include <QTimer>
#include <cstddef>
#include <string>
#include <vector>

namespace vantrell::platform {

class UiHeartbeat {
public:
    static constexpr int kBeatMs = 10;

    struct Figures {
        std::size_t gaps = 0;
        double median = 0;   // milliseconds
        double p99 = 0;
        double longest = 0;
    };

    UiHeartbeat();
    // Starts beating anew, forgetting the gaps seen so far.
    void Start();
    void Stop();
    bool Running() const { return timer_.isActive(); }
    bool Started() const { return clock_.isValid(); }
    // The gaps since the start, up to the stop when it was stopped.
    Figures Read() const;
    // "gaps N median M p99 P longest L" in milliseconds, one line.
    static std::string Format(const Figures& figures);

private:
    void Beat();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;  // nanoseconds on clock_
    std::vector<float> gaps_;
    double longest_ = 0;
};

}  // namespace vantrell::platform
