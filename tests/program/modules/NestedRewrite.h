#pragma once
// A rewrite held open while a change nested in the loop it lets run comes in: the first write
// through `writer` waits until the nested change is under way and waits in its turn. The
// thread's own message pump comes back when it goes.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "os/files/SafeWrite.h"
#include "os/windows/Windows.h"
#include "program/modules/BackgroundRewrite.h"
#include "program/modules/modMain.h"

namespace vantrell::test {

// Waits (at most a generous time) until `flag` holds.
inline bool WaitFor(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!flag.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag.load();
}

class NestedRewrite {
public:
    NestedRewrite() = default;
    NestedRewrite(const NestedRewrite&) = delete;
    NestedRewrite& operator=(const NestedRewrite&) = delete;
    ~NestedRewrite() { win::SetThreadEventPump({}); }

    // `nested` runs from the loop of the first write; `writes` counts the writes.
    void Nest(std::function<void()> nested) {
        win::SetThreadEventPump([this, nested] {
            if (!nestedStarted_) {
                nestedStarted_ = true;
                nested();
            } else {
                nestedWaits_ = true;
            }
        });
        writer = [this](const std::string& fileName, std::string_view content, std::error_code& error) {
            if (writes++ == 0) WaitFor(nestedWaits_);
            return win::WriteWholeFile(fileName, content, error);
        };
    }

    std::atomic<int> writes = 0;
    FileRewriter writer;

private:
    bool nestedStarted_ = false;
    std::atomic<bool> nestedWaits_ = false;
};

}  // namespace vantrell::test
