#pragma once
// A folder that trades places with a link to a folder outside the machine in one atomic step
// (renameat2 RENAME_EXCHANGE), every couple of milliseconds: at every moment one of the two stands
// at `place`, so an operation on a path through it meets either the real folder or the link.
// Built, it has made its first exchange (the link stands there); stopped, the real folder is
// back at `place`.
#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace vantrell::test {

class LinkExchanger {
public:
    LinkExchanger(std::filesystem::path place, const std::filesystem::path& elsewhere)
        : place_(std::move(place)), link_(place_.string() + ".exchanged") {
        std::filesystem::create_directory_symlink(elsewhere, link_);
        Exchange();
        thread_ = std::thread([this] { Run(); });
    }
    ~LinkExchanger() { Stop(); }
    LinkExchanger(const LinkExchanger&) = delete;
    LinkExchanger& operator=(const LinkExchanger&) = delete;

    void Stop() {
        if (!thread_.joinable()) return;
        stop_ = true;
        thread_.join();
        if (linked_) Exchange();
        std::error_code ec;
        std::filesystem::remove(link_, ec);
    }
    // Times the link took the folder's place.
    long Swaps() const { return swaps_; }

private:
    void Exchange() {
        if (::renameat2(AT_FDCWD, place_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) != 0) return;
        linked_ = !linked_;
        if (linked_) ++swaps_;
    }
    void Run() {
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Exchange();
        }
    }

    const std::filesystem::path place_;
    const std::filesystem::path link_;
    bool linked_ = false;  // the exchanging thread's own, read again once it has ended
    std::atomic<bool> stop_{false};
    std::atomic<long> swaps_{0};
    std::thread thread_;
};

}  // namespace vantrell::test
