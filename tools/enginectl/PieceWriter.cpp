/*
 * Buffers output in pieces that a thread started in the constructor writes to fd_ in order. The
 * caller fills filling_ through Room, and HandOver queues each full piece and blocks while
 * inFlight_ pieces already wait. The thread returns written pieces of the standard size to free_
 * for Fresh to reuse. The state shared under mutex_ is woken through changed_ on both sides.
 */
#include "tools/enginectl/PieceWriter.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <utility>

// An inFlight of 0 becomes 1, because HandOver waits for queue_.size() < inFlight_, which could
// never hold for 0.
PieceWriter::PieceWriter(int fd, std::size_t pieceSize, std::size_t inFlight)
    : fd_(fd), pieceSize_(pieceSize), inFlight_(inFlight == 0 ? 1 : inFlight) {
    // Whatever went through the streams before goes out first.
    std::cout.flush();
    filling_ = Fresh();
    thread_ = std::thread([this] { Run(); });
}

PieceWriter::~PieceWriter() {
    Flush();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

char* PieceWriter::NewPieceFor(std::size_t size) {
    if (filling_.used != 0) HandOver();
    // An oversized request gets a piece of exactly its size. With 1 MiB pieces, Room(3 MiB) hands
    // over any partial piece and returns the start of a 3 MiB one, which the next Room call finds
    // full and hands over.
    if (size > filling_.capacity) filling_ = Piece{std::make_unique<char[]>(size), size, 0};
    char* const at = filling_.data.get() + filling_.used;
    filling_.used += size;
    return at;
}

void PieceWriter::Flush() {
    if (filling_.used != 0) HandOver();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

bool PieceWriter::Failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

PieceWriter::Piece PieceWriter::Fresh() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            Piece piece = std::move(free_.back());
            free_.pop_back();
            return piece;
        }
    }
    return Piece{std::make_unique<char[]>(pieceSize_), pieceSize_, 0};
}

void PieceWriter::HandOver() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return queue_.size() < inFlight_; });
        queue_.push_back(std::move(filling_));
    }
    changed_.notify_all();
    filling_ = Fresh();
}

void PieceWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || ending_; });
        // The queue is empty here only once ending_ is set, so every queued piece is written
        // before the thread ends.
        if (queue_.empty()) return;
        Piece piece = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        // After one failure, later pieces are still dequeued and recycled but not written.
        bool failed = failed_;
        lock.unlock();
        for (std::size_t done = 0; !failed && done < piece.used;) {
            const ssize_t wrote = ::write(fd_, piece.data.get() + done, piece.used - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) failed = true;
            else done += static_cast<std::size_t>(wrote);
        }
        lock.lock();
        failed_ = failed;
        writing_ = false;
        // A piece of its own size for a long line is not kept.
        if (piece.capacity == pieceSize_) {
            piece.used = 0;
            free_.push_back(std::move(piece));
        }
        changed_.notify_all();
    }
}
