#pragma once
// A folder that keeps trading places with a link to somewhere else: what a hostile process does
// to lead a removal out of the machine. While it runs, `place` is now the real folder, now a link
// to `elsewhere`; once it stops, the real folder is back at `place` (unless a removal took it).
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace vantrell::test {

class LinkSwapper {
public:
    LinkSwapper(std::filesystem::path place, std::filesystem::path elsewhere)
        : place_(std::move(place)), held_(place_.string() + ".held"), elsewhere_(std::move(elsewhere)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~LinkSwapper() { Stop(); }
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;

    void Stop() {
        if (!thread_.joinable()) return;
        stop_ = true;
        thread_.join();
    }
    // Times the link stood in the folder's place.
    long Swaps() const { return swaps_; }

private:
    void Run() {
        while (!stop_) {
            if (::rename(place_.c_str(), held_.c_str()) != 0) continue;
            if (::symlink(elsewhere_.c_str(), place_.c_str()) == 0) {
                ++swaps_;
                ::unlink(place_.c_str());
            }
            ::rename(held_.c_str(), place_.c_str());
        }
    }

    const std::filesystem::path place_;
    const std::filesystem::path held_;
    const std::filesystem::path elsewhere_;
    std::atomic<bool> stop_{false};
    std::atomic<long> swaps_{0};
    std::thread thread_;
};

}  // namespace vantrell::test
