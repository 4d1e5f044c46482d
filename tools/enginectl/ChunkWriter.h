#pragma once
// Output written in large chunks by a thread of its own: a scan prints a hundred megabytes of
// event lines, and copying them into the file then goes on beside the scan instead of inside it.
// The bytes reach the file in the order they were put, and all of them by the time Flush returns.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "os/processes/LargeBlocks.h"

class ChunkWriter {
public:
    // Writes to `fd`; at most `inFlight` full chunks of `chunkSize` bytes wait for the thread.
    // Chunks of a large page each (the first a small one): their pages are written once, in a hurry.
    explicit ChunkWriter(int fd, std::size_t chunkSize = std::size_t{2} << 20, std::size_t inFlight = 2);
    ~ChunkWriter();  // Flush, then the thread ends
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    // Room for the next `size` bytes, to be filled before the next call; a larger room than a
    // chunk is a chunk of its own. Inline while the chunk has room: a scan asks a million times.
    char* Room(std::size_t size) {
        if (filling_.used + size > filling_.capacity) return NewChunkFor(size);
        char* const at = filling_.data.get() + filling_.used;
        filling_.used += size;
        return at;
    }
    // Returns once every byte put so far is written (or could not be).
    void Flush();
    // Whether a write failed; what followed it was dropped.
    bool Failed();

private:
    struct Chunk {
        win::LargeBytes data;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    char* NewChunkFor(std::size_t size);  // Room once the chunk being filled is full
    void HandOver();  // the chunk being filled goes to the thread
    Chunk Fresh();    // an empty chunk, reused when one is free
    bool WriteAll(const Chunk& chunk) const;  // false when a write failed
    void Run();  // the thread, started with the first full chunk

    static constexpr std::size_t kFirstChunk = std::size_t{64} << 10;

    const int fd_;
    const std::size_t chunkSize_;
    const std::size_t inFlight_;
    Chunk filling_;  // the scanning thread's alone
    // Shared with the thread, under mutex_: the chunks to write in order, the written ones to
    // reuse, whether the thread is writing one, whether it is to end, whether a write failed.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> queue_;
    std::vector<Chunk> free_;
    bool writing_ = false;
    bool ending_ = false;
    bool failed_ = false;  // also the scanning thread's alone while there is no thread
    std::thread thread_;
};
