#pragma once
// Output written in large pieces by a thread of its own: a scan prints a hundred megabytes of
// event lines, and copying them into the file then goes on beside the scan instead of inside it.
// The bytes reach the file in the order they were put, and all of them by the time Flush returns.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PieceWriter {
public:
    // Writes to `fd`; at most `inFlight` full pieces of `pieceSize` bytes wait for the thread.
    explicit PieceWriter(int fd, std::size_t pieceSize = std::size_t{1} << 20, std::size_t inFlight = 4);
    ~PieceWriter();  // Flush, then the thread ends
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    // Room for the next `size` bytes, to be filled before the next call; a larger room than a
    // piece is a piece of its own. Inline while the piece has room: a scan asks a million times.
    char* Room(std::size_t size) {
        if (filling_.used + size > filling_.capacity) return NewPieceFor(size);
        char* const at = filling_.data.get() + filling_.used;
        filling_.used += size;
        return at;
    }
    // Returns once every byte put so far is written (or could not be).
    void Flush();
    // Whether a write failed; what followed it was dropped.
    bool Failed();

private:
    struct Piece {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    char* NewPieceFor(std::size_t size);  // Room once the piece being filled is full
    void HandOver();  // the piece being filled goes to the thread
    Piece Fresh();    // an empty piece, reused when one is free
    void Run();

    const int fd_;
    const std::size_t pieceSize_;
    const std::size_t inFlight_;
    Piece filling_;  // the scanning thread's alone
    // Shared with the thread, under mutex_: the pieces to write in order, the written ones to
    // reuse, whether the thread is writing one, whether it is to end, whether a write failed.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> queue_;
    std::vector<Piece> free_;
    bool writing_ = false;
    bool ending_ = false;
    bool failed_ = false;
    std::thread thread_;
};
