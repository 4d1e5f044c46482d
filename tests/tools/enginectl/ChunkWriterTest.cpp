// The writer of enginectl's output: every byte in the order put, whatever the sizes of the lines
// against its chunks, and all of them at a flush.
#include "tools/enginectl/ChunkWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct File {
    File() : f(std::tmpfile()) {}
    ~File() { std::fclose(f); }
    int fd() const { return fileno(f); }
    std::string Read() const {
        std::string all;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(fd(), buffer, sizeof buffer, at);
            if (got <= 0) return all;
            all.append(buffer, static_cast<size_t>(got));
            at += got;
        }
    }
    std::FILE* f;
};

// Lines of the given sizes, each of its own letter.
std::string Put(ChunkWriter& out, const std::vector<size_t>& sizes) {
    std::string expected;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string line(sizes[i], static_cast<char>('a' + i % 26));
        char* at = out.Room(line.size());
        std::memcpy(at, line.data(), line.size());
        expected += line;
    }
    return expected;
}

TEST(ChunkWriterTest, WritesEveryByteInOrderWhateverTheLinesAgainstItsChunks) {
    struct Case {
        const char* what;
        size_t chunk;
        size_t inFlight;
        std::vector<size_t> sizes;
    } const cases[] = {
        {"nothing", 16, 2, {}},
        {"short lines in one chunk", 16, 2, {3, 4, 5}},
        {"lines filling chunks exactly", 8, 1, {8, 4, 4, 8}},
        {"lines crossing chunks", 10, 1, {7, 7, 7, 7, 7, 7, 7}},
        {"a line longer than a chunk between short ones", 8, 2, {3, 50, 2, 9, 1}},
        {"empty lines", 8, 2, {0, 5, 0, 0, 8, 0}},
        {"many chunks waiting for one writer", 64, 1, std::vector<size_t>(5000, 13)},
        // Chunks of the default size, after a small first one.
        {"lines crossing the first chunk", std::size_t{2} << 20, 2, std::vector<size_t>(20000, 13)},
        {"a first line longer than the first chunk", std::size_t{2} << 20, 2, {100000, 5, 3000000, 7}},
    };
    for (const Case& c : cases) {
        File file;
        std::string expected;
        {
            ChunkWriter out(file.fd(), c.chunk, c.inFlight);
            expected = Put(out, c.sizes);
        }
        EXPECT_EQ(file.Read(), expected) << c.what;
    }
}

TEST(ChunkWriterTest, AFlushWritesAllPutSoFarAndTheWriterGoesOnAfterIt) {
    File file;
    ChunkWriter out(file.fd(), 32, 2);
    std::string expected = Put(out, {5, 40, 7});
    out.Flush();
    EXPECT_EQ(file.Read(), expected);
    expected += Put(out, {3, 30, 30});
    out.Flush();
    EXPECT_EQ(file.Read(), expected);
    EXPECT_FALSE(out.Failed());
}

TEST(ChunkWriterTest, AWriteThatFailsIsReportedAndTheRestDroppedWithoutHanging) {
    const int readOnly = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(readOnly, 0);
    // Many chunks, written by the thread; or less than one, written by the flush itself.
    for (const size_t lines : {100, 1}) {
        SCOPED_TRACE(lines);
        ChunkWriter out(readOnly, 16, 1);
        Put(out, std::vector<size_t>(lines, 9));
        out.Flush();
        EXPECT_TRUE(out.Failed());
    }
    ::close(readOnly);
}

}  // namespace
