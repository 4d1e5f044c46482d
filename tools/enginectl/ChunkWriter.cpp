#include "tools/enginectl/ChunkWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <utility>

ChunkWriter::ChunkWriter(int fd, std::size_t chunkSize, std::size_t inFlight)
    : fd_(fd), chunkSize_(chunkSize), inFlight_(inFlight == 0 ? 1 : inFlight) {
    // Whatever went through the streams before goes out first.
    std::cout.flush();
    // The first chunk is a small one of the heap: most runs print a few lines, and a chunk of a
    // large page costs the zeroing of the whole page at its first byte.
    const std::size_t first = std::min(chunkSize_, kFirstChunk);
    filling_ = Chunk{win::MakeLargeBytes(first), first, 0};
}

ChunkWriter::~ChunkWriter() {
    Flush();
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

char* ChunkWriter::NewChunkFor(std::size_t size) {
    if (filling_.used != 0) HandOver();
    if (size > filling_.capacity) filling_ = Chunk{win::MakeLargeBytes(size), size, 0};
    char* const at = filling_.data.get() + filling_.used;
    filling_.used += size;
    return at;
}

void ChunkWriter::Flush() {
    // Output that never filled a chunk is written here: a short run starts no thread.
    if (!thread_.joinable()) {
        if (filling_.used != 0 && !failed_ && !WriteAll(filling_)) failed_ = true;
        filling_.used = 0;
        return;
    }
    if (filling_.used != 0) HandOver();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

bool ChunkWriter::Failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

ChunkWriter::Chunk ChunkWriter::Fresh() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            Chunk chunk = std::move(free_.back());
            free_.pop_back();
            return chunk;
        }
    }
    // Not zero-filled: its pages are touched only as it is written.
    return Chunk{win::MakeLargeBytes(chunkSize_), chunkSize_, 0};
}

void ChunkWriter::HandOver() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return queue_.size() < inFlight_; });
        queue_.push_back(std::move(filling_));
    }
    changed_.notify_all();
    filling_ = Fresh();
}

bool ChunkWriter::WriteAll(const Chunk& chunk) const {
    for (std::size_t done = 0; done < chunk.used;) {
        const ssize_t wrote = ::write(fd_, chunk.data.get() + done, chunk.used - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

void ChunkWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || ending_; });
        if (queue_.empty()) return;
        Chunk chunk = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        bool failed = failed_;
        lock.unlock();
        if (!failed) failed = !WriteAll(chunk);
        lock.lock();
        failed_ = failed;
        writing_ = false;
        // A chunk of its own size for a long line is not kept.
        if (chunk.capacity == chunkSize_) {
            chunk.used = 0;
            free_.push_back(std::move(chunk));
        }
        changed_.notify_all();
    }
}
