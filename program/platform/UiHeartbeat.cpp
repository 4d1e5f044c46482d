#include "program/platform/UiHeartbeat.h"

#include <algorithm>
#include <cstdio>

namespace vantrell::platform {

namespace {

// About three hours of beats; past that only the longest gap is still kept.
constexpr std::size_t kMaxGaps = 1 << 20;

double Percentile(std::vector<float> sorted, double share) {
    if (sorted.empty()) return 0;
    std::sort(sorted.begin(), sorted.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

}  // namespace

UiHeartbeat::UiHeartbeat() {
    // A coarse timer may be moved by a few milliseconds on purpose, which would read as a stall.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kBeatMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Beat(); });
}

void UiHeartbeat::Start() {
    gaps_.clear();
    longest_ = 0;
    clock_.start();
    last_ = clock_.nsecsElapsed();
    timer_.start();
}

void UiHeartbeat::Stop() {
    if (!timer_.isActive()) return;
    Beat();
    timer_.stop();
}

void UiHeartbeat::Beat() {
    const qint64 now = clock_.nsecsElapsed();
    const double gap = static_cast<double>(now - last_) / 1e6;
    last_ = now;
    longest_ = std::max(longest_, gap);
    if (gaps_.size() < kMaxGaps) gaps_.push_back(static_cast<float>(gap));
}

UiHeartbeat::Figures UiHeartbeat::Read() const {
    Figures figures;
    figures.gaps = gaps_.size();
    figures.median = Percentile(gaps_, 0.5);
    figures.p99 = Percentile(gaps_, 0.99);
    figures.longest = longest_;
    // The gap still open counts too.
    if (timer_.isActive() && clock_.isValid())
        figures.longest = std::max(figures.longest, static_cast<double>(clock_.nsecsElapsed() - last_) / 1e6);
    return figures;
}

std::string UiHeartbeat::Format(const Figures& figures) {
    char line[160];
    std::snprintf(line, sizeof line, "gaps %zu median %.1f p99 %.1f longest %.1f", figures.gaps, figures.median,
                  figures.p99, figures.longest);
    return line;
}

}  // namespace vantrell::platform
