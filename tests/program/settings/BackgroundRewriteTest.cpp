// Rewrites on a thread of their own: the caller's loop runs while the file is written, and a
// list change nested in that loop comes after the one under way, so neither loses the other's
// entry.
#include "program/modules/BackgroundRewrite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "os/files/SafeWrite.h"
#include "program/settings/modLists.h"
#include "program/modules/modFileFolder.h"
#include "tests/program/settings/SettingsFixture.h"

namespace vantrell::test {
namespace {

using namespace settings;
using namespace std::chrono_literals;

// Waits (at most a generous time) until `flag` holds.
bool WaitFor(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!flag.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    return flag.load();
}

class BackgroundRewriteTest : public SettingsTest {
protected:
    void TearDown() override {
        modMain::SetMessagePump({[] { win::DoEvents(); }, nullptr});
        SettingsTest::TearDown();
    }
    std::string List(LIST_TYPE list) { return m.ReadFile(std::string(kAppFolder) + ListFileName(list)); }
    // The first write through `writer` is held until `nested`, run from the loop the write lets
    // run, is under way and waits in its turn; `writes` counts the writes.
    void NestInTheFirstWrite(std::function<void()> nested) {
        modMain::SetMessagePump({[this, nested] {
                                     if (!nestedStarted_) {
                                         nestedStarted_ = true;
                                         nested();
                                     } else {
                                         nestedWaits_ = true;
                                     }
                                 },
                                 nullptr});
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

TEST_F(BackgroundRewriteTest, TheLoopRunsWhileTheFileIsWritten) {
    std::atomic<bool> dispatched = false;
    std::atomic<bool> dispatchedFirst = false;
    modMain::SetMessagePump({[&] { dispatched = true; }, nullptr});
    // The write ends only once the caller's loop has run (or the wait gives up).
    const FileRewriter write = [&](const std::string& fileName, std::string_view content, std::error_code& error) {
        dispatchedFirst = WaitFor(dispatched);
        return win::WriteWholeFile(fileName, content, error);
    };
    AddItemToList(BLOCKED_LIST, "2|C:\\evil.exe", write);
    EXPECT_TRUE(dispatchedFirst);
    EXPECT_EQ(List(BLOCKED_LIST), "2|C:\\evil.exe\r\n");
    EXPECT_TRUE(errors.empty());
}

TEST_F(BackgroundRewriteTest, AListChangeNestedInTheLoopComesAfterTheOneUnderWay) {
    m.WriteFile(std::string(kAppFolder) + ListFileName(BLOCKED_LIST), "0|C:\\old.exe\r\n");
    // A second answer handled while the first one's file is written.
    NestInTheFirstWrite([this] { AddItemToList(BLOCKED_LIST, "2|C:\\second.exe", writer); });
    AddItemToList(BLOCKED_LIST, "2|C:\\first.exe", writer);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(List(BLOCKED_LIST), "0|C:\\old.exe\r\n2|C:\\first.exe\r\n2|C:\\second.exe\r\n");

    // A failed write keeps the old file and is reported as before.
    AddItemToList(ALLOWED_LIST, "2|C:\\good.exe", [](const std::string&, std::string_view, std::error_code& error) {
        error = std::make_error_code(std::errc::no_space_on_device);
        return false;
    });
    EXPECT_EQ(ErrorsOf("AddItemToList"), 1u);
    EXPECT_FALSE(std::filesystem::exists(m.Host(std::string(kAppFolder) + ListFileName(ALLOWED_LIST))));
}

TEST_F(BackgroundRewriteTest, AHostsEntryRemovedInTheLoopComesAfterTheAnswerUnderWay) {
    const std::string hosts = modFileFolder::Program::HostsFilePath();
    m.WriteFile(hosts, "127.0.0.1 localhost\r\n127.0.0.1 ads.example\r\n127.0.0.1 track.example\r\n");
    // The tools page removes an entry while an alert's answer writes.
    NestInTheFirstWrite([] {
        modFileFolder::Program::RemoveHostsLines([](const std::string& line) { return line == "127.0.0.1 track.example"; });
    });
    modFileFolder::Program::RemoveHostsLines([](const std::string& line) { return line == "127.0.0.1 ads.example"; },
                                            [this](const std::string& fileName, std::string content, std::error_code& error) {
                                                return RewriteFileWith(writer, fileName, std::move(content), error);
                                            });
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(m.ReadFile(hosts), "127.0.0.1 localhost\r\n");
}

}  // namespace
}  // namespace vantrell::test
