// Rewrites on a thread of their own: the caller's loop runs while the file is written, and a
// hosts-file change nested in that loop comes after the rewrite under way, so neither loses the
// other's line.
#include "program/modules/BackgroundRewrite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "program/modules/modFileFolder.h"
#include "tests/program/modules/NestedRewrite.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {
namespace {

// The program's message pump is put back after each test.
class BackgroundRewriteTest : public ::testing::Test {
protected:
    TestMachine m;
    NestedRewrite nest;
};

TEST_F(BackgroundRewriteTest, TheLoopRunsWhileTheFileIsWritten) {
    const std::string file = "C:\\Program Files\\Vantrell\\Blocked.lst";
    m.WriteFile(file, "0|C:\\old.exe\r\n");
    std::atomic<bool> dispatched = false;
    std::atomic<bool> dispatchedFirst = false;
    win::SetThreadEventPump([&] { dispatched = true; });
    // The write ends only once the caller's loop has run (or the wait gives up).
    const FileRewriter write = [&](const std::string& fileName, std::string_view content, std::error_code& error) {
        dispatchedFirst = WaitFor(dispatched);
        return win::WriteWholeFile(fileName, content, error);
    };
    std::error_code error;
    EXPECT_TRUE(RewriteFileWith(write, file, "2|C:\\evil.exe\r\n", error));
    EXPECT_TRUE(dispatchedFirst);
    EXPECT_FALSE(error);
    EXPECT_EQ(m.ReadFile(file), "2|C:\\evil.exe\r\n");

    // A writer that fails, or throws, gives its error (a throw an I/O error) and false.
    const struct {
        const char* what;
        FileRewriter write;
        std::errc expected;
    } failures[] = {
        {"reports",
         [](const std::string&, std::string_view, std::error_code& e) {
             e = std::make_error_code(std::errc::no_space_on_device);
             return false;
         },
         std::errc::no_space_on_device},
        {"throws", [](const std::string&, std::string_view, std::error_code&) -> bool { throw std::bad_alloc(); },
         std::errc::io_error},
    };
    for (const auto& c : failures) {
        error.clear();
        EXPECT_FALSE(RewriteFileWith(c.write, file, "lost\r\n", error)) << c.what;
        EXPECT_EQ(error, std::make_error_code(c.expected)) << c.what;
        EXPECT_EQ(m.ReadFile(file), "2|C:\\evil.exe\r\n") << c.what;
    }
}

TEST_F(BackgroundRewriteTest, AHostsEntryRemovedInTheLoopComesAfterTheAnswerUnderWay) {
    const std::string hosts = modFileFolder::Program::HostsFilePath();
    m.WriteFile(hosts, "127.0.0.1 localhost\r\n127.0.0.1 ads.example\r\n127.0.0.1 track.example\r\n");
    // The tools page removes an entry while an alert's answer writes.
    nest.Nest([] {
        modFileFolder::Program::RemoveHostsLines(
            [](const std::string& line) { return line == "127.0.0.1 track.example"; });
    });
    modFileFolder::Program::RemoveHostsLines(
        [](const std::string& line) { return line == "127.0.0.1 ads.example"; },
        [this](const std::string& fileName, std::string content, std::error_code& error) {
            return RewriteFileWith(nest.writer, fileName, std::move(content), error);
        });
    EXPECT_EQ(nest.writes, 1);
    EXPECT_EQ(m.ReadFile(hosts), "127.0.0.1 localhost\r\n");
}

}  // namespace
}  // namespace vantrell::test
