#include "program/modules/BackgroundRewrite.h"

#include <atomic>
#include <memory>
#include <thread>

#include "os/files/SafeWrite.h"
#include "program/modules/modMain.h"

namespace vantrell {

namespace {

// Rewrites under way, the nested ones included; the writing threads count themselves out.
std::atomic<int> gUnderWay{0};

struct Rewrite {
    std::string fileName;
    std::string content;
    std::error_code error;
    bool written = false;
    std::atomic<bool> done{false};
};

// Between looks at the writing thread, the loop sleeps until input comes or this time is up.
constexpr win::LONG kLookMs = 2;

}  // namespace

void WaitForRewrites() {
    while (gUnderWay.load() > 0) modMain::WaitMs(kLookMs);
}

bool RewriteFile(const std::string& fileName, std::string content, std::error_code& error) {
    return RewriteFileWith({}, fileName, std::move(content), error);
}

bool RewriteFileWith(const FileRewriter& rewriter, const std::string& fileName, std::string content,
                     std::error_code& error) {
    auto rewrite = std::make_shared<Rewrite>();
    rewrite->fileName = fileName;
    rewrite->content = std::move(content);
    FileRewriter write = rewriter ? rewriter : FileRewriter(win::WriteWholeFile);
    ++gUnderWay;
    std::thread writer;
    try {
        writer = std::thread([rewrite, write = std::move(write)] {
            try {
                rewrite->written = write(rewrite->fileName, rewrite->content, rewrite->error);
            } catch (...) {
                rewrite->error = std::make_error_code(std::errc::io_error);
            }
            rewrite->done = true;
            --gUnderWay;
        });
    } catch (...) {
        --gUnderWay;
        throw;
    }
    {
        // However the dispatching ends, the writing thread is waited for.
        struct Join {
            std::thread& thread;
            ~Join() { thread.join(); }
        } join{writer};
        // Messages handled here may nest another rewrite: this one is waited for by its own flag.
        while (!rewrite->done.load()) modMain::WaitMs(kLookMs);
    }
    error = rewrite->error;
    return rewrite->written;
}

}  // namespace vantrell
